#pragma once
// What the capture popup tells the capture tool it serves: the whiteboard's and the
// desktop board's capture tools both implement it.
class ICapturePopupOwner {
public:
    // The capture file has been written.
    virtual void OnCaptureReady() = 0;
    // The capture was cancelled or failed.
    virtual void OnCaptureCancelled() = 0;

protected:
    ~ICapturePopupOwner() = default;
};
