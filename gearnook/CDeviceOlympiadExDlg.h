#pragma once
// The four-step wizard over the Olympiad engine (VarskDev_CheckOlympiad), whose camera
// list leaves out the virtual camera of the Olympiad program.
#include "gearnook/CDeviceMainDlg.h"

class CDeviceOlympiadExDlg : public CDeviceMainDlg {
public:
    // `makeEngine` empty: the Olympiad engine over the device lists of Eyeglen.
    explicit CDeviceOlympiadExDlg(EngineMaker makeEngine = {});
};
