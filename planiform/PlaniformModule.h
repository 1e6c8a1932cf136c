#pragma once
// The geometry board's module state: one set per process, set by the exports and read
// by the windows. UI thread only.
#include <string>

#include "planiform/Planiform.h"
#include "planiform/UserMngr.h"

// The common geometry board of the class (stored as the owner's record) and the
// discussion board, handled by name.
inline constexpr wchar_t kCommonGgbBoardId[] = L"LUMORAPLUS4_COMMON_GGB";
inline constexpr wchar_t kDiscussionBoardId[] = L"LUMORAPLUS4_DISCUSSION_WB";
// The caption of the viewer, the wait dialog and the library's message boxes.
inline constexpr wchar_t kGgbTitle[] = L"GeoGebra";
// The file prompts' filter of geometry documents.
inline constexpr wchar_t kGgbFileFilter[] = L"GGB File (*.ggb)|*.ggb||";

struct PlaniformState {
    PlaniformState();

    std::wstring pageAddress;        // the geometry page; rebuilt by Planiform_SetRoomInfo
    std::wstring ownUserId = L"OWNER";
    std::wstring ownerId = L"OWNER";  // the class owner (teacher)
    // The board id of the last successful Planiform_ActiveUser; new content files are
    // named after it.
    std::wstring activeBoardId = kCommonGgbBoardId;
    std::wstring fileServerAddress;
    int fileServerPort = 0;
    DWORD topRoom = 0;
    DWORD subRoom = 0;  // non-zero enables the common board
    std::wstring captureFilePath;
    int userType = GGB_USERTYPE_OWNER;
    int authorityMode = GGB_AUTHORITY_NONE;
    int activeView = GGB_VIEW_NONE;
    BOOL selectorShown = FALSE;
    BOOL realTimeShare = FALSE;
    BOOL discussionMode = FALSE;
    CUserMngr users;
};

PlaniformState& Planiform();
// Back to the state at load: the values above and no users.
void ResetPlaniformState();

// Authority 2 or 3 (edit, full): downloads from the file server.
bool AuthorityAllowsEditing();
// The owner, or a member whose authority allows editing: captures of the page.
bool MayCapture();

// The host name of the suite's web server that serves the geometry page: "WebHost" in
// section "GeoGebra" of "<program folder>/Planiform.ini"; empty (the page in the
// program folder) when not set.
std::wstring GetGGBWebHost();
