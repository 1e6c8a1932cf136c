#pragma once
// Numeric window messages between the suite's windows, from any thread, with the
// message numbers and wParam/lParam meanings that the suite's windows share.
//
// - PostMessage queues the message behind the window's earlier posted messages and
//   returns at once; the window's thread handles it from its event loop.
// - SendMessage handles the message before returning: directly on the window's own
//   thread; from another thread the caller blocks until the window's thread has run
//   the handler. While a thread waits for a send it still handles messages that other
//   threads send to its own windows (so two threads sending to each other do not
//   deadlock), but not its posted messages, timers or input.
// - SendMessageTimeout bounds that wait. When the window's thread has not started on
//   the message when the time runs out, the message is withdrawn and never delivered:
//   the call returns 0 and whatever lParam points to is the caller's again. Once the
//   handler has started, the call waits for it to finish (the handler may be using
//   the caller's payload) and succeeds.
// - A handle whose window is gone (or that never existed) makes every call fail: the
//   message is dropped, nothing is dereferenced. Messages queued for a window that is
//   destroyed are dropped; senders waiting for them return 0.
// - WM_COPYDATA may be sent to a window of another process of the same user: the
//   block is copied over the copy-data channel (platform/ui/CopyData.h) and handled
//   synchronously there; other messages reach only windows of this process.
//
// A window receives messages through one handler: MessageWindow::WindowProc
// (platform/ui/Window.h). Timers set with SetTimer arrive there as WM_TIMER.
#include <cstdint>

#include "platform/WinTypes.h"
#include "platform/ui/WindowHandle.h"

using UINT_PTR = std::uintptr_t;
using ULONG_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_COPYDATA = 0x004A;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

// Flags of SendMessageTimeout; accepted for the designed calls, the wait is the same.
constexpr UINT SMTO_NORMAL = 0x0000;
constexpr UINT SMTO_BLOCK = 0x0001;
constexpr UINT SMTO_ABORTIFHUNG = 0x0002;

// lParam of WM_COPYDATA; wParam is the sending window's handle (WindowHandle::ToWParam).
// The block is valid only while the handler runs.
struct COPYDATASTRUCT {
    ULONG_PTR dwData = 0;      // the tag
    DWORD cbData = 0;          // size of the block in bytes
    void* lpData = nullptr;    // the block
};

// Head of the record that WM_NOTIFY's lParam points to; wParam is the control id.
struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom = 0;
    UINT code = 0;
};

// WM_COMMAND's wParam: the command or control id in the low word, the notification
// code in the high word.
constexpr WPARAM MAKEWPARAM(unsigned low, unsigned high)
{
    return static_cast<WPARAM>((low & 0xFFFF) | ((high & 0xFFFF) << 16));
}
constexpr WORD LOWORD(std::uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
constexpr WORD HIWORD(std::uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }

namespace platform {

// True while the handle names a live window (of this process, or of another process
// of the same user whose copy-data channel answers).
SUITE_EXPORT BOOL IsWindow(HWND window);
// True when the handle was issued by this process (its window may be gone).
SUITE_EXPORT BOOL IsLocalHandle(HWND window);

SUITE_EXPORT BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The handler's result, 0 when the message could not be delivered.
SUITE_EXPORT LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Nonzero when the handler ran; its result is stored in `result` when given.
SUITE_EXPORT LRESULT SendMessageTimeout(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                                        UINT timeoutMs, DWORD_PTR* result);

// Per-window timers, on the window's own thread: WM_TIMER with wParam = id every
// `elapseMs` milliseconds (at least 10). Setting an id again restarts it. Returns the
// id, or 0 when the window is gone, belongs to another thread, or the id is 0.
SUITE_EXPORT UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapseMs);
SUITE_EXPORT BOOL KillTimer(HWND window, UINT_PTR id);

}  // namespace platform
