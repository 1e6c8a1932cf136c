#pragma once
// The desktop board library: a transparent drawing board laid over a rectangle of a
// host window. Where nothing is drawn the board shows the masking colour 0xFF00FE and
// is see-through; the user draws over whatever the host shows. The library holds one
// board, keeps everything in memory and calls the host back for nothing. Every export
// runs on the host's user-interface thread.
//
//   Glasspane_Create(host, {100, 100, 600, 500});   // built hidden
//   Glasspane_SetDrawTool(DESKTOOL_PEN);
//   Glasspane_Start();                               // shown
//   ...
//   Glasspane_Delete();
#include "platform/Rect.h"
#include "platform/WinTypes.h"
#include "platform/ui/WindowHandle.h"

enum eDesktopDrawTool : int {
    DESKTOOL_SELECT = 0,
    DESKTOOL_PEN = 1,
    DESKTOOL_RECTANGLE = 2,
    DESKTOOL_FILLED_RECTANGLE = 3,
    DESKTOOL_ELLIPSE = 4,
    DESKTOOL_FILLED_ELLIPSE = 5,
    DESKTOOL_LINE = 6,
    DESKTOOL_UNDO = 7,
    DESKTOOL_REDO = 8,
    DESKTOOL_MOVE_OBJECT = 9,
    DESKTOOL_ERASER_PEN = 10,
    DESKTOOL_ERASER_AREA = 11,
    DESKTOOL_CLEAR_PAGE = 12,
};

// Builds the board, hidden, over `host` at `rect` (the host's client coordinates). A
// board that exists is deleted first. 1 on success, 0 when the window cannot be made.
SUITE_EXPORT int Glasspane_Create(HWND host, RECT rect);
// Removes the board; the next board is shown only after Glasspane_Start.
SUITE_EXPORT void Glasspane_Delete();
// The colour, tool and width the host set last (0x0000FF, DESKTOOL_SELECT and 4 at first).
SUITE_EXPORT DWORD Glasspane_GetColor();
SUITE_EXPORT eDesktopDrawTool Glasspane_GetDrawTool();
SUITE_EXPORT int Glasspane_GetLineWidth();
// Always 0xFF00FE, the board's see-through colour.
SUITE_EXPORT DWORD Glasspane_GetMaskingColor();
SUITE_EXPORT int Glasspane_Init();
SUITE_EXPORT void Glasspane_Release();
// Moves the board under `host` to `rect`.
SUITE_EXPORT void Glasspane_Resize(HWND host, RECT rect);
SUITE_EXPORT void Glasspane_RmtReset();
SUITE_EXPORT int Glasspane_RmtVideoStart(void* param);
SUITE_EXPORT void Glasspane_RmtVideoStop();
SUITE_EXPORT void Glasspane_SetCodec(int codec, int rate);
// With a board: the pen colour (0xFF00FF and 0xFF00FE are stored one step off, so no
// stroke turns see-through).
SUITE_EXPORT void Glasspane_SetColor(DWORD color);
// With a board: selects a tool, or runs undo, redo or clear page (7, 8, 12).
SUITE_EXPORT void Glasspane_SetDrawTool(eDesktopDrawTool tool);
SUITE_EXPORT void Glasspane_SetFPS(int fps);
SUITE_EXPORT void Glasspane_SetLineWidth(int width);
SUITE_EXPORT void Glasspane_SetRmtDataTransfer(void* param);
// Shows the board; 0 without one.
SUITE_EXPORT int Glasspane_Start();
// The board stays visible; a host removes it with Glasspane_Delete.
SUITE_EXPORT void Glasspane_Stop();
