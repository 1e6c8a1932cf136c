#pragma once
// The speaker volume: the volume of the output device (sink).
#include "gearnook/CPulseVolume.h"

class CVolumeOutMaster : public CPulseVolume {
public:
    CVolumeOutMaster() : CPulseVolume(false) {}
    bool Open(int deviceId) { return OpenDevice(deviceId); }
};
