#include "slatehall/engine/tools/ObjectTools.h"

#include <algorithm>

#include "platform/Rect.h"
#include "slatehall/engine/canvas/ViewBoard.h"
#include "slatehall/engine/canvas/WndPointer.h"
#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/model/DrawHistoryRecords.h"
#include "slatehall/engine/model/DrawTypes.h"
#include "slatehall/engine/model/ObjectDrawing.h"
#include "slatehall/engine/tools/OutgoingPackets.h"
#include "slatehall/engine/tools/ToolCursors.h"

namespace {

constexpr COLORREF kEraseFocusColor = 255;      // red
constexpr COLORREF kMoveFocusColor = 0xFF0000;  // blue
constexpr int kMargin = 5;

RECT Grow(const RECT& r, int by) { return {r.left - by, r.top - by, r.right + by, r.bottom + by}; }
RECT Union(const RECT& a, const RECT& b)
{
    const RECT x = NormalizeRect(a);
    const RECT y = NormalizeRect(b);
    if (x.left == x.right && x.top == x.bottom)
        return y;
    if (y.left == y.right && y.top == y.bottom)
        return x;
    return {std::min(x.left, y.left), std::min(x.top, y.top), std::max(x.right, y.right), std::max(x.bottom, y.bottom)};
}
bool Inside(const RECT& r, POINT p)
{
    const RECT n = NormalizeRect(r);
    return p.x >= n.left && p.x < n.right && p.y >= n.top && p.y < n.bottom;
}
bool IsEmptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

std::unique_ptr<CDrawFocusRect> FocusOn(const RECT& rect, COLORREF color, CDrawObj* target)
{
    stDRAW_DATA data;
    data.type = DRAW_NONE;
    data.lineColor = color;
    data.rect = rect;
    if (target) {
        data.targetOwner = target->GetOwner();
        data.targetNumber = target->GetNumber();
        data.target = target;
    }
    return std::make_unique<CDrawFocusRect>(data);
}

void Forget(CDrawFocusRect* focus, const CDrawObj* obj)
{
    if (focus)
        focus->ForgetTargets({obj});
}

}  // namespace

// ---- CToolEraserObj ----------------------------------------------------------------

CToolEraserObj::~CToolEraserObj() = default;

void CToolEraserObj::RemoveFocus()
{
    if (m_focus && m_focusView)
        m_focusView->RemoveLiveObject(m_focus.get());
    m_focus.reset();
}

void CToolEraserObj::ForgetObject(const CDrawObj* obj) { Forget(m_focus.get(), obj); }

int CToolEraserObj::OnLButtonDown(CViewBoard& view, UINT, POINT point)
{
    SetCursor(view, kCursorEraserObject);
    CaptureMouse(view);
    m_capturing = TRUE;
    MarkModified(view);
    if (!view.GetDrawData() || !HasPageLayer(view))
        return 0;
    RemoveFocus();
    const POINT p = view.ClientToDoc(point);
    CObjectDrawing* drawing = view.Page().Drawing();
    CDrawObj* hit = drawing ? drawing->ObjectAtPoint(p.x, p.y) : nullptr;
    m_focus = FocusOn(hit ? hit->GetBounds() : RECT{0, 0, 0, 0}, kEraseFocusColor, nullptr);
    m_focusView = &view;
    view.AddLiveObject(m_focus.get());
    view.InvalidateDocRect(Grow(m_focus->GetRect(), kMargin));
    return 1;
}

int CToolEraserObj::OnMouseMove(CViewBoard& view, UINT flags, POINT point)
{
    SetCursor(view, kCursorEraserObject);
    if (!m_capturing)
        return 0;
    MarkModified(view);
    if (!view.GetDrawData())
        return 0;
    if (!(flags & MK_LBUTTON_FLAG))
        return 1;
    CObjectDrawing* drawing = view.Page().Drawing();
    if (!drawing)
        return 0;
    if (!m_focus)
        return 1;
    const POINT p = view.ClientToDoc(point);
    CDrawObj* hit = drawing->ObjectAtPoint(p.x, p.y);
    const RECT old = m_focus->GetRect();
    if (hit && hit->GetBounds() == old)
        return 1;
    const RECT now = hit ? hit->GetBounds() : RECT{0, 0, 0, 0};
    m_focus->SetRect(now);
    view.InvalidateDocRect(Grow(Union(old, now), kMargin));
    return 1;
}

int CToolEraserObj::OnLButtonUp(CViewBoard& view, UINT, POINT point)
{
    ReleaseMouse(view);
    if (!m_capturing)
        return 0;
    m_capturing = FALSE;
    MarkModified(view);
    stDRAW_DATA* data = view.GetDrawData();
    if (!data)
        return 0;
    const POINT p = view.ClientToDoc(point);
    CObjectDrawing* drawing = view.Page().Drawing();
    // The object under the pointer at release is the one erased.
    CDrawObj* target = drawing ? drawing->ObjectAtPoint(p.x, p.y) : nullptr;
    if (target) {
        if (m_focus)
            view.InvalidateDocRect(Grow(m_focus->GetRect(), kMargin));
        RemoveFocus();
        stDRAW_DATA record;
        SetDrawType(&record, DRAW_ERASER_OBJECT);
        record.targetOwner = target->GetOwner();
        record.targetNumber = target->GetNumber();
        record.rect = target->GetRect();
        record.target = target;
        auto* eraser = new CDrawEraserObj(record);
        eraser->AssignOwner(nullptr, -1);
        target->SetErased(TRUE);
        boardpkt::SendObjTouchPacket(target->GetOwner(), eraser->GetOwner(), DRAW_ERASER_OBJECT, eraser->GetNumber(), 3,
                                     target->GetNumber(), 0, 0);
        view.RebuildPageLayer(target);
        view.AddObject(eraser);
    } else if (m_focus) {
        view.InvalidateDocRect(Grow(m_focus->GetRect(), kMargin));
        RemoveFocus();
    }
    return 1;
}

void CToolEraserObj::DrawData(CViewBoard& view, stDRAW_DATA* record)
{
    MarkModified(view);
    CObjectDrawing* drawing = view.Page().Drawing();
    if (!drawing)
        return;
    CDrawObj* target = drawing->FindObject(record->targetOwner.c_str(), record->targetNumber);
    if (!target)
        return;
    record->rect = target->GetRect();
    record->target = target;
    auto* eraser = new CDrawEraserObj(*record);
    eraser->AssignOwner(record->owner.c_str(), record->number);
    target->SetErased(TRUE);
    view.RebuildPageLayer(target);
    view.AddObject(eraser);
}

// ---- CToolMoveObj ------------------------------------------------------------------

CToolMoveObj::~CToolMoveObj() = default;

void CToolMoveObj::RemoveFocus()
{
    if (m_focus && m_focusView)
        m_focusView->RemoveLiveObject(m_focus.get());
    m_focus.reset();
}

void CToolMoveObj::ForgetObject(const CDrawObj* obj) { Forget(m_focus.get(), obj); }

int CToolMoveObj::OnLButtonDown(CViewBoard& view, UINT, POINT point)
{
    CaptureMouse(view);
    m_capturing = TRUE;
    MarkModified(view);
    CObjectDrawing* drawing = view.Page().Drawing();
    if (!view.GetDrawData() || !HasPageLayer(view) || !drawing)
        return 0;
    RemoveFocus();
    const POINT p = view.ClientToDoc(point);
    CDrawObj* hit = drawing->ObjectAtPoint(p.x, p.y);
    if (!hit)
        return 1;
    SetCursor(view, kCursorMove);
    m_ghost = hit->GetBounds();
    m_last = p;
    m_focus = FocusOn(hit->GetBounds(), kMoveFocusColor, hit);
    m_focusView = &view;
    view.AddLiveObject(m_focus.get());
    view.InvalidateDocRect(Grow(m_ghost, kMargin));
    return 1;
}

int CToolMoveObj::OnMouseMove(CViewBoard& view, UINT flags, POINT point)
{
    if (!m_capturing)
        return 0;
    MarkModified(view);
    if (!view.GetDrawData() || !view.Page().Drawing())
        return 0;
    if (!(flags & MK_LBUTTON_FLAG))
        return 1;
    if (!m_focus)
        return 0;
    SetCursor(view, kCursorMove);
    const POINT p = view.ClientToDoc(point);
    m_ghost = {m_ghost.left + p.x - m_last.x, m_ghost.top + p.y - m_last.y, m_ghost.right + p.x - m_last.x,
               m_ghost.bottom + p.y - m_last.y};
    m_last = p;
    const RECT old = m_focus->GetRect();
    m_focus->SetRect(m_ghost);
    view.InvalidateDocRect(Union(Grow(old, kMargin), Grow(m_ghost, kMargin)));
    return 1;
}

int CToolMoveObj::OnLButtonUp(CViewBoard& view, UINT, POINT)
{
    SetCursor(view, kCursorArrow);
    ReleaseMouse(view);
    if (!m_capturing)
        return 0;
    m_capturing = FALSE;
    MarkModified(view);
    stDRAW_DATA* data = view.GetDrawData();
    if (!data || !m_focus)
        return 0;
    CObjectDrawing* drawing = view.Page().Drawing();
    // Found again by identity: the object may have gone while it was dragged.
    CDrawObj* target =
        drawing ? drawing->FindObject(m_focus->GetTargetOwner().c_str(), m_focus->GetTargetNumber()) : nullptr;
    if (target) {
        const int dx = m_ghost.left - target->GetBounds().left;
        const int dy = m_ghost.top - target->GetBounds().top;
        if (dx != 0 || dy != 0) {
            target->Offset(dx, dy);
            stDRAW_DATA copy = *data;
            copy.type = DRAW_MOVE_OBJECT;
            copy.rect = target->GetRect();
            copy.targetOwner = target->GetOwner();
            copy.targetNumber = target->GetNumber();
            copy.dx = dx;
            copy.dy = dy;
            copy.target = target;
            auto* move = new CDrawMoveObj(copy);
            move->AssignOwner(nullptr, -1);
            RemoveFocus();
            boardpkt::SendObjTouchPacket(target->GetOwner(), move->GetOwner(), DRAW_MOVE_OBJECT, move->GetNumber(), 4,
                                         target->GetNumber(), dx, dy);
            view.AddObject(move);
            view.RebuildPageLayer(nullptr);
        }
    }
    if (m_focus) {
        const RECT r = Grow(m_focus->GetRect(), kMargin);
        RemoveFocus();
        view.InvalidateDocRect(r);
    }
    return 1;
}

void CToolMoveObj::DrawData(CViewBoard& view, stDRAW_DATA* record)
{
    MarkModified(view);
    CObjectDrawing* drawing = view.Page().Drawing();
    if (!drawing)
        return;
    CDrawObj* target = drawing->FindObject(record->targetOwner.c_str(), record->targetNumber);
    if (!target)
        return;
    record->rect = target->GetRect();
    record->target = target;
    auto* move = new CDrawMoveObj(*record);
    move->AssignOwner(record->owner.c_str(), record->number);
    target->Offset(record->dx, record->dy);
    view.AddObject(move);
    view.RebuildPageLayer(nullptr);
}

// ---- CToolMoveObjGroup -------------------------------------------------------------

CToolMoveObjGroup::~CToolMoveObjGroup() = default;

void CToolMoveObjGroup::ForgetObject(const CDrawObj* obj)
{
    for (auto& focus : m_selection)
        Forget(focus.get(), obj);
}

std::vector<CDrawObj*> CToolMoveObjGroup::SelectedTargets() const
{
    std::vector<CDrawObj*> out;
    for (const auto& focus : m_selection)
        out.push_back(focus->GetTarget());
    return out;
}

void CToolMoveObjGroup::ClearSelection()
{
    RECT all{0, 0, 0, 0};
    for (auto& focus : m_selection) {
        all = Union(all, Grow(focus->GetRect(), kMargin));
        if (m_selectionView)
            m_selectionView->RemoveLiveObject(focus.get());
    }
    if (m_selectionView && !m_selection.empty())
        m_selectionView->InvalidateDocRect(all);
    m_selection.clear();
    m_selectionActive = FALSE;
}

void CToolMoveObjGroup::ShowMarquee(CViewBoard& view, const RECT& rect)
{
    if (!m_band || m_bandView != &view) {
        HideMarquee();
        m_band = FocusOn(rect, 0, nullptr);
        m_bandView = &view;
        view.AddLiveObject(m_band.get());
    }
    const RECT old = m_band->GetRect();
    m_band->SetRect(rect);
    view.InvalidateDocRect(Grow(Union(old, rect), 2));
}

void CToolMoveObjGroup::HideMarquee()
{
    if (m_band && m_bandView) {
        m_bandView->InvalidateDocRect(Grow(m_band->GetRect(), 2));
        m_bandView->RemoveLiveObject(m_band.get());
    }
    m_band.reset();
}

int CToolMoveObjGroup::OnLButtonDown(CViewBoard& view, UINT, POINT point)
{
    CaptureMouse(view);
    m_capturing = TRUE;
    MarkModified(view);
    if (!view.GetDrawData() || !HasPageLayer(view) || !view.Page().Drawing())
        return 0;
    const POINT p = view.ClientToDoc(point);
    const bool onSelection =
        m_selectionActive && m_selectionView == &view &&
        std::any_of(m_selection.begin(), m_selection.end(), [&](const auto& f) { return Inside(f->GetRect(), p); });
    if (onSelection) {
        SetCursor(view, kCursorMove);
    } else {
        SetCursor(view, kCursorArrow);
        ClearSelection();
    }
    m_down = p;
    m_last = p;
    m_marquee = {0, 0, 0, 0};
    return 1;
}

int CToolMoveObjGroup::OnMouseMove(CViewBoard& view, UINT flags, POINT point)
{
    if (!m_capturing)
        return 0;
    MarkModified(view);
    if (!view.GetDrawData() || !view.Page().Drawing())
        return 0;
    if (!(flags & MK_LBUTTON_FLAG))
        return 1;
    const POINT p = view.ClientToDoc(point);
    if (!m_selectionActive) {
        m_marquee = NormalizeRect(RECT{m_down.x, m_down.y, p.x, p.y});
        ShowMarquee(view, m_marquee);
        return 1;
    }
    SetCursor(view, kCursorMove);
    const int dx = p.x - m_last.x;
    const int dy = p.y - m_last.y;
    m_last = p;
    RECT all{0, 0, 0, 0};
    for (auto& focus : m_selection) {
        const RECT old = focus->GetRect();
        const RECT now{old.left + dx, old.top + dy, old.right + dx, old.bottom + dy};
        focus->SetRect(now);
        all = Union(all, Union(Grow(old, kMargin), Grow(now, kMargin)));
    }
    view.InvalidateDocRect(all);
    return 1;
}

int CToolMoveObjGroup::OnLButtonUp(CViewBoard& view, UINT, POINT)
{
    SetCursor(view, kCursorArrow);
    ReleaseMouse(view);
    if (!m_capturing)
        return 0;
    m_capturing = FALSE;
    MarkModified(view);
    stDRAW_DATA* data = view.GetDrawData();
    if (!data)
        return 0;
    if (m_selectionActive) {
        stDRAW_DATA base = *data;
        base.type = DRAW_MOVE_GROUP;
        auto* group = new CDrawMoveObjGroup(base);
        group->AssignOwner(nullptr, -1);
        std::vector<int> moved;
        std::wstring lastOwner;
        int lastDx = 0;
        int lastDy = 0;
        for (auto& focus : m_selection) {
            // A selected object the page deleted meanwhile has no target any more.
            CDrawObj* target = focus->GetTarget();
            if (!target)
                continue;
            const int dx = focus->GetRect().left - target->GetBounds().left;
            const int dy = focus->GetRect().top - target->GetBounds().top;
            if (dx == 0 && dy == 0)
                continue;
            target->Offset(dx, dy);
            stDRAW_DATA one = *data;
            one.type = DRAW_MOVE_OBJECT;
            one.rect = target->GetRect();
            one.targetOwner = target->GetOwner();
            one.targetNumber = target->GetNumber();
            one.target = target;
            one.dx = dx;
            one.dy = dy;
            group->AddMove(std::make_unique<CDrawMoveObj>(one));
            moved.push_back(target->GetNumber());
            lastOwner = target->GetOwner();
            lastDx = dx;
            lastDy = dy;
            if (static_cast<int>(moved.size()) >= kMaxObjects)
                break;
        }
        if (!moved.empty())
            boardpkt::SendObjTouchGroupPacket(lastOwner, moved, group->GetOwner(), group->GetNumber(),
                                              static_cast<int>(moved.size()), lastDx, lastDy);
        view.AddObject(group);
        view.RebuildPageLayer(nullptr);
        ClearSelection();
        return 1;
    }
    if (IsEmptyRect(m_marquee)) {
        HideMarquee();
        return 0;
    }
    HideMarquee();
    CObjectDrawing* drawing = view.Page().Drawing();
    if (!drawing)
        return 1;
    std::vector<CDrawObj*> inside;
    drawing->CollectObjectsInRect(inside, m_marquee);  // newest first
    for (CDrawObj* obj : inside) {
        if (static_cast<int>(m_selection.size()) >= kMaxObjects)
            break;
        auto focus = FocusOn(obj->GetBounds(), kMoveFocusColor, obj);
        view.AddLiveObject(focus.get());
        view.InvalidateDocRect(Grow(focus->GetRect(), kMargin));
        m_selection.push_back(std::move(focus));
        m_selectionView = &view;
        m_selectionActive = TRUE;
    }
    return 1;
}

void CToolMoveObjGroup::DrawData(CViewBoard& view, stDRAW_DATA* record)
{
    MarkModified(view);
    // The numbers stay the sender's (the packet receiver keeps them for the call).
    const int* numbers = static_cast<const int*>(record->target);
    record->target = nullptr;
    CObjectDrawing* drawing = view.Page().Drawing();
    if (!drawing)
        return;
    auto* group = new CDrawMoveObjGroup(*record);
    group->AssignOwner(record->owner.c_str(), record->number);
    const int count = std::clamp(record->pointCount, 0, kMaxObjects);
    for (int i = 0; numbers && i < count; ++i) {
        CDrawObj* obj = drawing->FindObject(record->targetOwner.c_str(), numbers[i]);
        if (!obj)
            continue;
        stDRAW_DATA one = *record;
        one.type = DRAW_MOVE_OBJECT;
        one.rect = obj->GetRect();
        one.targetNumber = obj->GetNumber();
        one.target = obj;
        group->AddMove(std::make_unique<CDrawMoveObj>(one));
        obj->Offset(record->dx, record->dy);
    }
    view.AddObject(group);
    view.RebuildPageLayer(nullptr);
}

// ---- CToolPointer ------------------------------------------------------------------

int CToolPointer::OnLButtonDown(CViewBoard& view, UINT, POINT)
{
    SetCursor(view, kCursorPointer);
    CaptureMouse(view);
    m_capturing = TRUE;
    MarkModified(view);
    return view.GetDrawData() ? 1 : 0;
}

int CToolPointer::OnMouseMove(CViewBoard& view, UINT, POINT)
{
    SetCursor(view, m_capturing ? kCursorPointer : kCursorArrow);
    if (!m_capturing)
        return 0;
    MarkModified(view);
    return view.GetDrawData() ? 1 : 0;
}

int CToolPointer::OnLButtonUp(CViewBoard& view, UINT, POINT)
{
    ReleaseMouse(view);
    if (!m_capturing)
        return 0;
    m_capturing = FALSE;
    MarkModified(view);
    if (!view.GetDrawData())
        return 0;
    SetCursor(view, kCursorArrow);
    return 1;
}

void CToolPointer::DrawData(CViewBoard& view, stDRAW_DATA* record)
{
    MarkModified(view);
    CWndPointer* pointer = view.EnsurePointerWindow();
    pointer->raise();
    const POINT p{record->rect.left - 6, record->rect.top - 6};
    if (!view.Page().PageRect().contains(p.x, p.y)) {
        pointer->hide();
        return;
    }
    const POINT client = view.DocToClient(p);
    pointer->move(client.x, client.y);
    pointer->show();
    pointer->update();
}
