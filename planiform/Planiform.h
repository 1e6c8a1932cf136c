#pragma once
// Planiform: the geometry board. A skinned viewer laid over the board area of its host
// shows the geometry page and keeps a list of geometry documents (.ggb files held as
// base64 text) for every user board of the class. The board library is its only
// caller; the library talks back only by posting UM_GGB_VISIBILITY and then
// UM_GGB_CAPTURE_READY to the host window after a capture, and by handing out the path
// of the captured picture.
//
// Every export runs on the host's UI thread. The exports that need the viewer do
// nothing before Planiform_Init or after Planiform_Release.
#include "platform/Rect.h"
#include "platform/WinTypes.h"

class QWidget;

// Posted to the host window (wParam 0) after a capture: first the viewer hid itself,
// then the picture is ready (lParam: 0 paste into the current document, 1 new document).
constexpr UINT UM_GGB_CAPTURE_READY = 5034;
constexpr UINT UM_GGB_VISIBILITY = 5035;

// The board library's numbering.
enum eGGB_UserType : int { GGB_USERTYPE_OWNER = 0, GGB_USERTYPE_MEMBER = 1 };
enum eGGB_AuthorityMode : int {
    GGB_AUTHORITY_NONE = 0,
    GGB_AUTHORITY_VIEW = 1,
    GGB_AUTHORITY_EDIT = 2,
    GGB_AUTHORITY_FULL = 3,
};
// 1: the board view, the only view in which the viewer may stay on screen.
enum GGB_eViewActive : int { GGB_VIEW_NONE = 0, GGB_VIEW_BOARD = 1, GGB_VIEW_WEB = 2 };

// Makes a user's board active: 1, or 0 when no user record has that id.
// "LUMORAPLUS4_COMMON_GGB" names the common board (the owner's record),
// "LUMORAPLUS4_DISCUSSION_WB" switches the teacher's viewer into discussion mode.
SUITE_EXPORT int Planiform_ActiveUser(const wchar_t* boardId);
// Adds a member's board: 1 added; 0 for the owner's id, an id already there, and on a
// member's client for any id but its own.
SUITE_EXPORT int Planiform_AddUser(const wchar_t* userId, const wchar_t* displayName);
// Stores the view; the viewer hides unless the view is 1 and no selector is shown. 1.
SUITE_EXPORT int Planiform_ChangeView(GGB_eViewActive view);
// Lays the viewer over the host window again.
SUITE_EXPORT void Planiform_ChangedPosition();
// The last capture's picture path into `buffer` (MAX_PATH characters): 1; 0 with the
// buffer untouched while there is none.
SUITE_EXPORT int Planiform_GetCaptureFilePath(wchar_t* buffer);
// Makes the hidden manager window as a child of `host`: 1, or 0 when it cannot be made.
SUITE_EXPORT int Planiform_Init(const wchar_t* programFileName, QWidget* host, RECT rect);
// Asks a title and opens a new empty 2D document for the active user.
SUITE_EXPORT void Planiform_OpenEmptyGGBFile();
// Adds a .ggb file as a document of the active user and shows it.
SUITE_EXPORT void Planiform_OpenGGBFile(const wchar_t* path);
SUITE_EXPORT void Planiform_RealTimeShare(int on);
// Destroys the manager window and with it the viewer.
SUITE_EXPORT void Planiform_Release();
// Removes the user with its documents (hiding the viewer when it shows one). 1.
SUITE_EXPORT int Planiform_RemoveUser(const wchar_t* userId);
SUITE_EXPORT int Planiform_SetAuthorityMode(eGGB_AuthorityMode mode);
// Kept for the callers; the page address comes from the library's settings.
SUITE_EXPORT void Planiform_SetGGBLoadPage(const wchar_t* address);
SUITE_EXPORT void Planiform_SetLanguageID(WORD languageId);
SUITE_EXPORT void Planiform_SetOwnerID(const wchar_t* ownerId);
SUITE_EXPORT void Planiform_SetRoomInfo(const wchar_t* serverAddress, int port, DWORD topRoom, DWORD subRoom,
                                        const wchar_t* ownUserId);
SUITE_EXPORT void Planiform_SetUserType(eGGB_UserType type);
// Shows the viewer, or hides it when it is on screen (a second show request hides it).
SUITE_EXPORT void Planiform_ShowGGBBoard(int show);
SUITE_EXPORT void Planiform_ShowUserBoardSelector(int shown);
// Opens the selected document of the active user in the viewer.
SUITE_EXPORT void Planiform_SyncGGBFiles();
