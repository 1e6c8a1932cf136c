#pragma once
// CToolObj: a drawing tool of the desktop board. One instance per draw type, made when
// the module loads, in the registry's order; the settings record's tool is the
// instance of its current type (SetDrawType through the desktop policy's registry).
// The canvas calls the current tool with the left button's press, moves and release
// over the page, in client coordinates; each tool converts them itself.
#include <vector>

#include "platform/Rect.h"
#include "platform/WinTypes.h"
#include "slatehall/engine/tools/LiveObjectOf.h"

class CDrawObj;
class CToolObj;  // the record's tool slot (stDRAW_DATA::tool)
struct stDRAW_DATA;

namespace glasspane {

class CViewBoard;

// The objects a tool shows in the canvas while it works.
template <class T>
using CLiveObject = CLiveObjectOf<T, CViewBoard>;

inline constexpr UINT kMouseLeftButton = 0x0001;  // MK_LBUTTON of the mouse flags
inline constexpr int kShowWindow = 5;  // SW_SHOW
inline constexpr int kHideWindow = 0;  // SW_HIDE

class CToolObj {
public:
    explicit CToolObj(int code);  // registers the instance
    virtual ~CToolObj() = default;
    CToolObj(const CToolObj&) = delete;
    CToolObj& operator=(const CToolObj&) = delete;

    // Press: capturing := 1, the page modified; 1. Release: when capturing, capturing
    // := 0 and the page modified, 1; else 0. Move: 1 (page modified) while capturing.
    virtual int OnLButtonDown(CViewBoard& view, UINT flags, POINT point);
    virtual int OnLButtonUp(CViewBoard& view, UINT flags, POINT point);
    virtual int OnMouseMove(CViewBoard& view, UINT flags, POINT point);
    // Marks the page modified; the clear-page tool clears the page.
    virtual void DrawData(CViewBoard& view, stDRAW_DATA* record);
    // The tool stops being current.
    virtual void Deactivate() {}
    // The page is about to delete `obj`: a tool holding it lets go.
    virtual void ForgetObject(const CDrawObj* obj);
    // The canvas goes: a tool drops what it shows there and what it remembers of it.
    virtual void ForgetCanvas(const CViewBoard* view);

    int GetCode() const { return m_code; }
    BOOL IsCapturing() const { return m_capturing; }

protected:
    // The base press, move and release, then the canvas's settings record; null where a
    // tool stops with 0 (not capturing, or no record).
    stDRAW_DATA* StartCapture(CViewBoard& view, UINT flags, POINT point);
    stDRAW_DATA* TrackCapture(CViewBoard& view, UINT flags, POINT point);
    stDRAW_DATA* EndCapture(CViewBoard& view, UINT flags, POINT point);
    static void MarkModified(CViewBoard& view);
    static bool HasWorkBuffer(CViewBoard& view);
    // The canvas's page and its buffers for drawing, and the point in page units.
    static void PaintIntoWorkBuffer(CViewBoard& view, CDrawObj& obj);

    int m_code;
    BOOL m_capturing = FALSE;
    POINT m_point{0, 0};
};

// The registry in registration order.
const std::vector<CToolObj*>& ToolRegistry();
// The first registered tool of `code`, or null.
CToolObj* FindTool(int code);
// The settings record's current tool.
CToolObj* CurrentTool(const stDRAW_DATA* data);
// A desktop tool in the settings record's tool slot, and back.
::CToolObj* ToToolSlot(CToolObj* tool);
CToolObj* FromToolSlot(::CToolObj* slot);

// Makes the desktop board's tools the ones its records switch between, and lets them
// know of every object a page deletes. Idempotent.
void InstallDeskTools();
// Every tool forgets the canvas (its board is going).
void ForgetCanvasInTools(const CViewBoard* view);

}  // namespace glasspane
