#include "gearnook/CMngrCamDX.h"

#include <chrono>
#include <vector>

#include "platform/ui/Window.h"

namespace {

constexpr int kControlId = 4101;
constexpr double kPreviewFps = 15.0;
constexpr auto kLockWait = std::chrono::milliseconds(500);

}  // namespace

std::atomic<bool> CMngrCamDX::s_previewRunning{false};
std::atomic<CMngrCamDX::FrameCallback> CMngrCamDX::s_frameCallback{nullptr};
std::timed_mutex CMngrCamDX::s_previewMutex;

CMngrCamDX::CMngrCamDX()
{
    s_previewRunning = false;
}

CMngrCamDX::~CMngrCamDX()
{
    Destroy();
}

BOOL CMngrCamDX::Create(QWidget* parent)
{
    // The window stays without a Qt parent: the engine owns it and destroys it before
    // its dialog, and a hidden window needs no place among the dialog's children.
    if (!parent || m_created)
        return FALSE;
    hide();
    platform::SetDlgCtrlID(this, kControlId);
    m_created = true;
    RPL_Initialize(platform::HandleOf(this), kControlId);
    std::vector<char> names(RPL_DEVICE_LIST_BYTES, '\0');
    m_deviceCount = RPL_EnumVideoDev(names.data());
    return TRUE;
}

// Ends this window's stream and its use of the engine; the streams of other users
// (the main program's camera viewer) run on.
void CMngrCamDX::Destroy()
{
    if (!m_created)
        return;
    m_created = false;
    LockPreview();
    if (m_streaming)
        s_previewRunning = false;
    m_streaming = false;
    RPL_StopPreviewFor(platform::HandleOf(this));
    s_previewMutex.unlock();
    RPL_Finalize();
}

// Waits for the preview lock in 500 ms steps until it is granted: a frame holds it
// only while it is handed on.
void CMngrCamDX::LockPreview()
{
    while (!s_previewMutex.try_lock_for(kLockWait)) {
    }
}

BOOL CMngrCamDX::StartPreview(int camIdx, int width, int height)
{
    if (m_deviceCount <= 0)
        return FALSE;
    // A stream of this window's own: the engine's shared selection and stream belong
    // to the camera viewer, which keeps running.
    LockPreview();
    // 1: the stream runs; 0: the camera cannot be opened at that size; -1: no such camera.
    const int started = RPL_StartPreviewFor(platform::HandleOf(this), camIdx, width, height, kPreviewFps,
                                            &CMngrCamDX::FrameCallbackThunk);
    m_streaming = started > 0;
    s_previewRunning = m_streaming;
    s_previewMutex.unlock();
    return m_streaming ? TRUE : FALSE;
}

void CMngrCamDX::StopPreview()
{
    LockPreview();
    s_previewRunning = false;
    m_streaming = false;
    RPL_StopPreviewFor(platform::HandleOf(this));
    s_previewMutex.unlock();
}

// On the camera engine's thread: a frame is handed on only while a preview runs, and
// dropped when start or stop holds the lock for more than 500 ms.
void CMngrCamDX::FrameCallbackThunk(BITMAPINFO* info, BYTE* bits)
{
    const FrameCallback callback = s_frameCallback;
    if (!s_previewRunning || !callback || !s_previewMutex.try_lock_for(kLockWait))
        return;
    if (s_previewRunning)
        callback(info, bits);
    s_previewMutex.unlock();
}
