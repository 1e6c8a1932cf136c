#include "slatehall/engine/canvas/CanvasPacketPort.h"

#include "slatehall/engine/canvas/RecordMailbox.h"

std::wstring CCanvasPacketPort::CurrentPageKey() const
{
    std::lock_guard lock(m_mutex);
    return m_pageKey;
}

void CCanvasPacketPort::SetPageKey(std::wstring key)
{
    std::lock_guard lock(m_mutex);
    m_pageKey = std::move(key);
}

void CCanvasPacketPort::SetRecordQueue(std::shared_ptr<CRecordMailbox> queue)
{
    std::lock_guard lock(m_mutex);
    m_queue = std::move(queue);
}

std::size_t CCanvasPacketPort::PendingRecords() const
{
    std::lock_guard lock(m_mutex);
    return m_queue ? m_queue->Size() : 0;
}

void CCanvasPacketPort::PostRecord(CanvasRecord record)
{
    std::shared_ptr<CRecordMailbox> queue;
    {
        std::lock_guard lock(m_mutex);
        queue = m_queue;
    }
    if (!queue)
        return;
    record.target = m_window;
    queue->Push(std::move(record));
}
