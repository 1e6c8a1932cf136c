#pragma once
// CDrawObj: the base of every drawing object on a board page: its place, its pen and
// brush, its identity (owner and number) and its links in the page's undo history.
#include <cstddef>
#include <string>
#include <unordered_set>

#include "platform/SmallObjectArena.h"
#include "platform/WinGdi.h"
#include "platform/WinTypes.h"
#include "slatehall/engine/model/DrawModelPolicy.h"

class QImage;
class QPainter;
class QIODevice;
class IDrawCanvas;
class CArchive;
struct CRuntimeClass;
struct stDRAW_DATA;

class CDrawObj {
public:
    // Only the texts, the rect and the bounds are meaningful; the stroke tools use it
    // for their working segment, which takes its settings from SetDrawSettings.
    CDrawObj();
    // A drawing object of the record's type with the record's settings; it resets
    // the module's object counter to the tick count.
    explicit CDrawObj(const stDRAW_DATA& data);
    // A plain shape over `rect`: solid black 1-unit outline, filled with 0xC0C0C0.
    explicit CDrawObj(const RECT& rect);
    virtual ~CDrawObj();
    // Drawing objects live in the small-object arena: a page keeps a lesson's worth.
    static void* operator new(std::size_t bytes) { return platform::SmallObjectArena::Allocate(bytes); }
    static void operator delete(void* p, std::size_t bytes) noexcept { platform::SmallObjectArena::Free(p, bytes); }

    CDrawObj(const CDrawObj&) = delete;
    CDrawObj& operator=(const CDrawObj&) = delete;

    virtual void SetDrawSettings(const stDRAW_DATA& data);
    virtual void SetLineColor(COLORREF color);
    virtual void SetFillColor(COLORREF color);
    virtual COLORREF GetLineColor() const;
    virtual COLORREF GetFillColor() const;
    virtual BOOL IsHollow() const;
    virtual BOOL IsOutlineOff() const;
    virtual BOOL SetHollow(BOOL hollow);
    virtual BOOL SetOutlineOff(BOOL off);
    // GDI-style drawing; the canvas passes itself so that erasers reach the page image.
    virtual void Draw(QPainter& dc, const IDrawCanvas* canvas);
    // Anti-aliased drawing for the kinds whose outlines are smoothed.
    virtual void DrawGraphics(QPainter& dc);
    // True when Draw reads nothing but the object itself and the pixels under it (no
    // canvas surface, no file), so that drawing it later, in the same order, gives the
    // same pixels as drawing it now.
    virtual bool DrawsFromItselfOnly() const { return false; }
    // Draws the object into a buffer it is baked into and then dropped from; `dc` is the
    // painter open on that buffer. As Draw, with the buffer standing for the canvas's
    // working surface: an eraser composes over what was baked before it, never over
    // newer objects.
    virtual void DrawBaked(QImage& buffer, QPainter& dc, const IDrawCanvas* canvas);
    // The memory the object holds: itself, its texts, and what it keeps to be drawn
    // again. What a bound on held objects counts (an estimate: allocator overheads aside).
    virtual std::size_t HeldBytes() const;
    // Lets go of what the object keeps only to be drawn again faster (a stroke's mask,
    // its point array's spare room); it draws the same pixels without it.
    virtual void DropRedrawCache() {}
    virtual void BeginDrawing();
    virtual void EndDrawing();
    virtual BOOL IsDrawing() const;
    virtual void Offset(int dx, int dy);
    virtual void SetRect(const RECT& rect);  // bounds are left as they are
    virtual void SetVisible(BOOL visible);

    // Objects that the page has just deleted: a history record aimed at one of
    // them lets go of it, so it never touches freed memory.
    virtual void ForgetTargets(const std::unordered_set<const CDrawObj*>& gone);

    // Storing and loading (DrawObjArchive.h): the class an object is stored as, its
    // fields to or from an archive, and the whole object (class, then fields) to a file.
    virtual const CRuntimeClass* GetRuntimeClass() const;
    virtual void Serialize(CArchive& ar);
    virtual bool WriteTo(QIODevice& file);

    // With an owner text, or a number other than -1, identity := the given values;
    // otherwise the current user and the next object number.
    void AssignOwner(const wchar_t* owner, int number);
    void NormalizeBounds(LONG left, LONG top, LONG right, LONG bottom);
    void MoveFirstCorner(POINT point);

    const RECT& GetRect() const { return m_rect; }
    const RECT& GetBounds() const { return m_bounds; }
    int GetKind() const { return m_kind; }
    BOOL IsVisible() const { return m_visible; }
    BOOL IsErased() const { return m_erased; }
    void SetErased(BOOL erased) { m_erased = erased; }
    const std::wstring& GetOwner() const { return m_owner; }
    int GetNumber() const { return m_number; }
    const std::wstring& GetTargetOwner() const { return m_targetOwner; }
    int GetTargetNumber() const { return m_targetNumber; }
    CDrawObj* GetPrevious() const { return m_previous; }
    CDrawObj* GetNext() const { return m_next; }
    void SetPrevious(CDrawObj* previous) { m_previous = previous; }
    void SetNext(CDrawObj* next) { m_next = next; }
    BOOL IsPenOn() const { return m_penOn; }
    BOOL IsBrushOn() const { return m_brushOn; }
    const LOGPEN& GetPen() const { return m_pen; }
    const LOGBRUSH& GetBrush() const { return m_brush; }

    // True when the point lies inside the bounds (left and top inclusive, right and
    // bottom exclusive).
    bool BoundsContain(LONG x, LONG y) const;

    // The board the object was made for: the policy of the record it took its settings from.
    const DrawModelPolicy& Policy() const { return *m_policy; }
    void SetPolicy(const DrawModelPolicy& policy) { m_policy = &policy; }

protected:
    void RecomputeBounds() { NormalizeBounds(m_rect.left, m_rect.top, m_rect.right, m_rect.bottom); }

    // Not normalised: for a dragged shape (left, top) is where the drag ended.
    RECT m_rect{0, 0, 0, 0};
    BOOL m_drawing = FALSE;
    BOOL m_visible = TRUE;
    std::wstring m_owner;
    int m_number = 0;
    CDrawObj* m_previous = nullptr;
    CDrawObj* m_next = nullptr;
    BOOL m_erased = FALSE;
    RECT m_bounds{0, 0, 0, 0};
    std::wstring m_targetOwner;
    int m_targetNumber = 0;
    BOOL m_penOn = FALSE;
    LOGPEN m_pen{PS_SOLID, {0, 0}, 0};
    BOOL m_brushOn = FALSE;
    LOGBRUSH m_brush{BS_SOLID, 0, 0};
    int m_kind = 0;
    const DrawModelPolicy* m_policy = &BoardDrawPolicy();
};

// The author of new objects: the board's user id.
void SetCurrentOwnerId(const std::wstring& ownerId);
const std::wstring& GetCurrentOwnerId();
// The module-wide object counter (set to the tick count by every construction from
// a record; the next assigned number is counter + 1).
DWORD GetObjectCounter();
