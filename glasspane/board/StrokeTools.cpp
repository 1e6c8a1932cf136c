#include "glasspane/board/StrokeTools.h"

#include "glasspane/board/ViewBoard.h"
#include "slatehall/engine/model/ColorKey.h"
#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/model/DrawTypes.h"
#include "slatehall/engine/tools/ToolCursors.h"

namespace glasspane {

namespace {

bool Inside(const QImage& buffer, POINT p) { return buffer.rect().contains(p.x, p.y); }

}  // namespace

void CToolStroke::StartStroke(CViewBoard& view, const stDRAW_DATA& settings, POINT p)
{
    auto stored = std::make_unique<CDrawPoly>(settings);
    stored->AssignOwner(nullptr, -1);
    stored->BeginDrawing();
    m_working.SetDrawSettings(settings);
    for (POINT q : {p, POINT{p.x + 1, p.y}}) {
        m_working.AddPoint(q);
        stored->AddPoint(q);
    }
    m_working.RecalcBounds();
    m_point = p;
    m_page = view.CurrentPage();
    m_stored = stored.get();
    view.AddObject(std::move(stored));
}

void CToolStroke::FinishStoredStroke()
{
    if (!m_stored)
        return;
    if (m_stored->GetPointCount() > 0)
        m_stored->RecalcBounds();
    m_stored->EndDrawing();
    m_stored = nullptr;
}

bool CToolStroke::OnOtherPage(CViewBoard& view) const { return view.CurrentPage() != m_page; }

void CToolStroke::ForgetObject(const CDrawObj* obj)
{
    if (obj == m_stored)
        m_stored = nullptr;
}

void CToolStroke::ForgetCanvas(const CViewBoard*)
{
    FinishStoredStroke();
    m_page = nullptr;
    m_capturing = FALSE;
}

void CToolPoly::PaintWorking(CViewBoard& view)
{
    PaintIntoWorkBuffer(view, m_working);
    view.InvalidateObject(&m_working);
}

int CToolPoly::OnLButtonDown(CViewBoard& view, UINT flags, POINT point)
{
    view.SetViewCursor(m_code == DRAW_HIGHLIGHTER ? kCursorHighlighter : kCursorPen);
    stDRAW_DATA* settings = StartCapture(view, flags, point);
    if (!settings || !HasWorkBuffer(view))
        return 0;
    const POINT p = view.ClientToDoc(point);
    settings->rect = {p.x, p.y, p.x, p.y};
    StartStroke(view, *settings, p);
    PaintWorking(view);
    return 1;
}

int CToolPoly::OnMouseMove(CViewBoard& view, UINT flags, POINT point)
{
    view.SetViewCursor(m_code == DRAW_HIGHLIGHTER ? kCursorHighlighter : kCursorPen);
    if (!TrackCapture(view, flags, point))
        return 0;
    if (!(flags & kMouseLeftButton) || !HasWorkBuffer(view))
        return 1;
    if (OnOtherPage(view)) {
        FinishStoredStroke();
        return OnLButtonDown(view, flags, point);
    }
    const POINT p = view.ClientToDoc(point);
    if (p == m_point)
        return 1;
    m_point = p;
    m_working.AddPoint(p);
    if (m_stored)
        m_stored->AddPoint(p);
    if (m_working.GetPointCount() > 3) {
        m_working.RecalcBounds();
        PaintWorking(view);
        m_working.FreePoints();
        m_working.AddPoint(p);
    }
    return 1;
}

int CToolPoly::OnLButtonUp(CViewBoard& view, UINT flags, POINT point)
{
    if (!EndCapture(view, flags, point))
        return 0;
    const QImage* work = view.GetPageWorkDC();
    if (!work)
        return 1;
    POINT p = view.ClientToDoc(point);
    if (!Inside(*work, p))
        p = m_point;
    for (CDrawPoly* stroke : {&m_working, m_stored}) {
        if (!stroke)
            continue;
        stroke->AddPoint(p);
        // A Bezier chain needs 3n + 1 points.
        while (stroke->GetPointCount() > 3 && stroke->GetPointCount() % 3 != 1)
            stroke->AddPoint(p);
    }
    m_working.RecalcBounds();
    PaintWorking(view);
    FinishStoredStroke();
    return 1;
}

void CToolEraserPen::Erase(CViewBoard& view)
{
    PaintIntoWorkBuffer(view, m_working);
    view.InvalidateObject(&m_working);
}

int CToolEraserPen::OnLButtonDown(CViewBoard& view, UINT flags, POINT point)
{
    view.SetViewCursor(kCursorEraserPen);
    stDRAW_DATA* settings = StartCapture(view, flags, point);
    if (!settings || !HasWorkBuffer(view))
        return 0;
    const POINT p = view.ClientToDoc(point);
    stDRAW_DATA eraser = *settings;
    eraser.rect = {p.x, p.y, p.x, p.y};
    eraser.lineColor = kTransparentKey;
    eraser.width = kWidth;
    StartStroke(view, eraser, p);
    Erase(view);
    return 1;
}

int CToolEraserPen::OnMouseMove(CViewBoard& view, UINT flags, POINT point)
{
    view.SetViewCursor(kCursorEraserPen);
    if (!TrackCapture(view, flags, point))
        return 0;
    if (!(flags & kMouseLeftButton) || !HasWorkBuffer(view))
        return 1;
    if (OnOtherPage(view)) {
        FinishStoredStroke();
        return OnLButtonDown(view, flags, point);
    }
    const POINT p = view.ClientToDoc(point);
    POINT last{0, 0};
    m_working.GetLastPoint(last);
    m_working.FreePoints();
    m_working.AddPoint(last);
    m_working.AddPoint(p);
    m_working.RecalcBounds();
    if (m_stored)
        m_stored->AddPoint(p);
    m_point = p;
    Erase(view);
    return 1;
}

int CToolEraserPen::OnLButtonUp(CViewBoard& view, UINT flags, POINT point)
{
    if (!EndCapture(view, flags, point))
        return 0;
    FinishStoredStroke();
    return 1;
}

}  // namespace glasspane
