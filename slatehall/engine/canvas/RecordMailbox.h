#pragma once
// CRecordMailbox: the queue through which typed records reach the windows of the
// user-interface thread from the packet workers. A worker pushes a record and goes on at
// once; the first record of a batch posts one wake-up message to the window that owns
// the queue, whose handler drains it in arrival order, handing each record to the
// window it names (DeliverRecord). A busy user-interface thread (a conversion, a modal
// box) only delays the records; none is given up.
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

#include "slatehall/engine/packets/BoardPacketTarget.h"

class CRecordMailbox {
public:
    // Records applied per drain before the owner's other events get their turn.
    static constexpr std::size_t kDrainBatch = 256;

    // `wake` posts the drain message to the owning window; false when that window is gone.
    explicit CRecordMailbox(std::function<bool()> wake);
    CRecordMailbox(const CRecordMailbox&) = delete;
    CRecordMailbox& operator=(const CRecordMailbox&) = delete;

    // Any thread. A record for a window that is gone is discarded with the rest of the queue.
    void Push(CanvasRecord record);
    // Records waiting to be applied (any thread).
    std::size_t Size() const;
    // On the owner's thread: hands at most `batch` records to `apply`, oldest first, and
    // asks for another drain when some are left. A drain started from inside `apply` (a
    // nested event loop) returns at once, so the records stay in order.
    void Drain(const std::function<void(CanvasRecord&)>& apply, std::size_t batch = kDrainBatch);
    void Clear();

    // Sends a drained record to its window (on that window's thread) with
    // WM_TYPEDRECORD; an empty record goes nowhere. A window that is gone takes nothing.
    static void DeliverRecord(CanvasRecord& record);

private:
    void Wake();

    const std::function<bool()> m_wake;
    mutable std::mutex m_mutex;
    std::deque<CanvasRecord> m_queue;
    bool m_wakePending = false;
    bool m_draining = false;  // the owner's thread only
};
