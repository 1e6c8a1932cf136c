#include "slatehall/Slatehall.h"

#include <QGuiApplication>
#include <QScreen>

#include <array>
#include <memory>
#include <mutex>

#include "kits/docrender/DocRender.h"
#include "platform/Format.h"
#include "platform/ModuleLog.h"
#include "platform/PathText.h"
#include "platform/ui/RectConvert.h"
#include "platform/ui/Window.h"
#include "slatehall/AnswerSheetFiles.h"
#include "slatehall/BoardSessionPort.h"
#include "slatehall/PageViewerWiring.h"
#include "slatehall/contents/DlgContentsList.h"
#include "slatehall/contents/fileserver/BoardFileServer.h"
#include "slatehall/contents/web/HtmlURLShare.h"
#include "slatehall/contents/web/WebRecordParking.h"
#include "slatehall/contents/web/WebBoardLink.h"
#include "slatehall/contents/web/WebRecords.h"
#include "slatehall/contents/sharing/DocumentOutput.h"
#include "slatehall/dispatch/DocCommandDispatcher.h"
#include "slatehall/engine/canvas/CanvasOutput.h"
#include "slatehall/engine/canvas/GeometryBoard.h"
#include "slatehall/engine/canvas/ViewBoard.h"
#include "slatehall/engine/container/DlgBoardContainer.h"
#include "slatehall/engine/container/StudentList.h"
#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/model/DrawObj.h"
#include "slatehall/engine/model/ObjectDrawing.h"
#include "slatehall/engine/packets/BoardPackets.h"
#include "slatehall/engine/packets/PacketReceiver.h"
#include "slatehall/engine/settings/BoardFolders.h"
#include "slatehall/engine/settings/BoardSettings.h"
#include "slatehall/engine/tools/CanvasInput.h"
#include "slatehall/engine/tools/ToolObj.h"
#include "uikit/BoardSkinTables.h"
#include "uikit/SkinTables.h"

namespace {

constexpr const wchar_t* kCommonGeometryBoard = L"LUMORAPLUS4_COMMON_GGB";

// The module's settings beside the shared board settings; one set per process.
struct ModuleSettings {
    std::wstring fileServerHost;
    int fileServerPort = 7085;
    DWORD topRoom = 0;
    std::wstring userId;
    std::wstring userName;
    std::wstring ownerId;
    std::wstring fileServerPathName;
    int userType = 0;
    int activeView = 0;
    std::wstring umsHost;
    int umsPort = 0;
    BOOL streamServer = FALSE;
    WebControlStatusCallback webStatus = nullptr;
    // Web records that come before the shared web view is made wait here for it.
    std::shared_ptr<CWebRecordParking> webParking;
    DocUndoStatusCallback undoStatus = nullptr;
    std::wstring activeBoardText;      // the text SLATEHALL_GetActiveUserBoard hands out
    bool fileServerGiven = false;      // SLATEHALL_SetFileServerInfo since the last start
};

ModuleSettings& Module()
{
    static ModuleSettings settings;
    return settings;
}

std::unique_ptr<CDlgBoardContainer>& Container()
{
    static std::unique_ptr<CDlgBoardContainer> container;
    return container;
}

CViewBoard* ActiveCanvas() { return Container() ? Container()->ActiveView() : nullptr; }

// The container as the packet layer's threads (receive entry, upload worker) see it:
// set once the container is ready, cleared before it goes.
std::mutex g_packetHostMutex;
CDlgBoardContainer* g_packetHost = nullptr;

void AttachPacketHost(CDlgBoardContainer* container)
{
    {
        std::lock_guard lock(g_packetHostMutex);
        g_packetHost = container;
    }
    if (!container) {
        SetBoardPacketHost({});
        return;
    }
    SetBoardPacketHost({
        [] {
            std::lock_guard lock(g_packetHostMutex);
            return g_packetHost != nullptr;
        },
        [] {
            std::lock_guard lock(g_packetHostMutex);
            return g_packetHost ? g_packetHost->LockedActiveBoardId() : std::wstring();
        },
        [] {
            std::lock_guard lock(g_packetHostMutex);
            return g_packetHost ? g_packetHost->LockedActivePageKey() : std::wstring();
        },
    });
}

// What the drawing settings record and the shared web view find of the board library.
void InstallBoardRegistries()
{
    SetDrawTypeRegistry(BoardDrawTypeRegistry());

    WebBoardLink link;
    link.hasPacketPrototype = [](int type) { return FindPacketPrototype(type) != nullptr; };
    link.postLocalPacket = [](int type, const BYTE* body, int size) {
        return body && size > 0 && PostLocalPacket(type, boardpkt::ByteView(body, static_cast<std::size_t>(size)));
    };
    link.boardFolder = [] { return Container() ? GetBoardFolder() : std::wstring(); };
    link.addWebPageContent = [](const std::wstring& pageName, const std::wstring& imagePath) {
        if (Container() && !Container()->Boards().empty() && Container()->Boards().front().view)
            Container()->Boards().front().view->AddWebPageContent(pageName, imagePath);
    };
    // The packet layer hands the web view whole bodies, large ones included: there is
    // no separate big-packet buffer to read.
    link.statusCallback = [] { return Module().webStatus; };
    SetWebBoardLink(std::move(link));
}

constexpr int kWebViewId = 4101;

// The shared web view, made the first time the host shows or drives it: a board that
// never shows web pages starts no browser engine.
CHtmlURLShare* SharedWebView()
{
    if (!Container())
        return nullptr;
    if (auto* web = dynamic_cast<CHtmlURLShare*>(Container()->SharedWebWidget()))
        return web;
    auto* web = new CHtmlURLShare(Container().get());
    platform::SetDlgCtrlID(web, kWebViewId);
    web->SetUserId(kCommonBoardId, kCommonBoardId);
    web->hide();
    Container()->SetSharedWebView(web, web->GetSafeHwnd());
    if (Module().webParking)
        Module().webParking->Attach(Container()->SharedWebView());
    return web;
}

// The active board's file server manager; null until its canvas made one.
CMngrFileServer* ActiveFileServer()
{
    CViewBoard* canvas = ActiveCanvas();
    return canvas ? dynamic_cast<CMngrFileServer*>(canvas->GetFileServer()) : nullptr;
}

// Every canvas's file server manager reads the host's settings of this module; a
// shared web address goes to the shared web view when it exists and belongs to the
// board (a board that never showed web pages starts no browser for it).
void InstallFileServers()
{
    BoardFileServerSetup setup;
    setup.settings = [] {
        const ModuleSettings& module = Module();
        BoardFileSettings settings;
        settings.userId = module.userId;
        settings.userName = module.userName;
        settings.ownerId = module.ownerId;
        settings.userType = module.userType;
        settings.fileServerAddress = module.fileServerHost;
        settings.fileServerPort = module.fileServerPort;
        for (const auto& [id, name] : GetStudents())
            settings.students.push_back({id, name});
        return settings;
    };
    setup.webUrl = [](const std::wstring& boardId, const std::wstring& address) {
        auto* web = Container() ? dynamic_cast<CHtmlURLShare*>(Container()->SharedWebWidget()) : nullptr;
        if (!web || web->BoardId() != boardId)
            return;
        const TypedRecord record = WebPageRecord{address};
        platform::SendMessage(web->GetSafeHwnd(), WM_TYPEDRECORD, 0, reinterpret_cast<LPARAM>(&record));
    };
    setup.serverGiven = [] { return Module().fileServerGiven; };
    InstallBoardFileServer(std::move(setup));
    // Files dropped on a canvas open through that board's file-server manager.
    SetDropOpener([](CViewBoard& view, const std::wstring& path, int first) {
        auto* manager = dynamic_cast<CMngrFileServer*>(view.GetFileServer());
        return manager ? manager->OpenContent(path, first) : 0;
    });
}

void DetachContainer()
{
    if (!Container())
        return;
    AttachPacketHost(nullptr);
    Container()->StopPacketWorkers();
    Container().reset();
    Module().webParking.reset();
}

std::wstring Text(const wchar_t* text) { return text ? text : L""; }

void EnsureSkins()
{
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    InitSkinTables(BoardSkinTables());
    ChangeSkinLanguage(0);
    InitSkinResources();
}

}  // namespace

// ---- start, stop and placement -------------------------------------------------------

int SLATEHALL_Initialize(HWND boardParent, RECT* boardRect, HWND listParent, RECT* listRect, HWND, RECT*)
{
    if (!boardParent || !boardRect)
        return 0;
    QWidget* parent = platform::FromHandle(boardParent);
    if (!parent)
        return 0;
    EnsureSkins();
    // What LibreOffice runs of this account's that were killed left (the lessons' copies)
    // goes now, not only at the next conversion.
    docrender::ClearLeftOfficeRuns();
    // The drawing tools and canvas input, before the first canvas is made; then the
    // whole registry, tools and packets together.
    InstallBoardTools();
    InstallDocCommands();
    SetActiveCanvasProvider([] { return ActiveCanvas(); });
    InstallBoardRegistries();
    // The board's requests go over the session's packet connection from its first board on.
    WireBoardToSession();
    SetBoardNoticeHandler(ShowBoardNotice);
    InstallFileServers();
    CDlgBoardContainer::SetContentsListFactory(&MakeBoardContentsList);
    InstallPageViewerLink([] { return ActiveCanvas(); });
    // A second initialisation replaces the first container; the first one is stopped.
    DetachContainer();
    auto container = std::make_unique<CDlgBoardContainer>(parent);
    container->SetBoardArea(nullptr, boardRect);
    QWidget* listWidget = listParent ? platform::FromHandle(listParent) : nullptr;
    container->SetListArea(listWidget, listRect);
    if (!container->OnInitDialog())
        return 0;
    Module().webParking = std::make_shared<CWebRecordParking>();
    container->SetWebRecordParking(Module().webParking);
    container->hide();
    Container() = std::move(container);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        SetDesktopDpiY(static_cast<int>(screen->logicalDotsPerInchY() + 0.5));
    SetPacketAuthorityMode(GetBoardSettings().authorityMode);
    AttachPacketHost(Container().get());
    return 1;
}

int SLATEHALL_Finalize()
{
    // The viewer shows the boards' items: it closes before the boards go. The packet
    // workers stop before the boards release their surfaces.
    RemovePageViewerLink();
    DetachContainer();
    BoardSettings& settings = GetBoardSettings();
    settings.authorityMode = 1;
    SetPacketAuthorityMode(1);
    settings.subView = 0;
    Module().userType = 0;
    Module().fileServerGiven = false;
    Module().activeView = 0;
    return 1;
}

void SLATEHALL_ReSizeBoard(HWND parent, RECT* rect)
{
    if (Container())
        Container()->SetBoardArea(parent ? platform::FromHandle(parent) : nullptr, rect);
}

void SLATEHALL_ReSizeContentsList(HWND parent, RECT* rect)
{
    if (Container())
        Container()->SetListArea(parent ? platform::FromHandle(parent) : nullptr, rect);
}

RECT SLATEHALL_GetContentRect()
{
    if (!Container())
        return {};
    return platform::ScreenRectOf(*Container());
}

void SLATEHALL_SetMessageHandle(HWND window)
{
    if (Container())
        Container()->SetMessageWindow(window);
}

void SLATEHALL_SetLanguageID(WORD languageId)
{
    ChangeSkinLanguage(languageId);
    GetGeometryBoard().SetLanguageID(languageId);
}

// ---- host settings -------------------------------------------------------------------

void SLATEHALL_SetFileServerInfo(const wchar_t* host, int port, DWORD topRoom, DWORD roomId, const wchar_t* userId,
                                 const wchar_t* userName)
{
    if (!Container())
        return;
    ModuleSettings& module = Module();
    module.fileServerHost = Text(host);
    module.fileServerPort = port;
    GetBoardSettings().fileServer = platform::FormatW(L"%s:%d", module.fileServerHost.c_str(), port);
    module.topRoom = topRoom;
    GetBoardSettings().roomId = roomId;
    module.userId = Text(userId);
    module.userName = Text(userName);
    SetCurrentOwnerId(module.userId);
    GetBoardSettings().userId = module.userId;
    GetGeometryBoard().SetRoomInfo(module.fileServerHost.c_str(), port, topRoom, roomId, module.userId.c_str());
    // The boards' file server managers start their links to the file-sharing program
    // now that its address is known.
    module.fileServerGiven = true;
    for (const auto& board : Container()->Boards())
        if (board.view)
            StartBoardFileServer(*board.view);
}

void SLATEHALL_SetUserInfo(const wchar_t* userId, const wchar_t* userName)
{
    Module().userId = Text(userId);
    Module().userName = Text(userName);
    SetCurrentOwnerId(Module().userId);
    GetBoardSettings().userId = Module().userId;
}

void SLATEHALL_SetOwnerID(const wchar_t* ownerId) { Module().ownerId = Text(ownerId); }

void SLATEHALL_SetFileServerPathName(const wchar_t* pathName)
{
    if (Container())
        Module().fileServerPathName = Text(pathName);
}

void SLATEHALL_SetFileStoragePath(const wchar_t* path) { GetBoardSettings().storageBase = Text(path); }
void SLATEHALL_SetImageSavePath(const wchar_t* path) { GetBoardSettings().imageSavePath = Text(path); }
void SLATEHALL_SetPageTitle(const wchar_t* title) { GetBoardSettings().pageTitle = Text(title); }

void SLATEHALL_SetProjectID(eProjectID project, eProjectID subProject)
{
    GetBoardSettings().project = project;
    GetBoardSettings().subProject = subProject;
    SetBoardProjectId(project);
}

void SLATEHALL_SetUserType(eUserType type)
{
    Module().userType = type;
    GetGeometryBoard().SetUserType(type);
}

void SLATEHALL_SetEstimateMode(BOOL estimate) { GetBoardSettings().estimateMode = estimate; }

void SLATEHALL_SetUMSServerInfo(const wchar_t* host, int port)
{
    Module().umsHost = Text(host);
    Module().umsPort = port;
}

void SLATEHALL_SetUseStreamServer(BOOL use) { Module().streamServer = use; }
void SLATEHALL_SetFtpType(eFtpType) {}

// ---- authority and views ---------------------------------------------------------------

int SLATEHALL_SetAuthorityMode(eAuthorityMode mode)
{
    if (!ActiveCanvas())
        return 0;
    // -1 only asks the canvas to take the mode already stored for its dropped files;
    // any value outside the four modes is refused before anything keeps or passes it.
    if (mode == -1) {
        SetAuthorityMode(*ActiveCanvas(), -1);
        return 1;
    }
    if (mode < AUTHORITY_NONE || mode > AUTHORITY_FULL) {
        platform::LogWriteln(1, L"[Slatehall] authority mode %d refused", static_cast<int>(mode));
        return 0;
    }
    GetBoardSettings().authorityMode = mode;
    SetPacketAuthorityMode(mode);
    SetAuthorityMode(*ActiveCanvas(), mode);
    GetGeometryBoard().SetAuthorityMode(mode);
    return 1;
}

int SLATEHALL_ChangeView(eViewActive view)
{
    if (!Container())
        return 0;
    int applied = view;
    if (view == VIEW_SUB_A || view == VIEW_SUB_B) {
        if (GetBoardSettings().project != kProjectSubViews)
            return 0;
        if (CViewBoard* canvas = ActiveCanvas())
            canvas->SelectSubView(view);
        applied = VIEW_BOARD;
    }
    Module().activeView = applied;
    // The web view is made before the container lays out view 2, which places it
    // (and again at every resize).
    if (applied == VIEW_WEB)
        SharedWebView();
    Container()->ApplyView(applied);
    return 1;
}

eViewActive SLATEHALL_GetActiveView()
{
    const int view = Module().activeView;
    const int subView = GetBoardSettings().subView;
    if (GetBoardSettings().project == kProjectSubViews && view == VIEW_BOARD && (subView == 4 || subView == 5))
        return static_cast<eViewActive>(subView);
    return static_cast<eViewActive>(view);
}

// ---- user boards -----------------------------------------------------------------------

int SLATEHALL_AddUserBoard(const wchar_t* id, const wchar_t* name)
{
    if (!Container() || !Container()->CreateUserBoard(id, name))
        return 0;
    GetGeometryBoard().AddUser(Text(id).c_str(), Text(name).c_str());
    return 1;
}

int SLATEHALL_RemoveUserBoard(const wchar_t* id)
{
    if (!Container() || !Container()->RemoveUserBoard(id))
        return 0;
    GetGeometryBoard().RemoveUser(Text(id).c_str());
    return 1;
}

int SLATEHALL_ActiveUserBoard(const wchar_t* id)
{
    if (!Container() || !Container()->SelectUserBoard(id))
        return 0;
    const std::wstring key = Text(id);
    GetGeometryBoard().ActiveUser(platform::EqualNoCase(key, kCommonBoardId) ? kCommonGeometryBoard : key.c_str());
    return 1;
}

const wchar_t* SLATEHALL_GetActiveUserBoard()
{
    if (!Container())
        return nullptr;
    Module().activeBoardText = Container()->IsSingleBoard() ? Container()->ActiveId() : std::wstring();
    return Module().activeBoardText.c_str();
}

void SLATEHALL_ShowUserBoardSelector(BOOL show)
{
    if (Container())
        Container()->ShowUserBoardSelector(show);
}

// ---- commands and status -----------------------------------------------------------------

int SLATEHALL_DocControlCommand(eDocTool command, void* arg)
{
    return Container() ? Container()->DispatchDocCommand(command, arg) : 0;
}

int SLATEHALL_WebControlCommand(eWebTool command, void* arg)
{
    CHtmlURLShare* web = SharedWebView();
    return web ? web->WebControlCommand(arg, command) : 0;
}

int SLATEHALL_OptionCommand(eOption option, void* arg)
{
    CViewBoard* canvas = ActiveCanvas();
    return canvas ? OptionCommand(*canvas, option, arg) : 0;
}

int SLATEHALL_GetSelectedDocControl(eDocTool& out, void* width)
{
    CViewBoard* canvas = ActiveCanvas();
    int docTool = 0;
    if (!canvas || !GetSelectedDocControl(*canvas, docTool, static_cast<int*>(width)))
        return 0;
    out = static_cast<eDocTool>(docTool);
    return 1;
}

int SLATEHALL_GetStatusDocControl(eDocTool what, void* out)
{
    CViewBoard* canvas = ActiveCanvas();
    return canvas ? GetDocControlStatus(*canvas, what, static_cast<int*>(out)) : 0;
}

// ---- contents and documents ----------------------------------------------------------------

UINT SLATEHALL_GetContentsLength()
{
    CViewBoard* canvas = ActiveCanvas();
    return canvas ? GetContentsLength(*canvas) : 0;
}

int SLATEHALL_GetContentsList(wchar_t* buffer, int size, int& count, int& current)
{
    CViewBoard* canvas = ActiveCanvas();
    return canvas ? GetContentsList(*canvas, buffer, size, count, current) : 0;
}

// Opening files goes through the active board's file-server manager; nothing is
// opened before its canvas made one.
void SLATEHALL_OpenLocalFile(CStringArray& paths)
{
    if (CMngrFileServer* manager = ActiveFileServer())
        manager->OpenLocalFiles(paths);
}

void SLATEHALL_OpenLocalFileWithEdit(const wchar_t* path, BOOL edit)
{
    CMngrFileServer* manager = ActiveFileServer();
    if (manager && path && *path)
        manager->OpenLocalFileWithEdit(path, edit);
}

int SLATEHALL_SaveEstimateDocumentAll(const wchar_t* userId, int estimateId, int task)
{
    CViewBoard* canvas = ActiveCanvas();
    CDlgContentsList* list = canvas ? ContentsListOf(canvas->GetContentsList()) : nullptr;
    return list && userId ? SaveForGrading(*list, userId, estimateId, task, GetAnswerSheetFiles()) : 0;
}

int SLATEHALL_GetPageInk(int& row, std::vector<unsigned char>& png)
{
    CViewBoard* canvas = ActiveCanvas();
    CDlgContentsList* list = canvas ? ContentsListOf(canvas->GetContentsList()) : nullptr;
    const std::optional<PageInk> ink = list ? CurrentPageInk(*list) : std::nullopt;
    if (!ink)
        return 0;
    row = ink->row;
    png.assign(ink->png.begin(), ink->png.end());
    return 1;
}

int SLATEHALL_PutPageInk(int row, const unsigned char* png, int size)
{
    CViewBoard* canvas = ActiveCanvas();
    CDlgContentsList* list = canvas ? ContentsListOf(canvas->GetContentsList()) : nullptr;
    if (!list)
        return 0;
    if (!png || size <= 0)
        return -1;
    switch (PutPageInk(*list, row, QByteArray(reinterpret_cast<const char*>(png), size))) {
    case InkPut::Put: return 1;
    case InkPut::NotYet: return 0;
    case InkPut::Damaged: return -1;
    case InkPut::OtherSize: return -2;
    }
    return 0;
}

int SLATEHALL_SavePageEx(const wchar_t* path)
{
    CViewBoard* canvas = ActiveCanvas();
    return canvas ? SavePageEx(*canvas, path) : 0;
}

void SLATEHALL_AddStudent(const wchar_t* id, const wchar_t* name) { AddStudent(id, name); }

// ---- packets and callbacks ---------------------------------------------------------------------

// Any thread: the text goes into the container's receive ring.
int SLATEHALL_ServerPacketReceived(BYTE* text, int chars)
{
    {
        std::lock_guard lock(g_packetHostMutex);
        if (!g_packetHost)
            return 0;
    }
    return ServerPacketReceivedEntry(text, chars);
}

int SLATEHALL_CallbackWebControlStatus(void* fn)
{
    if (!Container())
        return 0;
    Module().webStatus = reinterpret_cast<WebControlStatusCallback>(fn);
    return 1;
}

int SLATEHALL_CallbackDocUndoStatus(void* fn)
{
    if (!Container())
        return 0;
    Module().undoStatus = reinterpret_cast<DocUndoStatusCallback>(fn);
    SetUndoStatusCallback(Module().undoStatus);
    return 1;
}

int SLATEHALL_CallbackDocOpenFile(void* fn)
{
    if (!Container())
        return 0;
    GetBoardSettings().docOpenFile = reinterpret_cast<::DocOpenFileCallback>(fn);
    return 1;
}

// ---- geometry board and inert exports --------------------------------------------------------------

void SLATEHALL_ShowGGBBoard(BOOL show) { GetGeometryBoard().ShowGGBBoard(show); }
void SLATEHALL_ChangedPosition() { GetGeometryBoard().ChangedPosition(); }

int SLATEHALL_SendUMSMessage(int kind, const wchar_t*, const wchar_t*, const wchar_t*)
{
    return kind >= 0 && kind <= 3 ? 1 : 0;
}
