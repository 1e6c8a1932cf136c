#include "slatehall/engine/canvas/ViewBoard.h"

#include <QScrollBar>

#include <algorithm>

#include "slatehall/engine/model/DrawData.h"

// ---- mapping and coordinates -------------------------------------------------------

const ZoomMapping& CViewBoard::PrepareMapping()
{
    const QRect page = m_page.PageRect();
    if (!m_page.Item() || page.isEmpty())
        return m_mapping;
    const QSize client = viewport()->size();
    const int zoom = m_drawData ? m_drawData->zoom : 100;
    const std::array<int, 7> inputs{client.width(), client.height(), page.width(), page.height(), zoom, width(), height()};
    // The same inputs give the same mapping, and the scroll extent worked out from them
    // already stands.
    if (m_mappingCurrent && inputs == m_mappingInputs)
        return m_mapping;
    m_mapping = ComputeZoomMapping(client.width(), client.height(), {0, 0, page.width(), page.height()}, zoom);
    if (UpdateScrollExtent(client.width(), client.height(), width(), height(), m_mapping, m_lastExtent))
        ApplyScrollSizes();
    m_mappingInputs = inputs;
    m_mappingCurrent = true;
    return m_mapping;
}

void CViewBoard::ApplyScrollSizes()
{
    if (m_applyingScroll)
        return;
    m_applyingScroll = true;
    const QSize client = viewport()->size();
    const SIZE extent = m_scrollSuspended ? SIZE{0, 0} : m_lastExtent;
    horizontalScrollBar()->setRange(0, std::max(0, static_cast<int>(extent.cx) - client.width()));
    horizontalScrollBar()->setPageStep(std::max(1, client.width()));
    horizontalScrollBar()->setSingleStep(std::max(1, client.width() / 10));
    verticalScrollBar()->setRange(0, std::max(0, static_cast<int>(extent.cy) - client.height()));
    verticalScrollBar()->setPageStep(std::max(1, client.height()));
    verticalScrollBar()->setSingleStep(std::max(1, client.height() / 10));
    m_applyingScroll = false;
}

void CViewBoard::SetScrollSuspended(bool suspended)
{
    m_scrollSuspended = suspended;
    ApplyScrollSizes();
}

POINT CViewBoard::ScrollPosition() const { return {horizontalScrollBar()->value(), verticalScrollBar()->value()}; }

POINT CViewBoard::ClientToDoc(POINT point) { return ::ClientToDoc(PrepareMapping(), ScrollPosition(), point); }
RECT CViewBoard::ClientToDocRect(const RECT& rect) { return ::ClientToDocRect(PrepareMapping(), ScrollPosition(), rect); }
POINT CViewBoard::DocToClient(POINT point) { return ::DocToClient(PrepareMapping(), ScrollPosition(), point); }
RECT CViewBoard::DocToClientRect(const RECT& rect) { return ::DocToClientRect(PrepareMapping(), ScrollPosition(), rect); }
