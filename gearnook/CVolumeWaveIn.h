#pragma once
// The microphone volume: the volume of the input device (source). A source has one
// line, its own: source index 0.
#include "gearnook/CPulseVolume.h"

class CVolumeWaveIn : public CPulseVolume {
public:
    CVolumeWaveIn() : CPulseVolume(true) {}
    bool Open(int deviceId, int sourceIndex) { return sourceIndex == 0 && OpenDevice(deviceId); }
    // The line of device `deviceId` to open: 0 when the device exists, else false.
    static bool FindMicrophoneSource(int deviceId, int& sourceIndex);
    // Turning the microphone line off is left to the user.
    void DisableLine() override {}
};
