#pragma once
// Lensreel: camera capture for the host. Webcams run through the capture engine
// Viewcast, board cameras through the capture-board wrapper Cardgrab (loaded by name
// when Lensreel_Init runs; without it the board path is off). Every frame goes,
// flipped top to bottom when asked, to the one frame callback the host registers, on
// the capture engine's or the board's own thread: the callback must copy or hand off
// the frame before it returns, and must not block for long.
//
// Order of calls: Lensreel_Init once, Lensreel_SetCallbakFunc(fn, 1), then
// Lensreel_StartCapture / Lensreel_StopCapture as often as needed,
// Lensreel_SetCallbakFunc(nullptr, 1) before the callback's owner goes, and
// Lensreel_Release at shutdown.
#include "platform/WinBitmap.h"
#include "platform/WinTypes.h"
#include "platform/ui/WindowHandle.h"

// The frame callback: `userId` is always empty for the local camera; `header` points
// to a copy of the frame's 40-byte header and `bits` to the frame's pixels, both valid
// during the call only. Webcam frames are bottom-up 24-bit BGR at 1280x960; board
// frames are UYVY at the size the board reports. The result is not read.
using LensreelFrameCallback = int (*)(const wchar_t* userId, BITMAPINFOHEADER* header, BYTE* bits);

// Characters (terminator included) the two list calls write at most: a list that is
// longer is cut after its last whole name or size.
constexpr int LENSREEL_LIST_CHARS = 2048;

// One-time set-up on the host window: 1 on the first call, 0 on later ones. The codec
// type is not used (there is no compression here).
SUITE_EXPORT int Lensreel_Init(HWND window, int codecType);
// Forgets the own user id and both callbacks; the data-send flag becomes 1 and the
// paused flag 0. A running capture goes on.
SUITE_EXPORT void Lensreel_Release();
// Keeps the own user id (up to 39 characters); frames still carry an empty id.
SUITE_EXPORT void Lensreel_SetSelfInfo(const wchar_t* userId);
SUITE_EXPORT void Lensreel_SetCodec(int codecType);
// which != 0: the frame callback (null removes it); which == 0: a second callback
// that is kept and never called.
SUITE_EXPORT void Lensreel_SetCallbakFunc(void* fn, int which);
// Kept; the start calls take their own rate.
SUITE_EXPORT void Lensreel_SetFPS(int fps);
SUITE_EXPORT void Lensreel_SetDataSend(int on);
SUITE_EXPORT int Lensreel_IsDataSend();
// Kept for the host; delivery does not look at it.
SUITE_EXPORT void Lensreel_SetPaused(int on);
SUITE_EXPORT int Lensreel_IsPaused();

// Stops whatever runs, then starts webcam `camIdx` (its index in Lensreel_GetDeviceList)
// at 1280x960 and `fps` frames per second; the middle two values are not used.
// 1 when the camera runs, else 0.
SUITE_EXPORT int Lensreel_StartCapture(int camIdx, int, int, int fps);
// Stops whatever runs, then starts the board camera named `deviceName` ("Decklink Video
// Capture" is board 0, "... (N)" board N-1 for N from 1 to 9) with the board format
// text `format`. 1 when it runs, else 0.
SUITE_EXPORT int Lensreel_DLStartCapture(const wchar_t* deviceName, const wchar_t* format);
// Stops whichever capture runs; Lensreel_IsStartCapture becomes 0.
SUITE_EXPORT void Lensreel_StopCapture();
// Stops whichever capture runs; Lensreel_IsStartCapture keeps its value.
SUITE_EXPORT void Lensreel_Stop();
SUITE_EXPORT int Lensreel_IsStartCapture();
SUITE_EXPORT void Lensreel_SetFlipVertical(int on);

// The engine's camera names, each followed by '|', in camera-index order, into `out`
// (LENSREEL_LIST_CHARS characters); the engine's result (the number of cameras it
// reported, negative before Lensreel_Init).
SUITE_EXPORT int Lensreel_GetDeviceList(wchar_t* out);
// The sizes of camera `camIdx` as "<width>\x01<height>\x01\x02" entries into `out`
// (LENSREEL_LIST_CHARS characters); the engine's result (negative for no such camera).
SUITE_EXPORT int Lensreel_GetDeviceResolution(int camIdx, wchar_t* out);

// The board's models; 0 or null without a board.
SUITE_EXPORT unsigned Lensreel_DLGetModelCount();
SUITE_EXPORT const wchar_t* Lensreel_DLGetModelName(unsigned index);
SUITE_EXPORT unsigned Lensreel_DLGetModelIndexByName(const wchar_t* name);

// Calls of the remote-user interface that this library keeps for its callers: the
// user list stays empty.
SUITE_EXPORT int Lensreel_Start();
SUITE_EXPORT int Lensreel_UserAdd(const wchar_t* userId);
SUITE_EXPORT void Lensreel_UserRemoveAll();
SUITE_EXPORT void Lensreel_DLSetUseBoard(int on);
SUITE_EXPORT void Lensreel_UserRemoveAt(const wchar_t* userId);
SUITE_EXPORT unsigned Lensreel_UserCount();
SUITE_EXPORT const wchar_t* Lensreel_UserID(unsigned index);
