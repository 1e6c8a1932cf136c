#pragma once
// The board's cursors, drawn in code: each has the resource id the tools name.
#include <QCursor>

enum ToolCursorId : int {
    kCursorArrow = 0,  // the system arrow
    kCursorCapturePlace = 1043,
    kCursorShape = 1055,
    kCursorEraserPen = 1057,
    kCursorEraserArea = 1059,
    kCursorMark = 1060,
    kCursorHighlighter = 1063,
    kCursorPen = 1064,
    kCursorText = 1065,
    kCursorPointer = 1111,
    kCursorEraserObject = 1115,
    kCursorMove = 1116,
    kCursorColourPick = 1257,
    kCursorCheck = 1258,
    kCursorPickBackground = 1259,  // the desktop board's background colour pick
};

// The cursor of an id (made once); the arrow for 0 and unknown ids.
const QCursor& ToolCursor(int id);
