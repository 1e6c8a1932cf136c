#pragma once
// Framewick: records a window or a screen area (or an image the caller keeps drawing
// into) into an AVI file, with the microphone's sound. A capture thread grabs frames at
// the frame rate, a writer thread compresses and writes them, a sound thread writes
// the sound. The context is an opaque handle from FramewickCreateCapture.
//
// Capture states: 1 starting, 2 recording, 3 paused, 4 resume pending, 5 stopping,
// 6 stopped. Error codes (FramewickGetLastError): 0 none, 1 screen below 16 bits per
// pixel, 3 null context, 12 audio device, 14 sound write, 15 video write, 16
// unsupported, 17 file cannot be created, 18 write, 19 version.
#include "platform/Rect.h"
#include "platform/WinTypes.h"
#include "platform/ui/WindowHandle.h"

class QImage;

extern "C" {

// `sourceImage` (the caller's drawing, standing for its DC and bitmap): when given,
// frames are copied from it (source mode 1). `cx` × `cy` is the largest capture area.
SUITE_EXPORT void* FramewickCreateCapture(int reserved, QImage* sourceImage, QImage* sourceBitmap, int cx, int cy);
SUITE_EXPORT int FramewickDestroyCapture(void* ctx);
SUITE_EXPORT int FramewickSetAudioDevice(void* ctx, int device);
SUITE_EXPORT int FramewickSetVideoDevice(void* ctx, int device);
// Type 0 or 2: the screen (`area`, or the whole screen when null); type 1: `window`
// with `area` (required). 0 for another type or type 1 without an area.
SUITE_EXPORT int FramewickSetScreenInput(void* ctx, int type, HWND window, RECT* area);
SUITE_EXPORT int FramewickSetRecordCursor(void* ctx, int value);
SUITE_EXPORT int FramewickSetRecordLogo(void* ctx, int value);
SUITE_EXPORT int FramewickSetCustomCursor(void* ctx, int value);
// 0 without a logo; stores it and its place for `position` 1-9 (others: top right).
SUITE_EXPORT int FramewickSetCustomLogo(void* ctx, QImage* logo, unsigned position);
SUITE_EXPORT int FramewickGetCaptureState(void* ctx);
SUITE_EXPORT int FramewickGetCaptureFrames(void* ctx);
SUITE_EXPORT int FramewickGetDuration(void* ctx);
// What the last recording lost, once it has stopped (0 and -1 before): its frames
// without a picture of their own (the grabber or the disk fell behind; players show
// the frame before), the milliseconds without sound while the sound server was away
// (gone, or stopped so that it neither sends nor answers), while the microphone was
// suspended (its server running, it sends nothing), or because the server dropped what
// it recorded while the recording was held up past its backlog, and, when the sound never
// came back, where it stopped in ms of the recording (-1 when it lasted to the end).
// The stop logs each of them; a failed write is logged when it happens.
SUITE_EXPORT int FramewickGetDroppedFrames(void* ctx);
SUITE_EXPORT int FramewickGetSoundLostMs(void* ctx);
SUITE_EXPORT int FramewickGetSoundEndedMs(void* ctx);
// 0 for a null path or one of 260 characters or more.
SUITE_EXPORT int FramewickSetFileName(void* ctx, const wchar_t* path);
// The file the last start recorded to: the name set, or the next free one ("x_2.avi",
// "x_3.avi" ...) when something was there already, which a recording never opens. Null
// for a null context and until a start has made a file; valid until the next start.
SUITE_EXPORT const wchar_t* FramewickGetFileName(void* ctx);
SUITE_EXPORT int FramewickSetAviOptions(void* ctx, int fps, int quality, int keyFrames);
// Resets the compressor to Microsoft Video 1.
SUITE_EXPORT int FramewickSetAviVideoCodec(void* ctx, int a, int b);
// Compressor `fccHandler` ('MSVC' Microsoft Video 1, 0 or 'DIB ' uncompressed; others
// make the start fail with 16); `value` is the time per frame in ms (0 is refused).
SUITE_EXPORT int FramewickSetAviVideoCodecProperty(void* ctx, int fccType, int fccHandler, int keyFrames, int quality,
                                                    unsigned value, int flags);
SUITE_EXPORT int FramewickSetAviAudioCodec(void* ctx, unsigned type);
SUITE_EXPORT int FramewickSetAviAudioCodecs(void* ctx, unsigned type, unsigned a, int b, unsigned c);
SUITE_EXPORT int FramewickGetLastError(void* ctx);
SUITE_EXPORT const wchar_t* FramewickGetLastErrorMsg(unsigned code);
SUITE_EXPORT int FramewickStart(void* ctx);
SUITE_EXPORT int FramewickPause(void* ctx);
SUITE_EXPORT int FramewickResume(void* ctx);
SUITE_EXPORT int FramewickStop(void* ctx);
}
