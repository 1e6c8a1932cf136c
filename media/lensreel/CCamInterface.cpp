#include "media/lensreel/CCamInterface.h"

#include "media/lensreel/FrameRows.h"

namespace lensreel {
namespace {

constexpr int kWebcamWidth = 1280;
constexpr int kWebcamHeight = 960;
// Wide characters of the buffer that receives the selected camera's name.
constexpr int kSelectNameChars = 1024;

// The one capture object's webcam part, for the engine's frame callback (which carries
// no context).
std::atomic<CCamInterface*> g_webcamOwner{nullptr};

}  // namespace

CCamInterface::CCamInterface()
{
    g_webcamOwner = this;
}

CCamInterface::~CCamInterface()
{
    g_webcamOwner = nullptr;
}

bool CCamInterface::StartWebcam(int camIdx, int fps)
{
    std::lock_guard lock(m_captureLock);
    StopAllCapture();
    return StartPreview(camIdx, fps);
}

bool CCamInterface::StartPreview(int camIdx, int fps)
{
    if (m_started)
        return true;
    wchar_t name[kSelectNameChars] = {};
    if (RPL_SelectDevices(camIdx, 0, name) < 1)
        return false;
    RPL_SetPreviewParent(HWND());
    RPL_ShowPreviewWindow(0);
    RPL_SetVideoFormat(kWebcamWidth, kWebcamHeight);
    RPL_SetPreviewRect(0, 0, 0, 0);
    if (!RPL_StartPreview(0, static_cast<double>(fps), &CCamInterface::OnCameraFrame))
        return false;
    m_camIdx = camIdx;
    m_started = true;
    return true;
}

bool CCamInterface::StartBoardCamera(const wchar_t* deviceName, const wchar_t* format)
{
    std::lock_guard lock(m_captureLock);
    StopAllCapture();
    if (m_started || !deviceName || !BoardPresent())
        return false;
    const int index = GetDLCamIdxFromName(deviceName);
    if (index < 0 || !StartBoard(index, format))
        return false;
    m_started = true;
    return true;
}

void CCamInterface::StopAllCapture()
{
    std::lock_guard lock(m_captureLock);
    m_started = false;
    if (!StopBoard()) {
        RPL_StopPreview();
        RPL_ReleaseDevices();
        RPL_UnselectDevices();
    }
}

void CCamInterface::OnCameraFrame(BITMAPINFO* info, BYTE* bits)
{
    CCamInterface* self = g_webcamOwner;
    if (self && self->m_started)
        self->DeliverFrame(info->bmiHeader, bits);
}

}  // namespace lensreel
