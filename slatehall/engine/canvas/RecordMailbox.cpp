#include "slatehall/engine/canvas/RecordMailbox.h"

#include <utility>

#include "platform/ui/Messages.h"

CRecordMailbox::CRecordMailbox(std::function<bool()> wake) : m_wake(std::move(wake)) {}

void CRecordMailbox::Push(CanvasRecord record)
{
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(record));
        wake = !std::exchange(m_wakePending, true);
    }
    if (wake)
        Wake();
}

void CRecordMailbox::Wake()
{
    if (m_wake && m_wake())
        return;
    // The window is gone: nothing will ever take these records.
    std::deque<CanvasRecord> gone;
    std::lock_guard lock(m_mutex);
    gone.swap(m_queue);
    m_wakePending = false;
}

std::size_t CRecordMailbox::Size() const
{
    std::lock_guard lock(m_mutex);
    return m_queue.size();
}

void CRecordMailbox::Drain(const std::function<void(CanvasRecord&)>& apply, std::size_t batch)
{
    if (m_draining)
        return;
    m_draining = true;
    {
        std::lock_guard lock(m_mutex);
        m_wakePending = false;
    }
    for (std::size_t n = 0; n < batch; ++n) {
        CanvasRecord record;
        {
            std::lock_guard lock(m_mutex);
            if (m_queue.empty())
                break;
            record = std::move(m_queue.front());
            m_queue.pop_front();
        }
        apply(record);
    }
    m_draining = false;
    // A wake-up taken by a nested drain did nothing: whether one is due is decided here
    // again, from what is left.
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        wake = m_wakePending = !m_queue.empty();
    }
    if (wake)
        Wake();
}

void CRecordMailbox::Clear()
{
    std::deque<CanvasRecord> dropped;
    std::lock_guard lock(m_mutex);
    dropped.swap(m_queue);
}

void CRecordMailbox::DeliverRecord(CanvasRecord& record)
{
    if (!std::holds_alternative<std::monostate>(record.typed))
        platform::SendMessage(record.target, WM_TYPEDRECORD, 0, reinterpret_cast<LPARAM>(&record.typed));
}
