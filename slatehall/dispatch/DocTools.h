#pragma once
// The host's board commands, option commands and authority modes. The numbers are what
// crosses the library boundary; the names are the board's own constants.

// Board commands (SLATEHALL_DocControlCommand), 1 to 61.
enum eDocTool : int {
    DOCTOOL_NONE = 0,
    DOCTOOL_NEW_PAGE = 1,
    DOCTOOL_OPEN_DOCUMENT = 2,
    DOCTOOL_OPEN_IMAGE_EDIT = 3,
    DOCTOOL_OPEN_FILE = 4,
    DOCTOOL_OPEN_SERVER_CONTENTS = 5,
    DOCTOOL_OPEN_SERVER_CONTENTS_LOCAL = 6,
    DOCTOOL_MARK = 7,
    DOCTOOL_SAVE_PAGE_IMAGE = 8,
    DOCTOOL_PRINT_PAGE = 9,
    DOCTOOL_SCREEN_CAPTURE = 10,
    DOCTOOL_SCREEN_CAPTURE_ALT = 11,
    DOCTOOL_SELECT = 12,
    DOCTOOL_PEN = 13,
    DOCTOOL_HIGHLIGHTER = 14,
    DOCTOOL_TEXT = 15,
    DOCTOOL_LINE = 16,
    DOCTOOL_RECTANGLE = 17,
    DOCTOOL_FILLED_RECTANGLE = 18,
    DOCTOOL_ELLIPSE = 19,
    DOCTOOL_FILLED_ELLIPSE = 20,
    DOCTOOL_ERASER_PEN = 21,
    DOCTOOL_ERASER_AREA = 22,
    DOCTOOL_CLEAR_PAGE = 23,
    DOCTOOL_PEN_COLOR = 24,
    DOCTOOL_PEN_WIDTH = 25,
    DOCTOOL_ZOOM = 26,
    DOCTOOL_PRESENTATION = 27,
    DOCTOOL_SELECT_PAGE = 28,
    DOCTOOL_THUMBNAIL_VIEW = 29,  // 0 list, 1 thumbnails
    DOCTOOL_SHARED_FILE_VIEWER = 30,
    DOCTOOL_POINTER = 31,
    DOCTOOL_UNDO = 32,
    DOCTOOL_REDO = 33,
    DOCTOOL_ERASER_OBJECT = 34,
    DOCTOOL_PRINT_DOCUMENT = 35,
    DOCTOOL_MOVE_OBJECT = 36,
    DOCTOOL_SAVE_DOCUMENT_PDF = 37,
    DOCTOOL_DELETE_PAGE = 38,
    DOCTOOL_LOAD_SHARED_DOCUMENTS = 39,
    DOCTOOL_TRIANGLE = 40,
    DOCTOOL_FILLED_TRIANGLE = 41,
    DOCTOOL_RIGHT_TRIANGLE = 42,
    DOCTOOL_FILLED_RIGHT_TRIANGLE = 43,
    DOCTOOL_PENTAGON = 44,
    DOCTOOL_FILLED_PENTAGON = 45,
    DOCTOOL_HEXAGON = 46,
    DOCTOOL_FILLED_HEXAGON = 47,
    DOCTOOL_CAPTURE_NEW_PAGE = 48,
    DOCTOOL_CAPTURE_NEW_PAGE_ALT = 49,
    DOCTOOL_OPEN_IF_NEW = 50,
    DOCTOOL_DIAMOND = 51,
    DOCTOOL_FILLED_DIAMOND = 52,
    DOCTOOL_ARROW_LINE = 53,
    DOCTOOL_OPEN_SERVER_FILE = 54,
    DOCTOOL_AXES = 55,
    DOCTOOL_DASHED_LINE = 56,
    DOCTOOL_CHECK = 57,
    DOCTOOL_SAVE_NOTE_PAGE = 58,
    // arg: an int that is nonzero when the person pressed Save all (a board without a
    // page to store then says so); null for a close's own save, which says nothing then.
    DOCTOOL_SAVE_NOTE_PAGES = 59,
    DOCTOOL_OPEN_EMPTY_GGB = 60,
    DOCTOOL_OPEN_IMAGE_FILE_EDIT = 61,
};

// Option commands (SLATEHALL_OptionCommand; the argument points to an int).
enum eOption : int {
    OPTION_PPT_AUTOMATION = 1,
    OPTION_HWP_AUTOMATION = 2,
    OPTION_PDF_AUTOMATION = 3,
    OPTION_SERVER_FOLDER_MODE = 4,
};

// Authority modes (SLATEHALL_SetAuthorityMode); -1 asks a canvas to take the
// library-wide mode for dropped files only.
enum eAuthorityMode : int { AUTHORITY_NONE = 0, AUTHORITY_VIEW = 1, AUTHORITY_EDIT = 2, AUTHORITY_FULL = 3 };
