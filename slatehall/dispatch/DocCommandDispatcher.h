#pragma once
// The board command dispatcher: what a canvas does with the host's numbered commands
// (eDocTool), option commands (eOption), status queries and authority modes. The
// container's gate decides which canvas gets a command; everything here runs on the
// user-interface thread against that one canvas.
//
// Results follow one rule: 1 when the command ran, 0 when its argument, the canvas's
// drawing settings or the object the command works on (contents list, file-server
// manager, document output) is missing, and 0 for an unknown command.
#include <functional>
#include <string>

#include "platform/ui/WindowHandle.h"
#include "slatehall/dispatch/DocTools.h"

class CViewBoard;
class CToolObj;
class CMngrFileServer;
class QWidget;

int DocControlCommand(CViewBoard& canvas, int command, void* arg);
// 0 when arg is null, else 1; unknown options change nothing.
int OptionCommand(CViewBoard& canvas, int option, void* arg);
// Commands 24 to 29; 0 without settings, without out and for any other command.
int GetDocControlStatus(CViewBoard& canvas, int command, int* out);
// The command of the current draw type (the type before a capture); the line tool also
// gives its width. 1 when mapped.
int GetSelectedDocControl(CViewBoard& canvas, int& out, int* width);
// 0 to 3 enable or disable the canvas, its contents list and dropped files; -1 only
// takes the library-wide mode for dropped files. Always 1.
int SetAuthorityMode(CViewBoard& canvas, int mode);

// Installs the dispatcher: the container's command handler and the canvas's opener of
// held server files. Idempotent.
void InstallDocCommands();

// The board's file-server manager, once its container has attached one.
CMngrFileServer* FileServerOf(CViewBoard& canvas);

// The capture popup of the screen-capture tools: (mode 1 to 4, the capture tool, show
// command, caption text, window handle, window to restore). Commands 10, 11, 48 and 49
// end in OpenCaptureDialog, which opens the capture tool's popup (window to restore: the
// host's widget), or hands the call to an installed opener instead (tests).
constexpr int kCaptureShowCommand = 5;  // SW_SHOW
using CaptureDialogOpener = std::function<void(int mode, CToolObj* tool, int showCommand, const std::wstring& caption,
                                               HWND window, void* restore)>;
void SetCaptureDialogOpener(CaptureDialogOpener opener);
void OpenCaptureDialog(int mode, CToolObj* tool, int showCommand, const std::wstring& caption, HWND window,
                       void* restore);

// Loads the room's shared documents onto the board of this manager (command 39):
// every shared page is handed to the manager as received content. 1 when the room's
// list had records.
int LoadRoomSharedDocuments(CViewBoard& canvas, CMngrFileServer& manager);

// Writes note and writing pages back to the server folders they came from (commands
// 58 and 59): (parent, local file, server folder, caption, message) -> result. The
// board library installs the file server's upload; without one pages are written
// locally only.
using NotePageUploader = std::function<int(QWidget* parent, const std::wstring& file, const std::wstring& serverFolder,
                                           const std::wstring& caption, const std::wstring& message)>;
void SetNotePageUploader(NotePageUploader uploader);

// Destroys the shared page viewer's window when it exists (the viewer itself stays for
// the next DOCTOOL_SHARED_FILE_VIEWER). Its list shows the items of the board list it
// was made from, so it goes before that list does.
void ClosePageViewer();
