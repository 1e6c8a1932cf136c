#include "media/framewick/Framewick.h"

#include "media/framewick/CaptureContext.h"
#include "media/framewick/ScreenGrabber.h"
#include "platform/ui/ModalService.h"

using framewick::CaptureContext;

namespace {

constexpr int kMinScreenBits = 16;
constexpr DWORD kKeyFramesFlag = 4;

CaptureContext* Ctx(void* ctx) { return static_cast<CaptureContext*>(ctx); }
int Done(bool ok) { return ok ? 1 : 0; }

}  // namespace

extern "C" {

void* FramewickCreateCapture(int, QImage* sourceImage, QImage* sourceBitmap, int cx, int cy)
{
    // A screen of fewer than 16 bits per pixel cannot be recorded; without an X server
    // only the caller's image can be.
    auto grabber = framewick::ScreenGrabber::Open();
    if (grabber && grabber->Depth() < kMinScreenBits) {
        platform::MessageBox(nullptr, L"sorry! still not support less than 16bpp screen.", L"Error", MB_OK | MB_ICONSTOP);
        return nullptr;
    }
    return new CaptureContext(sourceImage && sourceBitmap ? sourceImage : nullptr, cx, cy, std::move(grabber));
}

int FramewickDestroyCapture(void* ctx)
{
    if (!ctx)
        return 0;
    delete Ctx(ctx);
    return 1;
}

int FramewickSetAudioDevice(void* ctx, int device)
{
    if (!ctx)
        return 0;
    Ctx(ctx)->audioDevice = device;
    return 1;
}

int FramewickSetVideoDevice(void* ctx, int device)
{
    if (!ctx)
        return 0;
    Ctx(ctx)->videoDevice = device;
    return 1;
}

int FramewickSetScreenInput(void* ctx, int type, HWND window, RECT* area)
{
    return ctx ? Done(Ctx(ctx)->SetInput(type, window, area)) : 0;
}

int FramewickSetRecordCursor(void* ctx, int value)
{
    if (!ctx)
        return 0;
    Ctx(ctx)->recordCursor = value;
    return 1;
}

int FramewickSetRecordLogo(void* ctx, int value)
{
    if (!ctx)
        return 0;
    Ctx(ctx)->recordLogo = value;
    return 1;
}

int FramewickSetCustomCursor(void* ctx, int value)
{
    if (!ctx)
        return 0;
    Ctx(ctx)->customCursor = value;
    return 1;
}

int FramewickSetCustomLogo(void* ctx, QImage* logo, unsigned position)
{
    if (!ctx || !logo || logo->isNull())
        return 0;
    CaptureContext& c = *Ctx(ctx);
    c.logo = *logo;
    const SIZE size = c.CaptureSize();
    c.logoAt = framewick::LogoPosition(size.cx, size.cy, logo->width(), logo->height(), position);
    return 1;
}

int FramewickGetCaptureState(void* ctx) { return ctx ? Ctx(ctx)->State() : 0; }
int FramewickGetCaptureFrames(void* ctx) { return ctx ? Ctx(ctx)->Frames() : 0; }
int FramewickGetDuration(void* ctx) { return ctx ? Ctx(ctx)->Duration() : 0; }
int FramewickGetDroppedFrames(void* ctx) { return ctx ? Ctx(ctx)->DroppedFrames() : 0; }
int FramewickGetSoundLostMs(void* ctx) { return ctx ? Ctx(ctx)->SoundLostMs() : 0; }
int FramewickGetSoundEndedMs(void* ctx) { return ctx ? Ctx(ctx)->SoundEndedMs() : -1; }
int FramewickSetFileName(void* ctx, const wchar_t* path) { return ctx ? Done(Ctx(ctx)->SetFileName(path)) : 0; }
const wchar_t* FramewickGetFileName(void* ctx)
{
    return ctx && !Ctx(ctx)->FileName().empty() ? Ctx(ctx)->FileName().c_str() : nullptr;
}

int FramewickSetAviOptions(void* ctx, int fps, int quality, int keyFrames)
{
    if (!ctx || fps <= 0)
        return 0;
    CaptureContext& c = *Ctx(ctx);
    c.fps = fps;
    c.quality = quality;
    c.keyFrames = keyFrames;
    return 1;
}

int FramewickSetAviVideoCodec(void* ctx, int, int)
{
    if (!ctx)
        return 0;
    CaptureContext& c = *Ctx(ctx);
    framewick::CompressOptions options;
    options.keyFrames = c.keyFrames;
    options.quality = c.quality;
    options.flags = kKeyFramesFlag;
    c.compress = options;
    return 1;
}

int FramewickSetAviVideoCodecProperty(void* ctx, int fccType, int fccHandler, int keyFrames, int quality,
                                      unsigned value, int flags)
{
    // The time per frame divides a second: 0 has no frame rate.
    if (!ctx || value == 0 || value > 1000)
        return 0;
    CaptureContext& c = *Ctx(ctx);
    framewick::CompressOptions options;
    options.type = static_cast<DWORD>(fccType);
    options.handler = static_cast<DWORD>(fccHandler);
    options.keyFrames = keyFrames;
    options.quality = quality * 1000;
    options.bytesPerSecond = value;
    options.flags = flags;
    c.compress = options;
    c.keyFrames = keyFrames;
    c.quality = quality;
    c.fps = static_cast<int>(1000 / value);
    return 1;
}

int FramewickSetAviAudioCodec(void* ctx, unsigned type)
{
    if (!ctx)
        return 0;
    Ctx(ctx)->audio = framewick::FixedAudio(type);
    return 1;
}

int FramewickSetAviAudioCodecs(void* ctx, unsigned type, unsigned a, int b, unsigned c)
{
    if (!ctx)
        return 0;
    Ctx(ctx)->audio = framewick::BuiltAudio(type, a, b, c);
    return 1;
}

int FramewickGetLastError(void* ctx) { return ctx ? Ctx(ctx)->error.load() : framewick::kNullContext; }

const wchar_t* FramewickGetLastErrorMsg(unsigned code)
{
    switch (code) {
    case framewick::kNoError: return L"No errors";
    case framewick::kAudioOpen: return L"Can't open audio device with current audio format";
    case framewick::kAudioWrite: return L"Can't write audio data to the AVI File";
    case framewick::kVideoWrite: return L"Can't write video data to the AVI File";
    case framewick::kUnsupported: return L"Unsupported";
    case framewick::kFileOpen: return L"Can't open the AVI File";
    case framewick::kFileWrite: return L"Can't write data to the AVI File";
    case framewick::kVersion: return L"Video for Windows version too old";
    default: return nullptr;
    }
}

int FramewickStart(void* ctx) { return ctx ? Done(Ctx(ctx)->Start()) : 0; }
int FramewickPause(void* ctx) { return ctx ? Done(Ctx(ctx)->Pause()) : 0; }
int FramewickResume(void* ctx) { return ctx ? Done(Ctx(ctx)->Resume()) : 0; }
int FramewickStop(void* ctx) { return ctx ? Done(Ctx(ctx)->Stop()) : 0; }
}
