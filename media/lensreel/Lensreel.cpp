#include "media/lensreel/Lensreel.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "kits/viewcast/Viewcast.h"
#include "media/lensreel/CLocVideo.h"
#include "media/lensreel/FrameRows.h"
#include "platform/TextCodec.h"
#include "platform/ui/Window.h"

namespace {

// Characters of the own user id, terminator included.
constexpr std::size_t kUserIdChars = 40;
// Bytes of the engine buffers the list calls fill.
constexpr std::size_t kEngineListBytes = 4096;
constexpr std::size_t kInitListBytes = 2048;

// The module's values beside the capture object. Flags are written on the host's
// thread and read on the delivering threads.
struct ModuleState {
    std::atomic<int> initialised{0};
    std::atomic<int> codecType{0};
    std::atomic<int> captureRunning{0};
    std::atomic<void*> secondCallback{nullptr};
    std::atomic<int> fps{0};
    std::atomic<int> dataSend{0};
    std::atomic<int> paused{0};
    std::mutex userIdMutex;
    std::wstring userId;
};

// Built when the library is loaded, torn down when it is unloaded: the board is
// released, then the engine is let go of, when this library set it up.
class Library {
public:
    ~Library()
    {
        video.ReleaseBoard();
        if (state.initialised) {
            RPL_ReleaseDevices();
            RPL_Finalize();
        }
    }
    ModuleState state;
    lensreel::CLocVideo video;
};

Library g_library;

ModuleState& State() { return g_library.state; }
lensreel::CLocVideo& Video() { return g_library.video; }

// The engine's narrow list text as wide text, cut to the callers' buffer after its
// last whole item.
int ListFromEngine(wchar_t* out, wchar_t itemEnd, int (*fill)(int, char*), int camIdx)
{
    std::vector<char> buffer(kEngineListBytes, '\0');
    const int result = fill(camIdx, buffer.data());
    buffer.back() = '\0';
    const std::wstring text = lensreel::CutAfterLast(platform::FromUtf8(buffer.data()), itemEnd, LENSREEL_LIST_CHARS);
    if (out)
        platform::CopyToBuffer(out, LENSREEL_LIST_CHARS, text);
    return result;
}

}  // namespace

int Lensreel_Init(HWND window, int)
{
    State().codecType = 0;
    if (State().initialised)
        return 0;
    Video().InitCaptureBoard();
    RPL_Initialize(window, platform::GetDlgCtrlID(platform::FromHandle(window)));
    std::vector<char> names(kInitListBytes, '\0');
    RPL_EnumVideoDev(names.data());
    RPL_UnselectDevices();
    State().initialised = 1;
    return 1;
}

void Lensreel_Release()
{
    {
        std::lock_guard lock(State().userIdMutex);
        State().userId.clear();
    }
    Video().SetFrameCallback(nullptr);
    State().secondCallback = nullptr;
    State().dataSend = 1;
    State().paused = 0;
}

void Lensreel_SetSelfInfo(const wchar_t* userId)
{
    std::wstring id = userId ? userId : L"";
    if (id.size() >= kUserIdChars)
        id.resize(kUserIdChars - 1);
    std::lock_guard lock(State().userIdMutex);
    State().userId = std::move(id);
}

void Lensreel_SetCodec(int)
{
    State().codecType = 0;
}

void Lensreel_SetCallbakFunc(void* fn, int which)
{
    if (which != 0)
        Video().SetFrameCallback(reinterpret_cast<LensreelFrameCallback>(fn));
    else
        State().secondCallback = fn;
}

void Lensreel_SetFPS(int fps) { State().fps = fps; }
void Lensreel_SetDataSend(int on) { State().dataSend = on; }
int Lensreel_IsDataSend() { return State().dataSend; }
void Lensreel_SetPaused(int on) { State().paused = on; }
int Lensreel_IsPaused() { return State().paused; }

int Lensreel_StartCapture(int camIdx, int, int, int fps)
{
    const int started = Video().StartWebcam(camIdx, fps) ? 1 : 0;
    State().captureRunning = started;
    return started;
}

int Lensreel_DLStartCapture(const wchar_t* deviceName, const wchar_t* format)
{
    const int started = Video().StartBoardCamera(deviceName, format) ? 1 : 0;
    State().captureRunning = started;
    return started;
}

void Lensreel_StopCapture()
{
    Video().StopAllCapture();
    State().captureRunning = 0;
}

void Lensreel_Stop()
{
    Video().StopAllCapture();
}

int Lensreel_IsStartCapture() { return State().captureRunning; }
void Lensreel_SetFlipVertical(int on) { Video().SetFlipVertical(on != 0); }

int Lensreel_GetDeviceList(wchar_t* out)
{
    return ListFromEngine(out, L'|', [](int, char* buffer) { return RPL_EnumVideoDev(buffer); }, 0);
}

int Lensreel_GetDeviceResolution(int camIdx, wchar_t* out)
{
    return ListFromEngine(out, L'\x02', &RPL_EnumVideoResolution, camIdx);
}

unsigned Lensreel_DLGetModelCount() { return Video().ModelCount(); }
const wchar_t* Lensreel_DLGetModelName(unsigned index) { return Video().ModelName(index); }
unsigned Lensreel_DLGetModelIndexByName(const wchar_t* name) { return Video().ModelIndexByName(name); }

int Lensreel_Start() { return 1; }
int Lensreel_UserAdd(const wchar_t*) { return 1; }
void Lensreel_UserRemoveAll() {}
void Lensreel_DLSetUseBoard(int) {}
// No compression buffers exist here, so removing a user has nothing to release.
void Lensreel_UserRemoveAt(const wchar_t*) {}
unsigned Lensreel_UserCount() { return 0; }
const wchar_t* Lensreel_UserID(unsigned) { return nullptr; }
