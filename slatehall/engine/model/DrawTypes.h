#pragma once
// The draw-type code space: one number names the current drawing tool, the kind of
// a drawing object and the type of a board packet at the same time.

enum : int {
    DRAW_NONE = 0,
    DRAW_SCREEN_CAPTURE = 1,
    DRAW_SCREEN_CAPTURE_ALT = 2,
    DRAW_MARK = 3,
    DRAW_LINE = 4,
    DRAW_RECTANGLE = 5,
    DRAW_ROUND_RECTANGLE = 6,
    DRAW_FILLED_RECTANGLE = 7,
    DRAW_ELLIPSE = 8,
    DRAW_FILLED_ELLIPSE = 9,
    DRAW_POLYGON = 10,
    DRAW_PEN = 11,
    DRAW_HIGHLIGHTER = 12,
    DRAW_ERASER_PEN = 13,
    DRAW_ERASER_AREA = 14,
    DRAW_CLEAR_PAGE = 15,
    DRAW_SCROLL = 16,
    DRAW_ZOOM = 17,
    DRAW_TEXT = 18,
    DRAW_CONTENT = 19,
    DRAW_POINTER_MODE = 20,
    DRAW_CHANGE_VIEW = 21,
    DRAW_WEB_URL = 22,
    DRAW_WEB_SCROLL = 23,
    DRAW_POINTER = 24,
    DRAW_UNDO = 25,
    DRAW_REDO = 26,
    DRAW_ERASER_OBJECT = 27,
    DRAW_MOVE_OBJECT = 28,
    DRAW_TRIANGLE = 29,
    DRAW_FILLED_TRIANGLE = 30,
    DRAW_RIGHT_TRIANGLE = 31,
    DRAW_FILLED_RIGHT_TRIANGLE = 32,
    DRAW_PENTAGON = 33,
    DRAW_FILLED_PENTAGON = 34,
    DRAW_HEXAGON = 35,
    DRAW_FILLED_HEXAGON = 36,
    DRAW_CAPTURE_NEW_PAGE = 37,
    DRAW_DIAMOND = 38,
    DRAW_FILLED_DIAMOND = 39,
    DRAW_ARROW_LINE = 40,
    DRAW_MOVE_GROUP = 41,
    DRAW_AXES = 42,
    DRAW_DASHED_LINE = 43,
    DRAW_CHECK = 44,
    DRAW_GEOMETRY_CAPTURE = 45,
};

constexpr int kDrawTypeCount = 46;

// Kinds that hit tests, area selection and the undo status consider: the visible
// marks of a page. History records, polygons and round rectangles are never hit.
constexpr bool IsDrawableKind(int kind)
{
    switch (kind) {
    case DRAW_SCREEN_CAPTURE:
    case DRAW_MARK:
    case DRAW_LINE:
    case DRAW_RECTANGLE:
    case DRAW_FILLED_RECTANGLE:
    case DRAW_ELLIPSE:
    case DRAW_FILLED_ELLIPSE:
    case DRAW_PEN:
    case DRAW_HIGHLIGHTER:
    case DRAW_TEXT:
    case DRAW_DIAMOND:
    case DRAW_FILLED_DIAMOND:
    case DRAW_ARROW_LINE:
    case DRAW_AXES:
    case DRAW_DASHED_LINE:
    case DRAW_CHECK:
        return true;
    default:
        return kind >= DRAW_TRIANGLE && kind <= DRAW_CAPTURE_NEW_PAGE;
    }
}

// The screen-capture types that stand for the type current before them.
constexpr bool IsScreenCaptureType(int type)
{
    return type == DRAW_SCREEN_CAPTURE || type == DRAW_SCREEN_CAPTURE_ALT || type == DRAW_CAPTURE_NEW_PAGE;
}
