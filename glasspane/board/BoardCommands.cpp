#include "glasspane/board/BoardCommands.h"

#include <QImage>
#include <QWidget>

#include <string>

#include "glasspane/board/PageOutput.h"
#include "glasspane/board/ScrCapTool.h"
#include "glasspane/board/ToolObj.h"
#include "glasspane/board/ViewBoard.h"
#include "glasspane/model/DataContentsItem.h"
#include "glasspane/model/DeskDrawTypes.h"
#include "slatehall/engine/model/ColorKey.h"
#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/model/DrawObj.h"
#include "slatehall/engine/model/ObjectDrawing.h"
#include "slatehall/engine/tools/ToolCursors.h"

namespace glasspane {

namespace {

constexpr UINT kFirstCommand = 4;
constexpr UINT kLastCommand = 58;
constexpr COLORREF kMaskingStandIn = 0xFF01FE;

// The draw type a command selects and nothing more; -1 for the other commands.
int SelectedType(UINT command)
{
    switch (command) {
    case DOCTOOL_MARK: return DRAW_MARK;
    case DOCTOOL_SELECT: return DRAW_NONE;
    case DOCTOOL_HIGHLIGHTER: return DRAW_HIGHLIGHTER;
    case DOCTOOL_TEXT: return DRAW_TEXT;
    case DOCTOOL_LINE: return DRAW_LINE;
    case DOCTOOL_RECTANGLE: return DRAW_RECTANGLE;
    case DOCTOOL_FILLED_RECTANGLE: return DRAW_FILLED_RECTANGLE;
    case DOCTOOL_ELLIPSE: return DRAW_ELLIPSE;
    case DOCTOOL_FILLED_ELLIPSE: return DRAW_FILLED_ELLIPSE;
    case DOCTOOL_ERASER_PEN: return DRAW_ERASER_PEN;
    case DOCTOOL_ERASER_AREA: return DRAW_ERASER_AREA;
    case DOCTOOL_POINTER: return DRAW_POINTER;
    case DOCTOOL_DIAMOND: return DRAW_DIAMOND;
    case DOCTOOL_FILLED_DIAMOND: return DRAW_FILLED_DIAMOND;
    case DOCTOOL_ARROW_LINE: return DRAW_ARROW_LINE;
    case DOCTOOL_AXES: return DRAW_AXES;
    case DOCTOOL_DASHED_LINE: return glasspane::DRAW_DASHED_LINE;
    default:
        if (command >= DOCTOOL_TRIANGLE && command <= DOCTOOL_FILLED_HEXAGON)
            return DRAW_TRIANGLE + static_cast<int>(command - DOCTOOL_TRIANGLE);
        return -1;
    }
}

// Commands that change nothing here: their result.
int InertResult(UINT command)
{
    switch (command) {
    case 24:  // presentation
    case 25:  // select page
    case 26:  // thumbnail view
    case 27:  // shared file viewer
    case 35:  // delete page
    case 36:  // load shared documents
    case 47:  // open if new
    case 54:  // check
    case 55:  // save note page
        return 1;
    default:
        return -1;  // not an inert command
    }
}

class CommandRun {
public:
    CommandRun(CViewBoard& canvas, void* argument) : m_canvas(canvas), m_argument(argument) {}

    int Run(UINT command);

private:
    stDRAW_DATA* Settings() const { return m_canvas.GetDrawData(); }
    bool HasPage() const { return m_canvas.CurrentPage() && m_canvas.GetPageBaseDC(); }
    void SetType(int type) { SetDrawType(Settings(), type); }
    int HistoryStep(bool undo);
    // Selects `type`, then opens the capture popup of the capture tool now current.
    // `restore` is shown again when the popup reports; the canvas's window without one.
    int Capture(int type, int mode, int showCommand, const std::wstring& caption, HWND window,
                QWidget* restore = nullptr);
    int ArgumentInt() const { return *static_cast<const int*>(m_argument); }

    CViewBoard& m_canvas;
    void* m_argument;
};

int CommandRun::HistoryStep(bool undo)
{
    if (!HasPage())
        return 0;
    CObjectDrawing* drawing = m_canvas.PageDrawing();
    CDrawObj* changed = drawing ? (undo ? drawing->Undo() : drawing->Redo()) : nullptr;
    if (changed) {
        const bool moves = changed->GetKind() == DRAW_MOVE_OBJECT || changed->GetKind() == DRAW_MOVE_GROUP;
        m_canvas.RefreshPageBuffer(moves ? nullptr : changed);
    }
    return 1;
}

int CommandRun::Capture(int type, int mode, int showCommand, const std::wstring& caption, HWND window,
                        QWidget* restore)
{
    SetType(type);
    auto* tool = dynamic_cast<CToolScrCap*>(CurrentTool(Settings()));
    CToolScrCap::ShowCaptureDialog(m_canvas, mode, tool, showCommand, caption, window,
                                   restore ? restore : m_canvas.window());
    return 1;
}

int CommandRun::Run(UINT command)
{
    if (const int type = SelectedType(command); type >= 0) {
        if (!Settings())
            return 0;
        SetType(type);
        if (command == DOCTOOL_SELECT)
            m_canvas.SetViewCursor(kCursorArrow);
        return 1;
    }
    if (const int result = InertResult(command); result >= 0)
        return result;
    switch (command) {
    case DOCTOOL_SAVE_PAGE_IMAGE:
        return HasPage() ? SaveBoardAsJpeg(m_canvas) : 0;
    case DOCTOOL_PRINT_PAGE:
        if (!HasPage())
            return 0;
        PrintPage(m_canvas);
        return 1;
    case DOCTOOL_SCREEN_CAPTURE:
    case DOCTOOL_SCREEN_CAPTURE_ALT:
        if (!HasPage() || !Settings())
            return 0;
        // The argument is the window the capture hid, shown again once it is over.
        return command == DOCTOOL_SCREEN_CAPTURE
                   ? Capture(DRAW_SCREEN_CAPTURE, 2, kShowWindow, {}, HWND(), static_cast<QWidget*>(m_argument))
                   : Capture(DRAW_SCREEN_CAPTURE_ALT, 1, kShowWindow, {}, HWND(), static_cast<QWidget*>(m_argument));
    case DOCTOOL_PEN:
        if (!Settings())
            return 0;
        SetType(DRAW_PEN);
        if (!HasPage())
            return 0;
        m_canvas.SetViewCursor(kCursorPen);
        return 1;
    case DOCTOOL_CLEAR_PAGE:
        if (!HasPage())
            return 0;
        if (CToolObj* clear = FindTool(DRAW_CLEAR_PAGE)) {
            stDRAW_DATA record(DesktopDrawPolicy());
            record.type = DRAW_CLEAR_PAGE;
            clear->DrawData(m_canvas, &record);
        }
        return 1;
    case DOCTOOL_PEN_COLOR: {
        if (!m_argument || !Settings())
            return 0;
        const COLORREF colour = StoredPenColour(*static_cast<const COLORREF*>(m_argument));
        Settings()->lineColor = colour;
        Settings()->fillColor = colour;
        return 1;
    }
    case DOCTOOL_PEN_WIDTH:
        if (!m_argument || !Settings())
            return 0;
        Settings()->width = ArgumentInt();
        return 1;
    case DOCTOOL_ZOOM:
        if (!m_argument || !Settings())
            return 0;
        if (ArgumentInt() > 0 && ArgumentInt() != Settings()->zoom) {
            Settings()->zoom = ArgumentInt();
            m_canvas.InvalidateAll();
        }
        return 1;
    case DOCTOOL_UNDO:
    case DOCTOOL_REDO:
        return HistoryStep(command == DOCTOOL_UNDO);
    case DOCTOOL_ERASER_OBJECT:
        if (!HasPage() || !Settings())
            return 0;
        SetType(DRAW_ERASER_OBJECT);
        return 1;
    case DOCTOOL_MOVE_OBJECT:
        if (!HasPage())
            return 0;
        if (!m_canvas.PageDrawing())
            return 1;
        if (!Settings())
            return 0;
        SetType(DRAW_MOVE_OBJECT);
        return 1;
    case DOCTOOL_CAPTURE_NEW_PAGE:
        if (!HasPage() || !m_argument || !Settings())
            return 0;
        if (!m_canvas.PageList())
            return 1;
        return Capture(DRAW_CAPTURE_NEW_PAGE, 3, kShowWindow, static_cast<const wchar_t*>(m_argument), HWND());
    case DOCTOOL_CAPTURE_NEW_PAGE_ALT:
        if (!HasPage() || !m_argument || !Settings())
            return 0;
        if (!m_canvas.PageList())
            return 1;
        return Capture(DRAW_CAPTURE_NEW_PAGE, 4, kShowWindow, {}, HWND::FromNumber(ArgumentInt()));
    case DESKCMD_CAPTURE_HIDDEN:
        if (!HasPage() || !Settings())
            return 0;
        return Capture(DRAW_SCREEN_CAPTURE_ALT, 5, kHideWindow, {},
                       m_argument ? HWND::FromNumber(ArgumentInt()) : HWND());
    case DESKCMD_SAVE_PAGE_TO:
        if (!m_argument || !HasPage())
            return 0;
        return SaveDCImage(*m_canvas.GetPageWorkDC(), static_cast<const wchar_t*>(m_argument));
    default:
        return 0;  // printing and saving documents, server files, note pages: not here
    }
}

}  // namespace

COLORREF StoredPenColour(COLORREF chosen)
{
    if (chosen == kMaskingColor)
        return kMaskingStandIn;
    return StoreChosenColor(chosen);
}

int ExecuteBoardCommand(CViewBoard* canvas, void* argument, UINT command)
{
    if (!canvas || command < kFirstCommand || command > kLastCommand)
        return 0;
    return CommandRun(*canvas, argument).Run(command);
}

}  // namespace glasspane
