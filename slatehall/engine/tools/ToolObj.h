#pragma once
// CToolObj: a drawing tool of the board. One instance per draw type, created when
// the library loads and registered in the tool registry; the board's settings record
// points at the instance of its current draw type. The canvas calls the current tool
// with its mouse events; records from other boards reach the tool through DrawData.
#include <vector>

#include "platform/WinGdi.h"
#include "platform/WinTypes.h"
#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/model/DrawTypes.h"

class CViewBoard;
class CDrawObj;
struct stDRAW_DATA;

constexpr UINT MK_LBUTTON_FLAG = 0x0001;  // MK_LBUTTON of the mouse-key flags

class CToolObj {
public:
    // Registers the instance: creating a tool is registering it.
    explicit CToolObj(int id);
    virtual ~CToolObj() = default;
    CToolObj(const CToolObj&) = delete;
    CToolObj& operator=(const CToolObj&) = delete;

    virtual int OnLButtonDown(CViewBoard& view, UINT flags, POINT point);
    // A hook no tool overrides; the canvas never calls it.
    virtual int OnMouseHook(CViewBoard& view, UINT flags, POINT point);
    virtual int OnLButtonUp(CViewBoard& view, UINT flags, POINT point);
    virtual int OnMouseMove(CViewBoard& view, UINT flags, POINT point);
    virtual void DrawData(CViewBoard& view, stDRAW_DATA* record);
    virtual void Deactivate() {}

    // The page is about to delete `obj`: a tool that still holds it (a stroke in
    // progress, an open remote stroke, a selection's target) lets go of it here.
    virtual void ForgetObject(const CDrawObj* obj);

    int GetId() const { return m_id; }
    BOOL IsCapturing() const { return m_capturing; }

protected:
    // The shared starts of a press, a move and a release: the base behaviour above,
    // then the canvas's settings record. Null where the tool stops with 0 (a move or a
    // release while not capturing, or a canvas without a record).
    stDRAW_DATA* StartCapture(CViewBoard& view, UINT flags, POINT point);
    stDRAW_DATA* TrackCapture(CViewBoard& view, UINT flags, POINT point);
    stDRAW_DATA* EndCapture(CViewBoard& view, UINT flags, POINT point);
    // Sets the canvas's modified flag and its page's.
    static void MarkModified(CViewBoard& view);
    // Cursor by the library's cursor id (ToolCursors.h); 0 is the system arrow.
    static void SetCursor(CViewBoard& view, int cursorId);
    static bool HasPageLayer(CViewBoard& view);
    // The mouse stays with the canvas while the button is down: Qt grabs it for the
    // widget that took the press, so capture and release have nothing more to do.
    static void CaptureMouse(CViewBoard&) {}
    static void ReleaseMouse(CViewBoard&) {}

    int m_id;
    BOOL m_capturing = FALSE;
    POINT m_point{0, 0};
};

// The registry in registration order (36 tools).
const std::vector<CToolObj*>& ToolRegistry();
// The first registered tool serving `type`, or null.
CToolObj* FindTool(int type);

// The tool half of the settings record's registry (tool lookup and deactivation).
DrawTypeRegistry BoardToolRegistry();
// The whole record: the tool half and the packet layer's prototype lookup, through
// which the canvas input reaches a type's pointer hooks. The board library installs
// it after the tools.
DrawTypeRegistry BoardDrawTypeRegistry();

// Installs the tools into the board: the settings record's tool lookup, the canvas's
// record applier, the page's object-deleted hook and canvas input on every canvas
// created from now on. Idempotent.
void InstallBoardTools();
