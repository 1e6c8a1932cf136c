#pragma once
// Viewcast: the camera capture engine. It lists the cameras of the machine and their
// picture sizes, opens one of them and hands every frame to a callback on the engine's
// own streaming thread, as a bottom-up 24-bit BGR device-independent bitmap at the
// size asked with RPL_SetVideoFormat. No preview window is drawn: the callers keep
// the preview hidden and draw the frames themselves.
//
// One engine per process, shared by every caller: RPL_Initialize and RPL_Finalize
// are counted, and the engine lets go of its cameras only when the last user has
// finalised. The plain calls share one selected camera and one stream; a caller that
// must not disturb them (the device wizard's preview beside the camera viewer) runs a
// stream of its own, named by its window, with RPL_StartPreviewFor and
// RPL_StopPreviewFor. Streams run side by side; when a camera opens only once, the
// newest stream gets it and the others resume when it stops.
//
// Test cameras: when the setting VARSK_TEST_CAMERAS (an environment variable) is not
// empty, the engine lists exactly the cameras it names and feeds them from a test
// picture source instead of asking the system:
//     VARSK_TEST_CAMERAS="Desk Camera=640x480,1280x720|Board Camera"
// Cameras are separated by '|' (which no camera name holds), a '=' after the name
// starts its sizes ("WxH", separated by ','); a camera without sizes offers 640x480.
// A test camera shows colour bars over a strip with moving noise.
#include "platform/WinBitmap.h"
#include "platform/WinTypes.h"
#include "platform/ui/WindowHandle.h"

// A frame: `info` is the frame's header (BI_RGB, 24 bits, positive height), `bits`
// its rows, bottom row first, each padded to four bytes. Both are valid during the
// call only; the callee may change the bits in place. Runs on the streaming thread.
using RPL_FRAMECALLBACK = void (*)(BITMAPINFO* info, BYTE* bits);

// Bytes the engine writes at most into the buffer of RPL_EnumVideoDev (terminator
// included): names are cut after the last whole name that fits.
constexpr int RPL_DEVICE_LIST_BYTES = 2048;
// Bytes written at most into the buffer of RPL_EnumVideoResolution.
constexpr int RPL_RESOLUTION_LIST_BYTES = 4096;
// Bytes written at most into the buffer of RPL_SelectDevices (the camera's name).
constexpr int RPL_SELECTED_NAME_BYTES = 200;

extern "C" {

// Counts one more user of the engine; the first one sets it up. The window and the
// control id name the preview's owner. 1 when the engine is ready, 0 when the
// capture framework cannot start.
SUITE_EXPORT int RPL_Initialize(HWND window, int controlId);
// Counts one user less; the last one stops the stream and lets go of the camera.
// Without a user it does nothing. Returns the users left.
SUITE_EXPORT int RPL_Finalize();

// Writes the camera names (UTF-8), each followed by '|', into `buffer` and returns the
// number of names written; -1 before RPL_Initialize.
SUITE_EXPORT int RPL_EnumVideoDev(char* buffer);
// Writes the picture sizes of camera `camIdx` as "<width>\x01<height>\x01\x02"
// entries (every field ended by U+0001, every entry by U+0002, as the callers' reply
// tokenizer takes them) and returns their number; -1 for an unknown camera or before RPL_Initialize.
SUITE_EXPORT int RPL_EnumVideoResolution(int camIdx, char* buffer);

// Selects camera `camIdx` for the next stream (an unknown one leaves none selected) (`audioIdx` names an audio source to
// capture with it; this engine captures none). Writes the camera's name as wide text
// into `nameBuffer` when given. 1 when selected, 0 when there is no such camera.
SUITE_EXPORT int RPL_SelectDevices(int camIdx, int audioIdx, wchar_t* nameBuffer);
// Stops the stream and drops the selection.
SUITE_EXPORT int RPL_UnselectDevices();
// Stops the stream, drops the selection and the camera list.
SUITE_EXPORT int RPL_ReleaseDevices();

// Owner, visibility and place of the preview window: accepted, no window is drawn.
SUITE_EXPORT int RPL_SetPreviewParent(HWND parent);
SUITE_EXPORT int RPL_ShowPreviewWindow(int show);
SUITE_EXPORT int RPL_SetPreviewRect(int left, int top, int right, int bottom);
// The frame size of the next stream (640x480 until set). 0 for a size below 1 or
// over 8192.
SUITE_EXPORT int RPL_SetVideoFormat(int width, int height);

// Starts the stream of the selected camera at `fps` frames per second (`mode` 0: the
// preview stream, the only one) and calls `callback` once per frame. A running stream
// is replaced. 1 when started; 0 without a selected camera or when the camera cannot
// be opened at that size.
SUITE_EXPORT int RPL_StartPreview(int mode, double fps, RPL_FRAMECALLBACK callback);
// Stops the stream; once it returns, the callback is not called again. Must not be
// called from the callback.
SUITE_EXPORT int RPL_StopPreview();
// Stops a running stream and keeps the selected camera.
SUITE_EXPORT int RPL_StopCapture();

// The stream of `owner`, apart from the plain calls' selection and stream: camera
// `camIdx` at `width` x `height` and `fps`, each frame to `callback`. A stream of the
// same owner is replaced. 1 when it runs, 0 when the camera cannot be opened at that
// size, -1 for an unknown camera or before RPL_Initialize.
SUITE_EXPORT int RPL_StartPreviewFor(HWND owner, int camIdx, int width, int height, double fps,
                                     RPL_FRAMECALLBACK callback);
// Stops the stream of `owner` (once it returns its callback is not called again) and
// resumes streams it had suspended. Touches no other stream.
SUITE_EXPORT int RPL_StopPreviewFor(HWND owner);

}  // extern "C"
