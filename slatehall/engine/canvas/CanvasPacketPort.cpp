#include "slatehall/engine/canvas/CanvasPacketPort.h"

#include "platform/ui/Messages.h"
#include "slatehall/engine/model/DrawData.h"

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

bool CCanvasPacketPort::SendRecord(UINT message, WPARAM wParam, stDRAW_DATA& record, DWORD timeoutMs)
{
    const LPARAM lParam =
        message == WM_SHOWRECT ? reinterpret_cast<LPARAM>(&record.rect) : reinterpret_cast<LPARAM>(&record);
    DWORD_PTR result = 0;
    return platform::SendMessageTimeout(m_window, message, wParam, lParam, SMTO_NORMAL, timeoutMs,
                                        &result) != 0;
}
