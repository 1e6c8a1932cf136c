#pragma once
// The camera step of the four-step wizards: the camera's picture and the question
// whether it is visible (14), passed (15) or failed (16). Controls 4169 to 4182.
#include "gearnook/CStepCamera.h"

enum Video1Id : int {
    kIdVideo1Passed = 4169,
    kIdVideo1Failed = 4170,
    kIdVideo1Yes = 4171,
    kIdVideo1No = 4172,
    kIdVideo1Tool = 4173,
    kIdVideo1Ok = 4174,
    kIdVideo1Next = 4175,
    kIdVideo1Preview = 4176,
    kIdVideo1Flip = 4180,
    kIdVideo1List = 4182,
};

class CStepVideo1 : public CStepCamera {
public:
    explicit CStepVideo1(EngineSlot& slot);

    void CreateControls(QWidget* parent) { CreateCameraControls(parent); }
    void DestroyControls() { DestroyCameraControls(); }
    void ShowPage(int page) { ShowCameraPage(page, {}); }
    void FillDeviceList();
};
