// eyeglen-list: prints the cameras (with their sizes), the audio inputs and the audio
// outputs that the device lists offer.
#include <cstdio>
#include <string>

#include "media/eyeglen/Eyeglen.h"
#include "media/lensreel/Lensreel.h"
#include "platform/TextCodec.h"

namespace {

std::string Utf8(const wchar_t* text)
{
    return platform::ToUtf8(text ? text : L"");
}

void PrintAudio(const char* title, int count, const wchar_t* (*caps)(int, int&))
{
    std::printf("%s: %d\n", title, count);
    for (int pos = 0; pos < count; ++pos) {
        int id = -1;
        const wchar_t* name = caps(pos, id);
        std::printf("  [%d] %s\n", id, Utf8(name).c_str());
    }
}

}  // namespace

int main()
{
    Lensreel_Init(HWND(), 0);
    const int cameras = Eyeglen_GetCount();
    std::printf("Cameras: %d\n", cameras);
    for (int pos = 0; pos < cameras; ++pos) {
        int camIdx = -1;
        const wchar_t* name = Eyeglen_GetDeciveName(pos, camIdx);
        std::printf("  [%d] %s:", camIdx, Utf8(name).c_str());
        for (int n = 0; n < Eyeglen_GetResCount(camIdx); ++n) {
            int width = 0, height = 0;
            Eyeglen_GetRes(camIdx, n, width, height);
            std::printf(" %dx%d", width, height);
        }
        std::printf("\n");
    }
    Eyeglen_Refresh();
    PrintAudio("Audio inputs", Eyeglen_GetInputDeviceCount(), &Eyeglen_GetInputDeviceCaps);
    PrintAudio("Audio outputs", Eyeglen_GetOutputDeviceCount(), &Eyeglen_GetOutputDeviceCaps);
    Lensreel_Release();
    return 0;
}
