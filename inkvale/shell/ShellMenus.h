#pragma once
// The popup menus that the toolbars open and the question-registration command. The
// menus send their commands to the owner window as WM_COMMAND.
#include <QMenu>
#include <QPoint>
#include <QWidget>

#include "inkvale/shell/InkvaleCommands.h"

class ShellContext;

// The local-materials menu's greying: everything in the exam task, the server entries
// without a login account.
struct LocalFilesMenuState {
    bool openGreyed = false;          // 32813, 32817 and both sub-menus
    bool accountItemsGreyed = false;  // 32814, 32815, 32818, 32819
};
LocalFilesMenuState LocalFilesMenuStates(const MenuStateInput& in);

// The main menu's entries with their texts (a language text, or its Korean default).
void FillMainMenu(QMenu& menu, const MenuStateInput& in);
void FillWritingMenu(QMenu& menu, bool hwpControlRuns);
void FillLocalFilesMenu(QMenu& menu, const LocalFilesMenuState& state);
// A menu entry's command id; 0 for separators and sub-menus.
UINT MenuCommandOf(const QAction* action);

// The writing board's menu at `at` (screen) for `owner`: new and open essay, new and
// open HWP document, HWP toolbar options (the HWP entries greyed unless the writing
// board runs in HWP mode).
void ShowWritingMenu(QWidget* owner, QPoint at);
// The document toolbars' local-materials menu.
void ShowLocalFilesMenu(ShellContext& context, QWidget* owner, QPoint at);
// Question registration: needs a site code and "/EAD:" above 0; otherwise text 1605.
void ShowRegQuestionDialog(ShellContext& context);
