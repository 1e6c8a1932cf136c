#include "planiform/PlaniformModule.h"

#include "planiform/GGBPageAddress.h"
#include "platform/Profile.h"
#include "platform/SpecialFolders.h"

PlaniformState::PlaniformState() : pageAddress(GetGGBPageAddress(L"")) {}

PlaniformState& Planiform()
{
    static PlaniformState state;
    return state;
}

void ResetPlaniformState()
{
    PlaniformState& state = Planiform();
    state.users.RemoveAllUsers();
    state.pageAddress = GetGGBPageAddress(L"");
    state.ownUserId = L"OWNER";
    state.ownerId = L"OWNER";
    state.activeBoardId = kCommonGgbBoardId;
    state.fileServerAddress.clear();
    state.fileServerPort = 0;
    state.topRoom = 0;
    state.subRoom = 0;
    state.captureFilePath.clear();
    state.userType = GGB_USERTYPE_OWNER;
    state.authorityMode = GGB_AUTHORITY_NONE;
    state.activeView = GGB_VIEW_NONE;
    state.selectorShown = FALSE;
    state.realTimeShare = FALSE;
    state.discussionMode = FALSE;
}

bool AuthorityAllowsEditing()
{
    const int mode = Planiform().authorityMode;
    return mode == GGB_AUTHORITY_EDIT || mode == GGB_AUTHORITY_FULL;
}

bool MayCapture() { return Planiform().userType != GGB_USERTYPE_MEMBER || AuthorityAllowsEditing(); }

std::wstring GetGGBWebHost()
{
    const std::wstring file = platform::SpecialFolderW(platform::Folder::Program) + L"/Planiform.ini";
    return platform::ReadProfileString(file, L"GeoGebra", L"WebHost");
}
