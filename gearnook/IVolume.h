#pragma once
// One volume control of the device tests, on the scale 0 to 65535.
#include "platform/WinTypes.h"

class IVolume {
public:
    using ChangeSink = void (*)(int volume, int user);

    virtual ~IVolume() = default;
    virtual bool IsReady() = 0;
    virtual void EnableLine() = 0;
    virtual void DisableLine() = 0;
    virtual int GetStepCount() = 0;
    virtual int GetMinimum() = 0;
    virtual int GetMaximum() = 0;
    // -1 when not ready or the device cannot be asked.
    virtual int GetVolume() = 0;
    // Values outside GetMinimum() to GetMaximum() are ignored.
    virtual void SetVolume(UINT value) = 0;
    // Called on the thread that made the notice window when the open device's volume
    // changes, by whatever program changed it.
    virtual void SetChangeSink(ChangeSink sink, int user) = 0;
};
