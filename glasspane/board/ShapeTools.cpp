#include "glasspane/board/ShapeTools.h"

#include "glasspane/board/ViewBoard.h"
#include "glasspane/model/DataContentsItem.h"
#include "glasspane/model/DeskDrawTypes.h"
#include "slatehall/engine/model/ColorKey.h"
#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/model/ObjectDrawing.h"
#include "slatehall/engine/tools/ToolCursors.h"

namespace glasspane {

namespace {

// The second corner of a dragged rectangle becomes `p`, the bounds following.
void MoveSecondCorner(CDrawObj& obj, POINT p)
{
    RECT r = obj.GetRect();
    r.right = p.x;
    r.bottom = p.y;
    obj.SetRect(r);
    obj.NormalizeBounds(r.left, r.top, r.right, r.bottom);
}

}  // namespace

int CToolRect::OnLButtonDown(CViewBoard& view, UINT flags, POINT point)
{
    view.SetViewCursor(kCursorShape);
    stDRAW_DATA* settings = StartCapture(view, flags, point);
    if (!settings || !HasWorkBuffer(view))
        return 0;
    const POINT p = view.ClientToDoc(point);
    m_rubberBand.Drop();
    settings->rect = {p.x, p.y, p.x, p.y};
    m_rubberBand.Show(view, std::make_unique<CDrawRect>(*settings));
    return 1;
}

int CToolRect::OnMouseMove(CViewBoard& view, UINT flags, POINT point)
{
    view.SetViewCursor(kCursorShape);
    if (!TrackCapture(view, flags, point))
        return 0;
    if (!(flags & kMouseLeftButton) || !m_rubberBand)
        return 1;
    view.InvalidateObject(m_rubberBand.get());
    MoveSecondCorner(*m_rubberBand.get(), view.ClientToDoc(point));
    view.InvalidateObject(m_rubberBand.get());
    return 1;
}

int CToolRect::OnLButtonUp(CViewBoard& view, UINT flags, POINT point)
{
    stDRAW_DATA* settings = EndCapture(view, flags, point);
    if (!settings)
        return 0;
    const POINT p = view.ClientToDoc(point);
    if (!m_rubberBand)
        return 1;
    auto stored = std::make_unique<CDrawRect>(*settings);
    MoveSecondCorner(*stored, p);
    stored->AssignOwner(nullptr, -1);
    stored->SetRect(m_rubberBand->GetRect());
    m_stored = stored.get();
    view.AddObject(std::move(stored));
    PaintIntoWorkBuffer(view, *m_rubberBand.get());
    view.InvalidateObject(m_rubberBand.get());
    m_rubberBand.Drop();
    return 1;
}

void CToolRect::ForgetObject(const CDrawObj* obj)
{
    if (obj == m_stored)
        m_stored = nullptr;
}

void CToolRect::ForgetCanvas(const CViewBoard* view)
{
    if (m_rubberBand.View() == view)
        m_rubberBand.Drop();
    m_stored = nullptr;
    m_capturing = FALSE;
}

int CToolEraserRect::OnLButtonDown(CViewBoard& view, UINT flags, POINT point)
{
    view.SetViewCursor(kCursorEraserArea);
    stDRAW_DATA* settings = StartCapture(view, flags, point);
    if (!settings || !HasWorkBuffer(view))
        return 0;
    const POINT p = view.ClientToDoc(point);
    m_rubberBand.Drop();
    m_frame.Drop();
    stDRAW_DATA area = *settings;
    area.rect = {p.x, p.y, p.x, p.y};
    area.outline = FALSE;
    area.filled = TRUE;
    area.lineColor = 0;
    area.fillColor = kTransparentKey;
    area.width = 1;
    m_rubberBand.Show(view, std::make_unique<CDrawRect>(area));
    return 1;
}

void CToolEraserRect::ShowFrame(CViewBoard& view)
{
    // A dotted frame just inside the area, where the screen showed an inverted one.
    RECT r = m_rubberBand->GetBounds();
    stDRAW_DATA record(DesktopDrawPolicy());
    record.rect = {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    m_frame.Show(view, std::make_unique<CDrawFocusRect>(record));
}

int CToolEraserRect::OnMouseMove(CViewBoard& view, UINT flags, POINT point)
{
    view.SetViewCursor(kCursorEraserArea);
    if (!TrackCapture(view, flags, point))
        return 0;
    if (!(flags & kMouseLeftButton) || !m_rubberBand)
        return 1;
    view.InvalidateObject(m_rubberBand.get());
    MoveSecondCorner(*m_rubberBand.get(), view.ClientToDoc(point));
    ShowFrame(view);
    view.InvalidateObject(m_rubberBand.get());
    return 1;
}

int CToolEraserRect::OnLButtonUp(CViewBoard& view, UINT flags, POINT point)
{
    stDRAW_DATA* settings = EndCapture(view, flags, point);
    m_frame.Drop();
    if (!settings) {
        m_rubberBand.Drop();
        return 0;
    }
    if (m_rubberBand) {
        PaintIntoWorkBuffer(view, *m_rubberBand.get());
        view.InvalidateObject(m_rubberBand.get());
        auto stored = std::make_unique<CDrawRect>(*settings);
        stored->AssignOwner(nullptr, -1);
        stored->SetRect(m_rubberBand->GetRect());
        view.AddObject(std::move(stored));
        m_rubberBand.Drop();
    }
    return 1;
}

void CToolEraserRect::DrawData(CViewBoard& view, stDRAW_DATA* record)
{
    CToolObj::DrawData(view, record);
    if (!record || record->type != DRAW_CLEAR_PAGE)
        return;
    const QImage* base = view.GetPageBaseDC();
    if (!base)
        return;
    for (QImage* buffer : {view.GetPageWorkDC(), view.GetPageSavedDC()}) {
        if (buffer)
            *buffer = *base;
    }
    view.InvalidateAll();
    if (CObjectDrawing* drawing = view.PageDrawing())
        drawing->ClearPage();
}

void CToolEraserRect::ForgetCanvas(const CViewBoard* view)
{
    if (m_rubberBand.View() == view) {
        m_rubberBand.Drop();
        m_frame.Drop();
    }
    m_capturing = FALSE;
}

}  // namespace glasspane
