#pragma once
// The commands of the main dialog: the main menu, the toolbars and the popup menus
// send them as WM_COMMAND ids 32768 to 32822. One table says what each id does
// (InkvaleDlgCommands.cpp); the menu states are a pure function of the run's state.
#include <optional>
#include <vector>

#include "platform/WinTypes.h"
#include "slatehall/dispatch/DocTools.h"

enum MenuCommandId : UINT {
    ID_MENU_FIRST = 32768,
    ID_MENU_CONTENT_LIST_RIGHT = 32771,
    ID_MENU_RECORD_SETTINGS = 32772,
    ID_MENU_OPEN_RECORD_FOLDER = 32773,
    ID_MENU_UPLOAD_NOTE = 32774,
    ID_MENU_UPLOAD_ASSIGNMENT = 32775,
    ID_MENU_CAMERA_VIEWER = 32776,
    ID_MENU_HWP_CONTROL_OFF = 32777,
    ID_MENU_SHARED_FILE_VIEWER = 32779,
    ID_MENU_DEVICE_SETTINGS = 32782,
    ID_MENU_EXIT = 32795,
    ID_START_PRESENTATION = 32801,
    ID_END_PRESENTATION = 32802,
    ID_REAPPLY_VIEW = 32803,
    ID_FOCUS_BOARD = 32804,
    ID_APPLY_VIEW_MODE = 32805,
    ID_WRITING_OPEN_ESSAY = 32806,
    ID_WRITING_NEW_ESSAY = 32807,
    ID_WRITING_OPEN_HWP = 32808,
    ID_WRITING_NEW_HWP = 32809,
    ID_WRITING_HWP_OPTIONS = 32810,
    ID_BOARD_NEW_PAGE = 32811,
    ID_BOARD_OPEN_EMPTY_GGB = 32812,
    ID_BOARD_OPEN_DOCUMENT = 32813,
    ID_BOARD_SERVER_CONTENTS = 32814,
    ID_BOARD_SERVER_NOTES = 32815,
    ID_BOARD_SERVER_WRITINGS = 32816,
    ID_BOARD_OPEN_IMAGE_EDIT = 32817,
    ID_BOARD_LOCAL_CONTENTS = 32818,
    ID_BOARD_LOCAL_NOTES = 32819,
    ID_BOARD_LOCAL_WRITINGS = 32820,
    ID_DESKTOP_SHARING = 32821,
    ID_MENU_LAST = 32822,
};

// A menu command that is one board command: the code and, for the server-contents
// dialogs, the folder kind passed by pointer.
struct BoardCommand {
    eDocTool code;
    std::optional<int> folderKind;
};
std::optional<BoardCommand> BoardCommandFor(UINT id);

// What the menus grey and check.
struct MenuStateInput {
    bool recordingActive = false;  // a recording runs or is paused
    bool examTask = false;
    int contentListPos = 1;
    bool cameraViewerShown = false;
    int hwpUse = 1;
    bool hwpControlRuns = false;   // the writing board runs in HWP mode
    bool loginAccount = true;      // a user id is known
};
struct MenuItemState {
    UINT id = 0;  // 0: a separator
    bool greyed = false;
    bool checked = false;
};
// The main menu's entries in order, with their states.
std::vector<MenuItemState> MainMenuStates(const MenuStateInput& in);
// The writing menu's: the HWP entries greyed while the writing board is not in HWP mode.
std::vector<MenuItemState> WritingMenuStates(const MenuStateInput& in);
