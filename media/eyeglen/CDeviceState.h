#pragma once
// A device list that can be checked again for changes; the check tells the observers.
namespace eyeglen {

class CDeviceState {
public:
    virtual ~CDeviceState() = default;
    // Reads the list again under its lock; when it changed and observers exist, calls
    // them (with the lock held) on the calling thread.
    virtual void ChangeDevice() = 0;
};

}  // namespace eyeglen
