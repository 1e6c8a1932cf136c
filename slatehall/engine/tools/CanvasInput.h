#pragma once
// CCanvasInput: how pointer input reaches the current tool of a canvas. Mouse (and
// touch, which arrives as mouse input) and pen strokes from the ink surface share
// one path, guarded by the input-source lock; it also runs the page colour menu, the
// colour pick, dropped files and the view cursor. One per canvas, a child object of
// the canvas, made when the canvas is first set up.
#include <QObject>
#include <QPointer>

#include <functional>
#include <string>

#include "platform/WinGdi.h"
#include "platform/WinTypes.h"
#include "slatehall/engine/canvas/CanvasInputLink.h"

class CViewBoard;
class QMenu;
class QDropEvent;

enum InputSource : int {
    INPUT_NONE = 0,
    INPUT_MOUSE = 1,  // mouse and touch
    INPUT_INK = 3,    // points replayed from the ink surface
};

constexpr UINT ID_PAGE_COLOUR = 32798;
constexpr UINT ID_PAGE_COLOUR_FROM_IMAGE = 32799;

// Pen mode: set the first time an ink surface is made, never cleared.
bool IsBoardPenMode();

class CCanvasInput : public QObject, public ICanvasInputLink {
public:
    explicit CCanvasInput(CViewBoard& view);
    ~CCanvasInput() override;
    static CCanvasInput* Of(const CViewBoard& view);

    void PointerDown(UINT flags, POINT client, int source);
    void PointerUp(UINT flags, POINT client, int source);
    void PointerMove(UINT flags, POINT client, int source);

    // The cursor by the library's cursor id (0 the arrow): set when it differs from
    // the current one, also on the ink surface in pen mode.
    void SetViewCursor(int cursorId);
    int CurrentCursor() const { return m_cursor; }

    // Ink state (pen mode only).
    void OnToolChosen();              // the pen enables ink, any other tool disables it
    void AfterCommand();              // pen alpha, colour, mask and width from the settings
    void UpdateInkPenWidth();
    void SetInkDrawRect();
    void OnLayoutChanged();           // size, scroll, zoom or page change

    // ICanvasInputLink: ink on while the canvas is shown with the pen; the surface follows
    // every page switch and redraw.
    void OnCanvasShown(bool shown) override;
    void OnCanvasLayoutChanged() override { OnLayoutChanged(); }

    // The page colour menu's commands.
    void OnCommand(UINT command);

    int Lock() const { return m_lock; }
    BOOL IsButtonDown() const { return m_buttonDown; }
    BOOL IsColourPickMode() const { return m_colourPick; }
    int InkSurface() const { return m_ink; }

    // The drop of a list of local files (the viewport's drop event uses it).
    void DropFiles(const std::vector<std::wstring>& paths);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool ViewportEvent(QEvent* event);
    void ContextMenu(QPoint client, QPoint global);
    void PickColour(POINT client);
    int DrawType() const;
    bool PenToolInPenMode() const;
    void InkEnable(bool on);

    CViewBoard& m_view;
    // The canvas's viewport, compared by address: while the canvas is being destroyed its
    // scroll-area part is gone and must not be called to find the viewport.
    QObject* m_viewport = nullptr;
    int m_lock = INPUT_NONE;
    BOOL m_buttonDown = FALSE;
    int m_ink = -1;
    BOOL m_colourPick = FALSE;
    int m_savedCursor = 0;
    int m_cursor = -1;
};

// Canvas input on every canvas set up from now on (the tool installation calls it).
void InstallCanvasInput();

// The board container's active canvas, where ink strokes go; installed by the board
// library. Without one, strokes are dropped.
void SetActiveCanvasProvider(std::function<CViewBoard*()> provider);
// The active canvas through the provider; null without one.
CViewBoard* ActiveBoardCanvas();

// The ink surface's stroke callback: "x|y|x|y|..." in client pixels of the active canvas.
int PutStrokes(const wchar_t* text, int length, void* unused);

// Opens one dropped file on the board (the file-server manager's OpenContent: path,
// first flag); 1 when opened. The board library installs the manager's; without
// one nothing is opened.
using DropOpener = std::function<int(CViewBoard& view, const std::wstring& path, int first)>;
void SetDropOpener(DropOpener opener);

// Runs the page colour menu and answers the chosen command (0 none); tests install
// their own. The default opens the menu at the screen point.
using PageMenuRunner = std::function<UINT(QMenu& menu, QPoint global)>;
void SetPageMenuRunner(PageMenuRunner runner);
