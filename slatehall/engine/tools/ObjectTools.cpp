#include "slatehall/engine/tools/ObjectTools.h"

#include <algorithm>

#include "platform/Rect.h"
#include "slatehall/engine/canvas/ViewBoard.h"
#include "slatehall/engine/canvas/WndPointer.h"
#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/model/DrawHistoryRecords.h"
#include "slatehall/engine/model/DrawTypes.h"
#include "slatehall/engine/model/ObjectDrawing.h"
#include "slatehall/engine/packets/BoardPackets.h"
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

// Repaints `rect` with the focus outline's margin around it.
void InvalidateAround(CViewBoard& view, const RECT& rect) { view.InvalidateDocRect(Grow(rect, kMargin)); }

// `base` as a record of `type` aimed at `target`: its rectangle, identity and pointer,
// with the offset of a move.
stDRAW_DATA TargetRecord(stDRAW_DATA base, int type, CDrawObj* target, int dx, int dy)
{
    base.type = type;
    base.rect = target->GetRect();
    base.targetOwner = target->GetOwner();
    base.targetNumber = target->GetNumber();
    base.target = target;
    base.dx = dx;
    base.dy = dy;
    return base;
}

// The object a received record names by owner and number, with the record's rectangle
// and target set to it; null when the page has no such object.
CDrawObj* AimAtTarget(CViewBoard& view, stDRAW_DATA& record)
{
    CObjectDrawing* drawing = view.Page().Drawing();
    CDrawObj* target = drawing ? drawing->FindObject(record.targetOwner.c_str(), record.targetNumber) : nullptr;
    if (target) {
        record.rect = target->GetRect();
        record.target = target;
    }
    return target;
}

}  // namespace

// ---- CToolEraserObj ----------------------------------------------------------------

CToolEraserObj::~CToolEraserObj() = default;

void CToolEraserObj::ForgetObject(const CDrawObj* obj) { Forget(m_focus.get(), obj); }

int CToolEraserObj::OnLButtonDown(CViewBoard& view, UINT flags, POINT point)
{
    SetCursor(view, kCursorEraserObject);
    if (!StartCapture(view, flags, point) || !HasPageLayer(view))
        return 0;
    const POINT p = view.ClientToDoc(point);
    CObjectDrawing* drawing = view.Page().Drawing();
    CDrawObj* hit = drawing ? drawing->ObjectAtPoint(p.x, p.y) : nullptr;
    m_focus.Show(view, FocusOn(hit ? hit->GetBounds() : RECT{0, 0, 0, 0}, kEraseFocusColor, nullptr));
    InvalidateAround(view, m_focus->GetRect());
    return 1;
}

int CToolEraserObj::OnMouseMove(CViewBoard& view, UINT flags, POINT point)
{
    SetCursor(view, kCursorEraserObject);
    if (!TrackCapture(view, flags, point))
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
    InvalidateAround(view, Union(old, now));
    return 1;
}

int CToolEraserObj::OnLButtonUp(CViewBoard& view, UINT flags, POINT point)
{
    if (!EndCapture(view, flags, point))
        return 0;
    const POINT p = view.ClientToDoc(point);
    CObjectDrawing* drawing = view.Page().Drawing();
    // The object under the pointer at release is the one erased.
    CDrawObj* target = drawing ? drawing->ObjectAtPoint(p.x, p.y) : nullptr;
    m_focus.Hide(kMargin);
    if (target) {
        stDRAW_DATA base;
        SetDrawType(&base, DRAW_ERASER_OBJECT);
        auto* eraser = new CDrawEraserObj(TargetRecord(base, DRAW_ERASER_OBJECT, target, 0, 0));
        eraser->AssignOwner(nullptr, -1);
        target->SetErased(TRUE);
        PostObjTouchPacket(target->GetOwner(), eraser->GetOwner(), DRAW_ERASER_OBJECT, eraser->GetNumber(),
                           boardpkt::kTouchErase, target->GetNumber(), 0, 0);
        view.RebuildPageLayer(target);
        view.AddObject(eraser);
    }
    return 1;
}

void CToolEraserObj::DrawData(CViewBoard& view, stDRAW_DATA* record)
{
    MarkModified(view);
    CDrawObj* target = AimAtTarget(view, *record);
    if (!target)
        return;
    auto* eraser = new CDrawEraserObj(*record);
    eraser->AssignOwner(record->owner.c_str(), record->number);
    target->SetErased(TRUE);
    view.RebuildPageLayer(target);
    view.AddObject(eraser);
}

// ---- CToolMoveObj ------------------------------------------------------------------

CToolMoveObj::~CToolMoveObj() = default;

void CToolMoveObj::ForgetObject(const CDrawObj* obj) { Forget(m_focus.get(), obj); }

int CToolMoveObj::OnLButtonDown(CViewBoard& view, UINT flags, POINT point)
{
    CObjectDrawing* drawing = view.Page().Drawing();
    if (!StartCapture(view, flags, point) || !HasPageLayer(view) || !drawing)
        return 0;
    m_focus.Drop();
    const POINT p = view.ClientToDoc(point);
    CDrawObj* hit = drawing->ObjectAtPoint(p.x, p.y);
    if (!hit)
        return 1;
    SetCursor(view, kCursorMove);
    m_ghost = hit->GetBounds();
    m_last = p;
    m_focus.Show(view, FocusOn(hit->GetBounds(), kMoveFocusColor, hit));
    InvalidateAround(view, m_ghost);
    return 1;
}

int CToolMoveObj::OnMouseMove(CViewBoard& view, UINT flags, POINT point)
{
    if (!TrackCapture(view, flags, point) || !view.Page().Drawing())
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
    InvalidateAround(view, Union(old, m_ghost));
    return 1;
}

int CToolMoveObj::OnLButtonUp(CViewBoard& view, UINT flags, POINT point)
{
    SetCursor(view, kCursorArrow);
    stDRAW_DATA* data = EndCapture(view, flags, point);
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
            auto* move = new CDrawMoveObj(TargetRecord(*data, DRAW_MOVE_OBJECT, target, dx, dy));
            move->AssignOwner(nullptr, -1);
            m_focus.Drop();
            PostObjTouchPacket(target->GetOwner(), move->GetOwner(), DRAW_MOVE_OBJECT, move->GetNumber(),
                               boardpkt::kTouchMove, target->GetNumber(), dx, dy);
            view.AddObject(move);
            view.RebuildPageLayer(nullptr);
        }
    }
    m_focus.Hide(kMargin);
    return 1;
}

void CToolMoveObj::DrawData(CViewBoard& view, stDRAW_DATA* record)
{
    MarkModified(view);
    CDrawObj* target = AimAtTarget(view, *record);
    if (!target)
        return;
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
    if (!m_band || m_band.View() != &view) {
        HideMarquee();
        m_band.Show(view, FocusOn(rect, 0, nullptr));
    }
    const RECT old = m_band->GetRect();
    m_band->SetRect(rect);
    view.InvalidateDocRect(Grow(Union(old, rect), 2));
}

void CToolMoveObjGroup::HideMarquee() { m_band.Hide(2); }

int CToolMoveObjGroup::OnLButtonDown(CViewBoard& view, UINT flags, POINT point)
{
    if (!StartCapture(view, flags, point) || !HasPageLayer(view) || !view.Page().Drawing())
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
    if (!TrackCapture(view, flags, point) || !view.Page().Drawing())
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
        all = Union(all, Union(old, now));
    }
    InvalidateAround(view, all);
    return 1;
}

int CToolMoveObjGroup::OnLButtonUp(CViewBoard& view, UINT flags, POINT point)
{
    SetCursor(view, kCursorArrow);
    stDRAW_DATA* data = EndCapture(view, flags, point);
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
            group->AddMove(std::make_unique<CDrawMoveObj>(TargetRecord(*data, DRAW_MOVE_OBJECT, target, dx, dy)));
            moved.push_back(target->GetNumber());
            lastOwner = target->GetOwner();
            lastDx = dx;
            lastDy = dy;
            if (static_cast<int>(moved.size()) >= kMaxObjects)
                break;
        }
        if (!moved.empty())
            PostObjTouchGroupPacket(lastOwner, moved, group->GetOwner(), group->GetNumber(),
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
        InvalidateAround(view, focus->GetRect());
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
        group->AddMove(std::make_unique<CDrawMoveObj>(TargetRecord(*record, DRAW_MOVE_OBJECT, obj, record->dx, record->dy)));
        obj->Offset(record->dx, record->dy);
    }
    view.AddObject(group);
    view.RebuildPageLayer(nullptr);
}

// ---- CToolPointer ------------------------------------------------------------------

int CToolPointer::OnLButtonDown(CViewBoard& view, UINT flags, POINT point)
{
    SetCursor(view, kCursorPointer);
    return StartCapture(view, flags, point) ? 1 : 0;
}

int CToolPointer::OnMouseMove(CViewBoard& view, UINT flags, POINT point)
{
    SetCursor(view, m_capturing ? kCursorPointer : kCursorArrow);
    return TrackCapture(view, flags, point) ? 1 : 0;
}

int CToolPointer::OnLButtonUp(CViewBoard& view, UINT flags, POINT point)
{
    if (!EndCapture(view, flags, point))
        return 0;
    SetCursor(view, kCursorArrow);
    return 1;
}

void CToolPointer::ShowRemotePointer(CViewBoard& view, POINT position)
{
    MarkModified(view);
    CWndPointer* pointer = view.EnsurePointerWindow();
    pointer->raise();
    const POINT p{position.x - 6, position.y - 6};
    if (!view.Page().PageRect().contains(p.x, p.y)) {
        pointer->hide();
        return;
    }
    const POINT client = view.DocToClient(p);
    pointer->move(client.x, client.y);
    pointer->show();
    pointer->update();
}
