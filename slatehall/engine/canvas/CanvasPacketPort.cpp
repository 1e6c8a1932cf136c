#include "slatehall/engine/canvas/CanvasPacketPort.h"

#include "platform/ui/Messages.h"

CCanvasPacketPort::CCanvasPacketPort(HWND canvas)
    : m_records([canvas] { return platform::PostMessage(canvas, WM_DELIVERRECORDS, 0, 0) != 0; })
{
}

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

void CCanvasPacketPort::PostRecord(CanvasRecord record) { m_records.Push(std::move(record)); }

std::size_t CCanvasPacketPort::PendingRecords() const { return m_records.Size(); }

void CCanvasPacketPort::DeliverRecords(const std::function<void(CanvasRecord&)>& apply) { m_records.Drain(apply); }
