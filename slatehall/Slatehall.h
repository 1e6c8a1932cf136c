#pragma once
// The board library: a whiteboard that a host program embeds in one of its windows.
// Everything behind the exports lives in one board container, created by
// SLATEHALL_Initialize and destroyed by SLATEHALL_Finalize; an export that needs the
// container does nothing and returns 0 without it. Every export runs on the host's
// user-interface thread. Results: 1 success, 0 failure, unless stated otherwise.
#include <string>
#include <vector>

#include "platform/Rect.h"
#include "platform/WinTypes.h"
#include "platform/ui/WindowHandle.h"
#include "slatehall/contents/web/WebRecords.h"
#include "slatehall/dispatch/DocTools.h"

enum eViewActive : int { VIEW_NONE = 0, VIEW_BOARD = 1, VIEW_WEB = 2, VIEW_WRITING = 3, VIEW_SUB_A = 4, VIEW_SUB_B = 5 };
enum eUserType : int { USERTYPE_OWNER = 0, USERTYPE_MEMBER = 1 };
enum eProjectID : int { PROJECT_CLASSROOM = 1000, PROJECT_SUBVIEWS = 2000 };
enum eFtpType : int { FTP_TYPE_DEFAULT = 0 };
// eDocTool (the board commands 1 to 61), eOption and eAuthorityMode.
// eWebTool: the shared web view's commands (SLATEHALL_WebControlCommand).

// WM_USER + 2010, posted to the window of SLATEHALL_SetMessageHandle.
constexpr UINT UM_BOARD_NOTIFY_MESSAGE = 0x0400 + 2010;
enum eBoardNotify : int {
    BOARD_NOTIFY_CODE_ZOOM = 26,
    BOARD_NOTIFY_CODE_POINTER_MODE = 27,
    BOARD_NOTIFY_CODE_PAGE = 28,
    BOARD_NOTIFY_CODE_SUBVIEW = 1001,
};

using WebControlStatusCallback = void (*)(int canGoBack, int canGoForward, const wchar_t* address);
using DocUndoStatusCallback = void (*)(int canUndo, int canRedo, int hasDrawing);
using DocOpenFileCallback = void (*)(int opened, const wchar_t* fullPath, int listed);

using CStringArray = std::vector<std::wstring>;

// Start, stop and placement.
SUITE_EXPORT int SLATEHALL_Initialize(HWND boardParent, RECT* boardRect, HWND listParent, RECT* listRect,
                                      HWND thirdParent, RECT* thirdRect);
SUITE_EXPORT int SLATEHALL_Finalize();
SUITE_EXPORT void SLATEHALL_ReSizeBoard(HWND parent, RECT* rect);
SUITE_EXPORT void SLATEHALL_ReSizeContentsList(HWND parent, RECT* rect);
SUITE_EXPORT RECT SLATEHALL_GetContentRect();
SUITE_EXPORT void SLATEHALL_SetMessageHandle(HWND window);
SUITE_EXPORT void SLATEHALL_SetLanguageID(WORD languageId);

// Host settings.
SUITE_EXPORT void SLATEHALL_SetFileServerInfo(const wchar_t* host, int port, DWORD topRoom, DWORD roomId,
                                              const wchar_t* userId, const wchar_t* userName);
SUITE_EXPORT void SLATEHALL_SetUserInfo(const wchar_t* userId, const wchar_t* userName);
SUITE_EXPORT void SLATEHALL_SetOwnerID(const wchar_t* ownerId);
SUITE_EXPORT void SLATEHALL_SetFileServerPathName(const wchar_t* pathName);
SUITE_EXPORT void SLATEHALL_SetFileStoragePath(const wchar_t* path);
SUITE_EXPORT void SLATEHALL_SetImageSavePath(const wchar_t* path);
SUITE_EXPORT void SLATEHALL_SetPageTitle(const wchar_t* title);
SUITE_EXPORT void SLATEHALL_SetProjectID(eProjectID project, eProjectID subProject);
SUITE_EXPORT void SLATEHALL_SetUserType(eUserType type);
SUITE_EXPORT void SLATEHALL_SetEstimateMode(BOOL estimate);
SUITE_EXPORT void SLATEHALL_SetUMSServerInfo(const wchar_t* host, int port);
SUITE_EXPORT void SLATEHALL_SetUseStreamServer(BOOL use);
SUITE_EXPORT void SLATEHALL_SetFtpType(eFtpType type);

// Authority and views.
SUITE_EXPORT int SLATEHALL_SetAuthorityMode(eAuthorityMode mode);
SUITE_EXPORT int SLATEHALL_ChangeView(eViewActive view);
SUITE_EXPORT eViewActive SLATEHALL_GetActiveView();

// User boards.
SUITE_EXPORT int SLATEHALL_AddUserBoard(const wchar_t* id, const wchar_t* name);
SUITE_EXPORT int SLATEHALL_RemoveUserBoard(const wchar_t* id);
SUITE_EXPORT int SLATEHALL_ActiveUserBoard(const wchar_t* id);
SUITE_EXPORT const wchar_t* SLATEHALL_GetActiveUserBoard();
SUITE_EXPORT void SLATEHALL_ShowUserBoardSelector(BOOL show);

// Commands and status.
SUITE_EXPORT int SLATEHALL_DocControlCommand(eDocTool command, void* arg);
SUITE_EXPORT int SLATEHALL_WebControlCommand(eWebTool command, void* arg);
SUITE_EXPORT int SLATEHALL_OptionCommand(eOption option, void* arg);
SUITE_EXPORT int SLATEHALL_GetSelectedDocControl(eDocTool& out, void* width);
SUITE_EXPORT int SLATEHALL_GetStatusDocControl(eDocTool what, void* out);

// Contents and documents.
SUITE_EXPORT UINT SLATEHALL_GetContentsLength();
SUITE_EXPORT int SLATEHALL_GetContentsList(wchar_t* buffer, int size, int& count, int& current);
SUITE_EXPORT void SLATEHALL_OpenLocalFile(CStringArray& paths);
SUITE_EXPORT void SLATEHALL_OpenLocalFileWithEdit(const wchar_t* path, BOOL edit);
SUITE_EXPORT int SLATEHALL_SaveEstimateDocumentAll(const wchar_t* userId, int estimateId, int task);
SUITE_EXPORT int SLATEHALL_SavePageEx(const wchar_t* path);
// What is drawn on a page of the opened document (its ink): the pixels where the page
// differs from its picture, as a PNG of the page's size, transparent elsewhere. Get
// gives the active board's current page: its row and the bytes (empty when nothing is
// drawn); 0 for a whiteboard page or none. Put draws such ink back over a row's page
// (1); 0 while there is no such row (a page still arriving); -1 for bytes that are no
// whole picture (damaged, cut short) and -2 for a picture of another size than the page,
// which no later try puts back.
SUITE_EXPORT int SLATEHALL_GetPageInk(int& row, std::vector<unsigned char>& png);
SUITE_EXPORT int SLATEHALL_PutPageInk(int row, const unsigned char* png, int size);
SUITE_EXPORT void SLATEHALL_AddStudent(const wchar_t* id, const wchar_t* name);

// Packets and callbacks.
SUITE_EXPORT int SLATEHALL_ServerPacketReceived(BYTE* text, int chars);
SUITE_EXPORT int SLATEHALL_CallbackWebControlStatus(void* fn);
SUITE_EXPORT int SLATEHALL_CallbackDocUndoStatus(void* fn);
SUITE_EXPORT int SLATEHALL_CallbackDocOpenFile(void* fn);

// Geometry board pass-through and inert exports.
SUITE_EXPORT void SLATEHALL_ShowGGBBoard(BOOL show);
SUITE_EXPORT void SLATEHALL_ChangedPosition();
SUITE_EXPORT int SLATEHALL_SendUMSMessage(int kind, const wchar_t* a, const wchar_t* b, const wchar_t* c);
