#pragma once
// The webcam path over the capture engine Viewcast, beside the board path it derives
// from. Start and stop run under the capture lock; frames arrive on the engine's
// thread and are dropped once the camera is stopped.
#include <atomic>
#include <mutex>

#include "kits/viewcast/Viewcast.h"
#include "media/lensreel/CDeckLinkInterface.h"

namespace lensreel {

class CCamInterface : public CDeckLinkInterface {
public:
    CCamInterface();
    ~CCamInterface() override;

    // Stops what runs, then starts webcam `camIdx` at 1280x960 and `fps`.
    bool StartWebcam(int camIdx, int fps);
    // Stops what runs, then starts the board camera that `deviceName` names.
    bool StartBoardCamera(const wchar_t* deviceName, const wchar_t* format);
    // Stops the board camera when one runs, else the engine's stream.
    void StopAllCapture();

private:
    bool StartPreview(int camIdx, int fps);
    static void OnCameraFrame(BITMAPINFO* info, BYTE* bits);

    std::recursive_mutex m_captureLock;
    std::atomic<bool> m_started{false};
    int m_camIdx = -1;
};

}  // namespace lensreel
