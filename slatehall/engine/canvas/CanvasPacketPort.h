#pragma once
// How the packet receivers reach one canvas from their worker threads: the canvas's
// window handle and a copy of the key of the page it shows. The receivers never touch
// the canvas object itself: a record goes to its window by message with a bounded
// wait, and a canvas that is gone has a handle that no longer delivers, so a port held
// after its board was removed is safe to use.
#include <mutex>
#include <string>

#include "platform/ui/WindowHandle.h"
#include "slatehall/engine/packets/BoardPacketTarget.h"

class CCanvasPacketPort : public IPacketCanvas {
public:
    explicit CCanvasPacketPort(HWND canvas) : m_window(canvas) {}

    // Kept by the canvas at every page switch, so that the workers never wait on the
    // user-interface thread for it.
    std::wstring CurrentPageKey() const override;
    void SetPageKey(std::wstring key);
    // WM_SHOWRECT carries the record's rectangle, the other messages the record.
    bool SendRecord(UINT message, WPARAM wParam, stDRAW_DATA& record, DWORD timeoutMs) override;

private:
    const HWND m_window;
    mutable std::mutex m_mutex;
    std::wstring m_pageKey;
};
