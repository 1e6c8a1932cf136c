#include "kits/viewcast/Viewcast.h"

#include <cstring>
#include <string>

#include "kits/viewcast/ViewcastEngine.h"
#include "platform/TextCodec.h"

using viewcast::ViewcastEngine;

namespace {

void CopyText(char* buffer, const std::string& text)
{
    if (buffer)
        std::memcpy(buffer, text.c_str(), text.size() + 1);
}

}  // namespace

extern "C" {

int RPL_Initialize(HWND, int)
{
    return ViewcastEngine::Instance().Initialize() ? 1 : 0;
}

int RPL_Finalize()
{
    return ViewcastEngine::Instance().Finalize();
}

int RPL_EnumVideoDev(char* buffer)
{
    int count = 0;
    const auto text = ViewcastEngine::Instance().DeviceList(count);
    if (!text)
        return -1;
    CopyText(buffer, *text);
    return count;
}

int RPL_EnumVideoResolution(int camIdx, char* buffer)
{
    int count = 0;
    const auto text = ViewcastEngine::Instance().Resolutions(camIdx, count);
    if (!text)
        return -1;
    CopyText(buffer, *text);
    return count;
}

int RPL_SelectDevices(int camIdx, int, wchar_t* nameBuffer)
{
    const auto name = ViewcastEngine::Instance().Select(camIdx);
    if (!name)
        return 0;
    if (nameBuffer)
        platform::FromUtf8ToBuffer(*name, nameBuffer, RPL_SELECTED_NAME_BYTES / sizeof(wchar_t));
    return 1;
}

int RPL_UnselectDevices()
{
    ViewcastEngine::Instance().Unselect();
    return 1;
}

int RPL_ReleaseDevices()
{
    ViewcastEngine::Instance().Release();
    return 1;
}

// The engine draws no preview window (see Viewcast.h): its owner, visibility and
// place change nothing.
int RPL_SetPreviewParent(HWND)
{
    return 1;
}

int RPL_ShowPreviewWindow(int)
{
    return 1;
}

int RPL_SetPreviewRect(int, int, int, int)
{
    return 1;
}

int RPL_SetVideoFormat(int width, int height)
{
    return ViewcastEngine::Instance().SetFormat(width, height) ? 1 : 0;
}

int RPL_StartPreview(int, double fps, RPL_FRAMECALLBACK callback)
{
    return ViewcastEngine::Instance().StartStream(fps, callback) ? 1 : 0;
}

int RPL_StopPreview()
{
    ViewcastEngine::Instance().StopStream();
    return 1;
}

int RPL_StopCapture()
{
    ViewcastEngine::Instance().StopStream();
    return 1;
}

int RPL_StartPreviewFor(HWND owner, int camIdx, int width, int height, double fps, RPL_FRAMECALLBACK callback)
{
    return ViewcastEngine::Instance().StartOwnedStream(owner, camIdx, viewcast::FrameSize{width, height}, fps,
                                                       callback);
}

int RPL_StopPreviewFor(HWND owner)
{
    ViewcastEngine::Instance().StopOwnedStream(owner);
    return 1;
}

}  // extern "C"

