#include "planiform/Planiform.h"

#include "common/filetransfer/DlgFileTransfer.h"
#include "planiform/BoardDocs.h"
#include "planiform/GGBPageAddress.h"
#include "planiform/PlaniformMngr.h"
#include "planiform/PlaniformModule.h"
#include "planiform/PlaniformSkin.h"
#include "platform/Registry.h"
#include "platform/TextCodec.h"
#include "uikit/SkinTables.h"

namespace {

// The browser emulation value that puts the page into the browser's IE9 standards mode.
constexpr const wchar_t* kBrowserEmulationKey =
    L"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION";
constexpr const wchar_t* kBrowserEmulationIE9 = L"9000";
// The transfer dialog's layout rows: the popup and its status line.
constexpr TransferLayout kTransferLayout{4107, 4108};

std::wstring Text(const wchar_t* text) { return text ? text : L""; }

// The shared transfer dialog on the geometry board's popup skin.
class CGgbFileTransferDlg : public CDlgFileTransfer {
public:
    CGgbFileTransferDlg(const std::wstring& sourcePath, const std::wstring& folder)
        : CDlgFileTransfer(PlaniformManager().Host(), kDownload, sourcePath.c_str(), folder.c_str(), L"", L"",
                           TransferServer{Planiform().fileServerAddress, Planiform().fileServerPort}, kTransferLayout)
    {
        m_frameSkin = kGgbPopupSkin;
    }
};

// A missing content file is fetched from the file server with the transfer dialog,
// owned by the host window.
BOOL DownloadWithTransferDialog(const std::wstring& sourcePath, const std::wstring& folder)
{
    CGgbFileTransferDlg dialog(sourcePath, folder);
    return dialog.DoModal() == IDOK ? TRUE : FALSE;
}

// The library's application object: the skin tables are taken at load; the pictures
// and the font face are read once a Qt application exists, at the first
// Planiform_Init (a host that links the library makes its application only after
// loading it). The tables are released when the library unloads.
class CPlaniformApp {
public:
    CPlaniformApp()
    {
        InitSkinTables(PlaniformSkinTables());
        SetBoardDocDownloader(&DownloadWithTransferDialog);
    }
    ~CPlaniformApp()
    {
        SetBoardDocDownloader({});
        ReleaseSkinTables();
    }
    CPlaniformApp(const CPlaniformApp&) = delete;
    CPlaniformApp& operator=(const CPlaniformApp&) = delete;

    void InitInstance()
    {
        if (m_started)
            return;
        m_started = true;
        ChangeSkinLanguage(0);
        InitSkinResources();
    }

private:
    bool m_started = false;
};

CPlaniformApp theApp;

}  // namespace

int Planiform_Init(const wchar_t* programFileName, QWidget* host, RECT rect)
{
    CPlaniformMngr& manager = PlaniformManager();
    if (!manager.CreateWindow(host, rect))
        return 0;
    theApp.InitInstance();
    {
        CPlaniformMngr::Hold hold(manager);
        // The page's browser mode, kept under the host program's name; a store that
        // cannot be written changes nothing else.
        if (programFileName && *programFileName)
            platform::RegistryKey::WriteString(platform::RegistryHive::LocalMachine, kBrowserEmulationKey,
                                               programFileName, kBrowserEmulationIE9);
    }
    return 1;
}

void Planiform_Release() { PlaniformManager().DestroyWindow(); }

void Planiform_SetLanguageID(WORD languageId) { ChangeSkinLanguage(languageId); }

void Planiform_SetRoomInfo(const wchar_t* serverAddress, int port, DWORD topRoom, DWORD subRoom,
                           const wchar_t* ownUserId)
{
    PlaniformState& state = Planiform();
    state.fileServerAddress = Text(serverAddress);
    state.fileServerPort = port;
    state.topRoom = topRoom;
    state.subRoom = subRoom;
    state.ownUserId = Text(ownUserId);
    state.pageAddress = GetGGBPageAddress(GetGGBWebHost());
    PlaniformManager().SetUpCommonBoard();
}

void Planiform_SetOwnerID(const wchar_t* ownerId)
{
    Planiform().ownerId = Text(ownerId);
    PlaniformManager().SetUpCommonBoard();
}

void Planiform_SetUserType(eGGB_UserType type) { Planiform().userType = type; }

int Planiform_SetAuthorityMode(eGGB_AuthorityMode mode) { return PlaniformManager().SetAuthorityMode(mode); }

void Planiform_SetGGBLoadPage(const wchar_t*) {}

void Planiform_RealTimeShare(int on) { Planiform().realTimeShare = on ? TRUE : FALSE; }

int Planiform_ChangeView(GGB_eViewActive view) { return PlaniformManager().ChangeView(view); }

void Planiform_ChangedPosition() { PlaniformManager().ChangedPosition(); }

void Planiform_ShowUserBoardSelector(int shown) { PlaniformManager().ShowUserBoardSelector(shown); }

void Planiform_ShowGGBBoard(int show) { PlaniformManager().ShowGGBBoard(show); }

int Planiform_AddUser(const wchar_t* userId, const wchar_t* displayName)
{
    return PlaniformManager().AddUser(Text(userId), displayName);
}

int Planiform_RemoveUser(const wchar_t* userId) { return PlaniformManager().RemoveUser(Text(userId)); }

int Planiform_ActiveUser(const wchar_t* boardId) { return PlaniformManager().ActiveUser(Text(boardId)); }

void Planiform_SyncGGBFiles() { PlaniformManager().SyncGGBFilesEx(); }

void Planiform_OpenGGBFile(const wchar_t* path)
{
    if (PlaniformManager().HasWindow() && path)
        PlaniformManager().OpenGGBFile(path);
}

void Planiform_OpenEmptyGGBFile()
{
    if (PlaniformManager().HasWindow())
        PlaniformManager().OpenEmptyGGBFile(false);
}

int Planiform_GetCaptureFilePath(wchar_t* buffer)
{
    const std::wstring& path = Planiform().captureFilePath;
    if (!buffer || path.empty())
        return 0;
    platform::CopyToBuffer(buffer, MAX_PATH, path);
    return 1;
}
