#pragma once
// How the packet receivers reach one canvas from their worker threads: the canvas's
// window handle, its record queue and a copy of the key of the page it shows. The
// receivers never touch the canvas object itself: a record goes into the queue, and the
// canvas applies the queue on its own thread when the posted WM_DELIVERRECORDS arrives.
// A canvas that is gone has a handle that no longer delivers; its queue is then
// discarded, so a port held after its board was removed is safe to use.
#include <functional>
#include <mutex>
#include <string>

#include "platform/ui/WindowHandle.h"
#include "slatehall/engine/packets/BoardPacketTarget.h"
#include "slatehall/engine/canvas/RecordMailbox.h"

class CCanvasPacketPort : public IPacketCanvas {
public:
    explicit CCanvasPacketPort(HWND canvas);

    // Kept by the canvas at every page switch, so that the workers never wait on the
    // user-interface thread for it.
    std::wstring CurrentPageKey() const override;
    void SetPageKey(std::wstring key);
    void PostRecord(CanvasRecord record) override;
    std::size_t PendingRecords() const override;
    // On the canvas's thread: hands the queued records to `apply` in arrival order.
    void DeliverRecords(const std::function<void(CanvasRecord&)>& apply);

private:
    mutable std::mutex m_mutex;
    std::wstring m_pageKey;
    CRecordMailbox m_records;
};
