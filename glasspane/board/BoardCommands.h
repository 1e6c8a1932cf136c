#pragma once
// The desktop board's command dispatcher: tools, pen colour and width, zoom, undo and
// redo, clearing, saving and printing the current page. The command numbers are the
// whiteboard's eDocTool values minus 3 (10 is the pen, eDocTool 13).
#include "platform/WinTypes.h"

namespace glasspane {

class CViewBoard;

enum DeskCommand : UINT {
    DOCTOOL_MARK = 4,
    DOCTOOL_SAVE_PAGE_IMAGE = 5,
    DOCTOOL_PRINT_PAGE = 6,
    DOCTOOL_SCREEN_CAPTURE = 7,
    DOCTOOL_SCREEN_CAPTURE_ALT = 8,
    DOCTOOL_SELECT = 9,
    DOCTOOL_PEN = 10,
    DOCTOOL_HIGHLIGHTER = 11,
    DOCTOOL_TEXT = 12,
    DOCTOOL_LINE = 13,
    DOCTOOL_RECTANGLE = 14,
    DOCTOOL_FILLED_RECTANGLE = 15,
    DOCTOOL_ELLIPSE = 16,
    DOCTOOL_FILLED_ELLIPSE = 17,
    DOCTOOL_ERASER_PEN = 18,
    DOCTOOL_ERASER_AREA = 19,
    DOCTOOL_CLEAR_PAGE = 20,
    DOCTOOL_PEN_COLOR = 21,
    DOCTOOL_PEN_WIDTH = 22,
    DOCTOOL_ZOOM = 23,
    DOCTOOL_POINTER = 28,
    DOCTOOL_UNDO = 29,
    DOCTOOL_REDO = 30,
    DOCTOOL_ERASER_OBJECT = 31,
    DOCTOOL_PRINT_DOCUMENT = 32,
    DOCTOOL_MOVE_OBJECT = 33,
    DOCTOOL_SAVE_DOCUMENT_PDF = 34,
    DOCTOOL_TRIANGLE = 37,
    DOCTOOL_FILLED_HEXAGON = 44,
    DOCTOOL_CAPTURE_NEW_PAGE = 45,
    DOCTOOL_CAPTURE_NEW_PAGE_ALT = 46,
    DOCTOOL_DIAMOND = 48,
    DOCTOOL_FILLED_DIAMOND = 49,
    DOCTOOL_ARROW_LINE = 50,
    DOCTOOL_OPEN_SERVER_FILE = 51,
    DOCTOOL_AXES = 52,
    DOCTOOL_DASHED_LINE = 53,
    DOCTOOL_SAVE_NOTE_PAGES = 56,
    DESKCMD_CAPTURE_HIDDEN = 57,
    DESKCMD_SAVE_PAGE_TO = 58,
};

// Runs `command` on the canvas with its argument (an int, a COLORREF, a wide path or a
// text, as the command needs). 0 for a command outside 4 to 58, for the commands that
// do nothing here, and when what the command needs is missing; otherwise 1 or the
// command's own result.
int ExecuteBoardCommand(CViewBoard* canvas, void* argument, UINT command);

// The pen colour stored for a chosen colour: the two see-through colours are never
// stored, so a stroke never turns see-through (0xFF00FF becomes 0xFF01FF, the masking
// colour 0xFF00FE becomes 0xFF01FE).
COLORREF StoredPenColour(COLORREF chosen);

}  // namespace glasspane
