#include "glasspane/board/ObjectTools.h"

#include "glasspane/board/ViewBoard.h"
#include "glasspane/model/DeskDrawTypes.h"
#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/model/DrawHistoryRecords.h"
#include "slatehall/engine/model/DrawPictures.h"
#include "slatehall/engine/model/ObjectDrawing.h"
#include "slatehall/engine/tools/ToolCursors.h"

namespace glasspane {

namespace {

constexpr COLORREF kEraseFocusColour = 255;       // red
constexpr COLORREF kMoveFocusColour = 0xFF0000;   // blue
constexpr int kMoveMargin = 5;

CDrawObj* HitAt(CViewBoard& view, POINT client)
{
    CObjectDrawing* drawing = view.PageDrawing();
    if (!drawing)
        return nullptr;
    const POINT p = view.ClientToDoc(client);
    return drawing->HitTest(p.x, p.y);
}

RECT Union(const RECT& a, const RECT& b)
{
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

RECT Inflated(const RECT& r, int by) { return {r.left - by, r.top - by, r.right + by, r.bottom + by}; }

// The focus rectangle takes `r`, its bounds following.
void Reframe(CDrawObj& focus, const RECT& r)
{
    focus.SetRect(r);
    focus.NormalizeBounds(r.left, r.top, r.right, r.bottom);
}

// A history record of `type` acting on `target`, numbered as new objects are.
std::unique_ptr<CDrawObj> NewRecord(const stDRAW_DATA& base, int type, CDrawObj& target, const RECT& rect)
{
    stDRAW_DATA record = base;
    record.type = type;
    record.rect = rect;
    record.targetOwner = target.GetOwner();
    record.targetNumber = target.GetNumber();
    record.target = &target;
    std::unique_ptr<CDrawObj> obj;
    if (type == DRAW_ERASER_OBJECT)
        obj = std::make_unique<CDrawEraserObj>(record);
    else
        obj = std::make_unique<CDrawMoveObj>(record);
    obj->AssignOwner(nullptr, -1);
    return obj;
}

}  // namespace

CToolEraserObj::CToolEraserObj() : CToolObj(DRAW_ERASER_OBJECT) {}

int CToolEraserObj::OnLButtonDown(CViewBoard& view, UINT flags, POINT point)
{
    view.SetViewCursor(kCursorEraserObject);
    stDRAW_DATA* settings = StartCapture(view, flags, point);
    if (!settings || !HasWorkBuffer(view) || !view.PageDrawing())
        return 0;
    m_focus.Drop();
    stDRAW_DATA record(DesktopDrawPolicy());
    record.lineColor = kEraseFocusColour;
    if (CDrawObj* hit = HitAt(view, point))
        record.rect = hit->GetBounds();
    m_focus.Show(view, std::make_unique<CDrawFocusRect>(record));
    view.InvalidateObject(m_focus.get());
    return 1;
}

int CToolEraserObj::OnMouseMove(CViewBoard& view, UINT flags, POINT point)
{
    if (!TrackCapture(view, flags, point))
        return 0;
    if (!(flags & kMouseLeftButton) || !m_focus)
        return 1;
    const RECT old = m_focus->GetRect();
    if (CDrawObj* hit = HitAt(view, point)) {
        if (!(hit->GetBounds() == old)) {
            Reframe(*m_focus.get(), hit->GetBounds());
            view.InvalidateDocRect(Union(old, hit->GetBounds()));
        }
    } else {
        Reframe(*m_focus.get(), {0, 0, 0, 0});
        view.InvalidateDocRect(old);
    }
    return 1;
}

int CToolEraserObj::OnLButtonUp(CViewBoard& view, UINT flags, POINT point)
{
    stDRAW_DATA* settings = EndCapture(view, flags, point);
    if (!settings) {
        m_focus.Drop();
        return 0;
    }
    CDrawObj* hit = HitAt(view, point);
    if (!hit) {
        m_focus.Hide(0);
        return 1;
    }
    m_focus.Hide(0);
    std::unique_ptr<CDrawObj> erase = NewRecord(stDRAW_DATA(DesktopDrawPolicy()), DRAW_ERASER_OBJECT, *hit,
                                                hit->GetBounds());
    hit->SetErased(TRUE);
    view.RefreshPageBuffer(hit);
    view.AddObject(std::move(erase));
    return 1;
}

void CToolEraserObj::ForgetCanvas(const CViewBoard* view)
{
    if (m_focus.View() == view)
        m_focus.Drop();
    m_capturing = FALSE;
}

CToolMoveObj::CToolMoveObj() : CToolObj(DRAW_MOVE_OBJECT) {}

int CToolMoveObj::OnLButtonDown(CViewBoard& view, UINT flags, POINT point)
{
    stDRAW_DATA* settings = StartCapture(view, flags, point);
    if (!settings || !HasWorkBuffer(view) || !view.PageDrawing())
        return 0;
    m_focus.Drop();
    m_target = HitAt(view, point);
    if (!m_target)
        return 1;
    view.SetViewCursor(kCursorMove);
    m_dragged = m_target->GetBounds();
    m_point = view.ClientToDoc(point);
    stDRAW_DATA record(DesktopDrawPolicy());
    record.lineColor = kMoveFocusColour;
    record.rect = m_dragged;
    record.targetOwner = m_target->GetOwner();
    record.targetNumber = m_target->GetNumber();
    record.target = m_target;
    m_focus.Show(view, std::make_unique<CDrawFocusRect>(record));
    view.InvalidateObject(m_focus.get());
    return 1;
}

int CToolMoveObj::OnMouseMove(CViewBoard& view, UINT flags, POINT point)
{
    if (!TrackCapture(view, flags, point))
        return 0;
    if (!(flags & kMouseLeftButton) || !m_focus)
        return 1;
    view.SetViewCursor(kCursorMove);
    const POINT p = view.ClientToDoc(point);
    const int dx = p.x - m_point.x;
    const int dy = p.y - m_point.y;
    m_dragged = {m_dragged.left + dx, m_dragged.top + dy, m_dragged.right + dx, m_dragged.bottom + dy};
    m_point = p;
    const RECT old = m_focus->GetRect();
    Reframe(*m_focus.get(), m_dragged);
    view.InvalidateDocRect(Inflated(Union(old, m_dragged), kMoveMargin));
    return 1;
}

int CToolMoveObj::OnLButtonUp(CViewBoard& view, UINT flags, POINT point)
{
    stDRAW_DATA* settings = EndCapture(view, flags, point);
    view.SetViewCursor(kCursorArrow);
    if (!settings || !m_focus) {
        m_focus.Drop();
        return settings ? 1 : 0;
    }
    // The object picked at the press: numbers repeat among objects made within one
    // millisecond, so the pick is kept rather than looked up by its owner and number.
    CDrawObj* target = m_target;
    const RECT& bounds = target ? target->GetBounds() : m_dragged;
    const int dx = m_dragged.left - bounds.left;
    const int dy = m_dragged.top - bounds.top;
    if (target && (dx != 0 || dy != 0)) {
        target->Offset(dx, dy);
        stDRAW_DATA record = *settings;
        record.dx = dx;
        record.dy = dy;
        std::unique_ptr<CDrawObj> move = NewRecord(record, DRAW_MOVE_OBJECT, *target, target->GetRect());
        m_focus.Drop();
        view.AddObject(std::move(move));
        view.RefreshPageBuffer(nullptr);
    }
    m_focus.Hide(kMoveMargin);
    m_target = nullptr;
    return 1;
}

void CToolMoveObj::ForgetObject(const CDrawObj* obj)
{
    if (obj == m_target) {
        m_target = nullptr;
        m_focus.Drop();
    }
}

void CToolMoveObj::ForgetCanvas(const CViewBoard* view)
{
    if (m_focus.View() == view)
        m_focus.Drop();
    m_target = nullptr;
    m_capturing = FALSE;
}

CToolPointer::CToolPointer() : CToolObj(DRAW_POINTER) {}

int CToolPointer::OnLButtonDown(CViewBoard& view, UINT flags, POINT point)
{
    view.SetViewCursor(kCursorPointer);
    return StartCapture(view, flags, point) ? 1 : 0;
}

int CToolPointer::OnMouseMove(CViewBoard& view, UINT flags, POINT point)
{
    view.SetViewCursor(m_capturing ? kCursorPointer : kCursorArrow);
    return TrackCapture(view, flags, point) ? 1 : 0;
}

int CToolPointer::OnLButtonUp(CViewBoard& view, UINT flags, POINT point)
{
    view.SetViewCursor(kCursorArrow);
    return EndCapture(view, flags, point) ? 1 : 0;
}

CToolMark::CToolMark() : CToolObj(DRAW_MARK) {}

int CToolMark::OnLButtonDown(CViewBoard& view, UINT flags, POINT point)
{
    view.SetViewCursor(kCursorMark);
    return StartCapture(view, flags, point) ? 1 : 0;
}

int CToolMark::OnMouseMove(CViewBoard& view, UINT flags, POINT point)
{
    view.SetViewCursor(kCursorMark);
    return TrackCapture(view, flags, point) ? 1 : 0;
}

int CToolMark::OnLButtonUp(CViewBoard& view, UINT flags, POINT point)
{
    if (!EndCapture(view, flags, point) || !HasWorkBuffer(view))
        return 0;
    const POINT p = view.ClientToDoc(point);
    stDRAW_DATA record(DesktopDrawPolicy());
    record.type = DRAW_MARK;
    record.rect = {p.x, p.y, p.x, p.y};
    record.imagePath = kPicture;
    CDrawMark temporary(record);
    PaintIntoWorkBuffer(view, temporary);
    view.InvalidateObject(&temporary);
    auto stored = std::make_unique<CDrawMark>(record);
    stored->AssignOwner(nullptr, -1);
    view.AddObject(std::move(stored));
    return 1;
}

}  // namespace glasspane
