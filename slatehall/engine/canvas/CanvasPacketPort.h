#pragma once
// How the packet receivers reach one canvas from their worker threads: the canvas's
// window handle, the record queue of the board container that holds it and a copy of
// the key of the page it shows. The receivers never touch the canvas object itself: a
// record goes into the container's queue, which hands it to the canvas window on the
// user-interface thread. A canvas that is gone has a handle that no longer delivers, so
// a port held after its board was removed is safe to use.
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

#include "platform/ui/WindowHandle.h"
#include "slatehall/engine/packets/BoardPacketTarget.h"

class CRecordMailbox;

class CCanvasPacketPort : public IPacketCanvas {
public:
    explicit CCanvasPacketPort(HWND canvas) : m_window(canvas) {}

    // Kept by the canvas at every page switch, so that the workers never wait on the
    // user-interface thread for it.
    std::wstring CurrentPageKey() const override;
    void SetPageKey(std::wstring key);
    // The queue of the container that holds the canvas; a canvas outside a container
    // takes no records.
    void SetRecordQueue(std::shared_ptr<CRecordMailbox> queue);
    void PostRecord(CanvasRecord record) override;
    // Records waiting in that queue (for every board that shares it); 0 without one.
    std::size_t PendingRecords() const;

private:
    const HWND m_window;
    mutable std::mutex m_mutex;
    std::wstring m_pageKey;
    std::shared_ptr<CRecordMailbox> m_queue;
};
