#include "slatehall/engine/model/ObjectDrawing.h"

#include <algorithm>
#include <unordered_set>

#include "slatehall/engine/model/DrawObj.h"
#include "slatehall/engine/model/DrawPoly.h"
#include "slatehall/engine/model/DrawTypes.h"

namespace {

DocUndoStatusFn g_undoStatusCallback = nullptr;
std::function<void(const CDrawObj*)> g_objectDeletedHook;

bool IsEraseOrMoveRecord(const CDrawObj& obj)
{
    return obj.GetKind() == DRAW_ERASER_OBJECT || obj.GetKind() == DRAW_MOVE_OBJECT;
}

// Links the neighbours of `obj` to each other.
void Unlink(CDrawObj& obj)
{
    if (CDrawObj* prev = obj.GetPrevious())
        prev->SetNext(obj.GetNext());
    if (CDrawObj* next = obj.GetNext())
        next->SetPrevious(obj.GetPrevious());
}

}  // namespace

void SetUndoStatusCallback(DocUndoStatusFn callback) { g_undoStatusCallback = callback; }

void SetObjectDeletedHook(std::function<void(const CDrawObj*)> hook) { g_objectDeletedHook = std::move(hook); }

CObjectDrawing::CObjectDrawing(const wchar_t* boardId, const wchar_t* pageKey, const DrawModelPolicy& policy)
    : m_boardId(boardId ? boardId : L""), m_pageKey(pageKey ? pageKey : L""), m_policy(&policy)
{
    m_objects.reserve(10);
}

bool CObjectDrawing::IsCandidate(const CDrawObj& obj) const
{
    return m_policy->isSelectableKind(obj.GetKind()) && obj.IsVisible() && !obj.IsErased();
}

CObjectDrawing::~CObjectDrawing()
{
    m_cursor = nullptr;
    m_last = nullptr;
    Removed all;
    all.swap(m_objects);
    Destroy(std::move(all));
}

template <typename Pred>
CObjectDrawing::Removed CObjectDrawing::TakeObjects(Pred pred)
{
    Removed removed;
    auto keep = std::stable_partition(m_objects.begin(), m_objects.end(),
                                      [&](const std::unique_ptr<CDrawObj>& obj) { return !pred(*obj); });
    std::move(keep, m_objects.end(), std::back_inserter(removed));
    m_objects.erase(keep, m_objects.end());
    return removed;
}

void CObjectDrawing::Destroy(Removed removed)
{
    LetGo(removed);
    removed.clear();
}

void CObjectDrawing::LetGo(const Removed& removed)
{
    if (removed.empty())
        return;
    std::unordered_set<const CDrawObj*> gone;
    gone.reserve(removed.size());
    for (const auto& obj : removed)
        gone.insert(obj.get());
    // Mostly one object goes (the oldest, past the history cap): a comparison then
    // stands for the lookup, once for every object that stays.
    const CDrawObj* const single = removed.size() == 1 ? removed.front().get() : nullptr;
    auto isGone = [&](const CDrawObj* p) { return single ? p == single : gone.contains(p); };
    // A deleted object's survivors link past it to the nearest surviving neighbour.
    auto survivingPrevious = [&](CDrawObj* p) {
        while (p && isGone(p))
            p = p->GetPrevious();
        return p;
    };
    auto survivingNext = [&](CDrawObj* p) {
        while (p && isGone(p))
            p = p->GetNext();
        return p;
    };
    if (!m_objects.empty()) {
        for (const auto& obj : m_objects) {
            obj->SetPrevious(survivingPrevious(obj->GetPrevious()));
            obj->SetNext(survivingNext(obj->GetNext()));
            obj->ForgetTargets(gone);
        }
    }
    m_cursor = survivingPrevious(m_cursor);
    m_last = survivingPrevious(m_last);
    for (const auto& obj : removed) {
        if (g_objectDeletedHook)
            g_objectDeletedHook(obj.get());
        if (m_policy->objectDeleted)
            m_policy->objectDeleted(obj.get());
    }
}

void CObjectDrawing::AddObject(CDrawObj* obj)
{
    if (!obj)
        return;
    std::unique_ptr<CDrawObj> owned(obj);
    // A new object discards the redo tail.
    Removed hidden = TakeObjects([](const CDrawObj& o) { return !o.IsVisible(); });
    if (!hidden.empty()) {
        std::unordered_set<const CDrawObj*> gone;
        for (const auto& o : hidden)
            gone.insert(o.get());
        if (gone.contains(m_cursor))
            m_cursor = nullptr;
        Destroy(std::move(hidden));
    }
    obj->SetPrevious(m_cursor);
    obj->SetNext(nullptr);
    if (m_cursor)
        m_cursor->SetNext(obj);
    m_cursor = obj;
    m_last = obj;
    m_objects.push_back(std::move(owned));
}

CDrawObj* CObjectDrawing::Undo()
{
    if (!m_cursor) {
        NotifyUndoStatus();
        return nullptr;
    }
    if (!m_cursor->IsVisible())
        return nullptr;
    CDrawObj* hidden = m_cursor;
    hidden->SetVisible(FALSE);
    if (hidden->GetPrevious())
        m_cursor = hidden->GetPrevious();
    NotifyUndoStatus();
    return hidden;
}

CDrawObj* CObjectDrawing::Redo()
{
    if (!m_cursor) {
        NotifyUndoStatus();
        return nullptr;
    }
    if (m_cursor->IsVisible() && m_cursor->GetNext())
        m_cursor = m_cursor->GetNext();
    if (m_cursor->IsVisible())
        return nullptr;
    m_cursor->SetVisible(TRUE);
    NotifyUndoStatus();
    return m_cursor;
}

CDrawObj* CObjectDrawing::UndoObject(const wchar_t* owner, int number)
{
    CDrawObj* obj = FindObject(owner, number);
    if (obj) {
        obj->SetVisible(FALSE);
        if (obj->GetPrevious())
            m_cursor = obj->GetPrevious();
    }
    NotifyUndoStatus();
    return obj;
}

CDrawObj* CObjectDrawing::RedoObject(const wchar_t* owner, int number)
{
    CDrawObj* obj = FindObject(owner, number);
    if (obj) {
        obj->SetVisible(TRUE);
        m_cursor = obj;
    }
    return obj;
}

void CObjectDrawing::ClearPage()
{
    m_cursor = nullptr;
    Removed removed = TakeObjects([](const CDrawObj& o) { return !o.IsDrawing(); });
    m_last = nullptr;
    for (const auto& obj : m_objects) {
        if (obj->GetKind() == DRAW_PEN) {
            if (auto* stroke = dynamic_cast<CDrawPoly*>(obj.get()))
                stroke->FreePoints();
        }
        obj->SetPrevious(nullptr);
        obj->SetNext(nullptr);
        m_cursor = obj.get();
    }
    Destroy(std::move(removed));
    CDrawObj* end = m_cursor;
    while (end && end->GetNext())
        end = end->GetNext();
    m_last = end;
    NotifyUndoStatus();
}

CDrawObj* CObjectDrawing::FindObject(const wchar_t* owner, int number) const
{
    if (!owner)
        return nullptr;
    for (const auto& obj : m_objects) {
        if (obj->GetNumber() == number && obj->GetOwner() == owner)
            return obj.get();
    }
    return nullptr;
}

void CObjectDrawing::RemoveObject(const wchar_t* targetOwner, int targetNumber)
{
    if (!targetOwner)
        return;
    Removed removed = TakeObjects([&](const CDrawObj& o) {
        return IsEraseOrMoveRecord(o) && o.GetTargetNumber() == targetNumber && o.GetTargetOwner() == targetOwner;
    });
    for (const auto& obj : removed) {
        if (m_cursor == obj.get())
            m_cursor = obj->GetPrevious();
        if (m_last == obj.get())
            m_last = obj->GetPrevious();
        Unlink(*obj);
    }
    Destroy(std::move(removed));
}

CDrawObj* CObjectDrawing::ObjectAtPoint(LONG x, LONG y) const
{
    for (CDrawObj* obj = m_last; obj; obj = obj->GetPrevious()) {
        if (IsCandidate(*obj) && obj->BoundsContain(x, y))
            return obj;
    }
    return nullptr;
}

void CObjectDrawing::CollectObjectsInRect(std::vector<CDrawObj*>& out, const RECT& rect) const
{
    auto inside = [&](LONG x, LONG y) {
        return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
    };
    for (CDrawObj* obj = m_last; obj; obj = obj->GetPrevious()) {
        const RECT& b = obj->GetBounds();
        if (IsCandidate(*obj) && inside(b.left, b.top) && inside(b.right, b.bottom))
            out.push_back(obj);
    }
}

void CObjectDrawing::TrimHistory(std::size_t cap, const std::function<void(CDrawObj&)>& bake)
{
    TrimHistoryTo(cap, [&bake](std::unique_ptr<CDrawObj> oldest) {
        if (bake)
            bake(*oldest);
    });
}

void CObjectDrawing::TrimHistoryTo(std::size_t cap, const TakeFn& take)
{
    while (m_objects.size() > cap) {
        CDrawObj* oldest = m_objects.front().get();
        const bool baked = oldest->IsVisible() && !oldest->IsErased() && take;
        const std::wstring owner = oldest->GetOwner();
        RemoveObject(owner.c_str(), oldest->GetNumber());
        // The oldest is still first: records aimed at it are always newer.
        Removed removed;
        removed.push_back(std::move(m_objects.front()));
        m_objects.erase(m_objects.begin());
        if (m_cursor == oldest)
            m_cursor = oldest->GetNext();
        if (m_last == oldest)
            m_last = nullptr;
        Unlink(*oldest);
        LetGo(removed);
        if (baked)
            take(std::move(removed.front()));
    }
    if (!m_objects.empty())
        m_objects.front()->SetPrevious(nullptr);
}

void CObjectDrawing::DrawObjects(QPainter& dc, const IDrawCanvas* canvas) const
{
    for (const auto& obj : m_objects) {
        if (obj->IsVisible() && !obj->IsErased())
            obj->Draw(dc, canvas);
    }
}

UndoStatus CObjectDrawing::GetUndoStatus() const
{
    UndoStatus status;
    if (!m_cursor)
        return status;
    status.canUndo = (m_cursor->GetPrevious() || m_cursor->IsVisible()) ? 1 : 0;
    status.canRedo = (m_cursor->GetNext() || !m_cursor->IsVisible()) ? 1 : 0;
    for (const auto& obj : m_objects) {
        if (IsCandidate(*obj)) {
            status.hasDrawing = 1;
            break;
        }
        if (obj.get() == m_cursor)
            break;
    }
    return status;
}

void CObjectDrawing::NotifyUndoStatus() const
{
    if (!g_undoStatusCallback)
        return;
    const UndoStatus status = GetUndoStatus();
    g_undoStatusCallback(status.canUndo, status.canRedo, status.hasDrawing);
}
