#pragma once
// CObjectDrawing: the drawing objects of one board page with their linear undo
// history. The page owns its objects; the cursor is the newest object that undo
// would hide (or the oldest hidden one once everything is undone).
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/WinGdi.h"
#include "slatehall/engine/model/DrawModelPolicy.h"

class CDrawObj;
class IDrawCanvas;
class QPainter;

struct UndoStatus {
    int canUndo = 0;
    int canRedo = 0;
    int hasDrawing = 0;
    bool operator==(const UndoStatus&) const = default;
};

class CObjectDrawing {
public:
    // Null texts give "". The desktop board names the two keys content key and page name.
    // The policy says which kinds the page's lookups consider (DrawModelPolicy.h).
    CObjectDrawing(const wchar_t* boardId, const wchar_t* pageKey, const DrawModelPolicy& policy = BoardDrawPolicy());
    ~CObjectDrawing();
    CObjectDrawing(const CObjectDrawing&) = delete;
    CObjectDrawing& operator=(const CObjectDrawing&) = delete;

    // Appends a finished object after the cursor; objects that were undone are dropped.
    // The page takes ownership.
    void AddObject(CDrawObj* obj);
    CDrawObj* Undo();
    CDrawObj* Redo();
    // Hides one object named by its identity (an undo from another board).
    CDrawObj* UndoObject(const wchar_t* owner, int number);
    // Shows one object named by its identity again and makes it the undo cursor (a redo
    // from another board); null when the page has no such object.
    CDrawObj* RedoObject(const wchar_t* owner, int number);
    // Deletes every object except one still being drawn (a pen stroke loses its points).
    void ClearPage();
    CDrawObj* FindObject(const wchar_t* owner, int number) const;
    // Deletes every eraser or move record aimed at the object (owner, number).
    void RemoveObject(const wchar_t* targetOwner, int targetNumber);
    // The topmost visible, not erased, drawable object whose bounds contain the point.
    CDrawObj* ObjectAtPoint(LONG x, LONG y) const;
    CDrawObj* HitTest(LONG x, LONG y) const { return ObjectAtPoint(x, y); }
    // Appends, newest first, the drawable objects whose bounds lie inside rect.
    void CollectObjectsInRect(std::vector<CDrawObj*>& out, const RECT& rect) const;

    // Keeps at most `cap` objects: the oldest go, each visible and not erased one
    // handed to `bake` first (drawn into the page's baked buffer), together with the
    // eraser and move records aimed at it. The oldest remaining object has no predecessor.
    void TrimHistory(std::size_t cap, const std::function<void(CDrawObj&)>& bake);
    // The same, but each visible and not erased object that goes is handed over to
    // `take` once the page has let go of it (to be drawn into the baked buffer, at once
    // or later); the others are deleted.
    using TakeFn = std::function<void(std::unique_ptr<CDrawObj>)>;
    void TrimHistoryTo(std::size_t cap, const TakeFn& take);
    // Draws every visible, not erased object in history order from the oldest.
    void DrawObjects(QPainter& dc, const IDrawCanvas* canvas) const;

    UndoStatus GetUndoStatus() const;
    // Tells the host the undo status, when it registered for it.
    void NotifyUndoStatus() const;

    std::wstring GetPageKey() const { return m_pageKey; }
    std::wstring GetBoardId() const { return m_boardId; }
    std::wstring GetContentKey() const { return m_boardId; }
    std::wstring GetPageName() const { return m_pageKey; }

    std::size_t GetCount() const { return m_objects.size(); }
    CDrawObj* GetAt(std::size_t index) const { return m_objects[index].get(); }
    CDrawObj* GetCursor() const { return m_cursor; }
    CDrawObj* GetLast() const { return m_last; }
    const DrawModelPolicy& Policy() const { return *m_policy; }

private:
    using Removed = std::vector<std::unique_ptr<CDrawObj>>;
    // Takes the objects matching `pred` off the list, oldest first.
    template <typename Pred>
    Removed TakeObjects(Pred pred);
    // Deletes objects already taken off the list: survivors' links and history records
    // stop pointing at them first.
    void Destroy(Removed removed);
    // What Destroy does short of freeing them: survivors and the hooks let go of them.
    void LetGo(const Removed& removed);
    // A visible, not erased object of a kind the page's lookups consider.
    bool IsCandidate(const CDrawObj& obj) const;

    std::wstring m_boardId;
    std::wstring m_pageKey;
    std::vector<std::unique_ptr<CDrawObj>> m_objects;  // oldest first
    CDrawObj* m_cursor = nullptr;
    CDrawObj* m_last = nullptr;
    const DrawModelPolicy* m_policy;
};

// The host's undo status callback: (canUndo, canRedo, hasDrawing).
using DocUndoStatusFn = void (*)(int canUndo, int canRedo, int hasDrawing);
void SetUndoStatusCallback(DocUndoStatusFn callback);

// Told of every object a page deletes, before it is freed, so that a tool holding a
// stroke in progress or a remote stroke lets go of it.
void SetObjectDeletedHook(std::function<void(const CDrawObj*)> hook);
