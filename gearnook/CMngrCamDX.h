#pragma once
// The hidden child window through which the device test engine drives the camera
// engine Viewcast: it opens the chosen camera at the chosen size and hands each frame,
// at 15 frames per second, to the module's frame callback under the preview lock, so
// that starting and stopping never overlap a frame being handed on. Viewcast is shared
// with the camera library and counted: the window holds one use from its creation to
// its destruction, and runs a stream of its own, so that the camera library's stream
// (the main program's camera viewer) is never stopped by it.
#include <QWidget>

#include <atomic>
#include <mutex>

#include "kits/viewcast/Viewcast.h"

class CMngrCamDX : public QWidget {
public:
    using FrameCallback = void (*)(BITMAPINFO* info, BYTE* bits);

    CMngrCamDX();
    ~CMngrCamDX() override;

    // Makes the hidden window for the dialog `parent` (control id 4101) and starts using
    // the camera engine; FALSE without a parent.
    BOOL Create(QWidget* parent);
    // Releases the engine's devices and ends this window's use of it (also done by the
    // destructor, once).
    void Destroy();

    // TRUE when the camera's stream runs; FALSE when it is not there or cannot be opened
    // at that size.
    BOOL StartPreview(int camIdx, int width, int height);
    void StopPreview();
    bool IsPreviewRunning() const { return s_previewRunning; }
    int DeviceCount() const { return m_deviceCount; }

    // The module's frame callback, installed and removed by the engine.
    static void SetModuleFrameCallback(FrameCallback callback) { s_frameCallback = callback; }

private:
    static void FrameCallbackThunk(BITMAPINFO* info, BYTE* bits);
    void LockPreview();

    int m_deviceCount = 0;
    bool m_created = false;
    bool m_streaming = false;  // this window's stream was started and not stopped
    static std::atomic<bool> s_previewRunning;
    static std::atomic<FrameCallback> s_frameCallback;
    static std::timed_mutex s_previewMutex;
};
