#include "inkvale/shell/InkvaleApp.h"

#include <QApplication>
#include <QTimer>

#include <clocale>

#include "inkvale/record/Tapewright.h"
#include "inkvale/shell/ConfigFile.h"
#include "inkvale/shell/InkvaleDlg.h"
#include "inkvale/shell/RoadMessageBox.h"
#include "inkvale/shell/ShellHelpers.h"
#include "inkvale/shell/SwitchLine.h"
#include "inkvale/shell/UnhandledException.h"
#include "inkvale/ui/InkvaleSkin.h"
#include "platform/ModuleLog.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/QuitSignals.h"
#include "uikit/CustMessageBox.h"
#include "uikit/Language.h"
#include "uikit/SkinTables.h"

namespace {

constexpr UINT kAlreadyRunningText = 555;
constexpr UINT kAlreadyRunningCaption = 464;

// The log console: 150 columns and 4000 lines; nothing without the logger.
void StartConsoleLog()
{
    using UseConsoleFn = void (*)(BOOL, short, short);
    if (const auto useConsole = reinterpret_cast<UseConsoleFn>(platform::LoggerExport("Logger_UseConsole")))
        useConsole(TRUE, 150, 4000);
}

}  // namespace

CInkvaleApp::CInkvaleApp(std::vector<std::wstring> args) : m_args(std::move(args)), m_context(m_config), m_mainWnd(m_context)
{
    UseInkvaleSkin();
    std::setlocale(LC_ALL, "");
}

CInkvaleApp::~CInkvaleApp() = default;

BOOL CInkvaleApp::InitInstance()
{
    // Only the owner window's WM_CLOSE ends the run, never a last window that closes.
    QApplication::setQuitOnLastWindowClosed(false);
    // A run asks its person, whatever an earlier run in this process was asked to end by.
    platform::AskModalsAgain();
    InstallUnhandledExceptionFilter();
    StartConsoleLog();
    // Without folders of its own that no other account can change (no HOME, a data
    // folder another account may write to) its lock could be split and its files read
    // or replaced: it does not start, says why, and ends with a non-zero exit.
    if (const std::wstring problem = platform::OwnFoldersProblem(); !problem.empty()) {
        const std::wstring why = NoOwnFoldersWords(problem);
        platform::LogWriteln(FALSE, L"CInkvaleApp::InitInstance => %s", why.c_str());
        m_exitCode = 1;
        CCustMessageBox box(nullptr, why.c_str(), L"Inkvale", MB_ICONSTOP);
        box.DoModal();
        return FALSE;
    }
    // The box of a second start comes before the switch line, the language and the
    // skin pictures: it speaks the system's language and has no pictures yet.
    bool existed = false;
    if (!m_instanceLock.Create(kInkvaleInstanceLock, existed)) {
        // Without its lock a second copy could run beside this one: it does not start,
        // and says why.
        const std::wstring why = NoInstanceLockWords(platform::NamedMutexFolderProblem());
        platform::LogWriteln(FALSE, L"CInkvaleApp::InitInstance => %s", why.c_str());
        m_exitCode = 1;
        CCustMessageBox box(nullptr, why.c_str(), L"Inkvale", MB_ICONSTOP);
        box.DoModal();
        return FALSE;
    }
    if (existed) {
        CCustMessageBox box(nullptr, kAlreadyRunningText, kAlreadyRunningCaption, MB_ICONSTOP);
        box.DoModal();
        return FALSE;
    }
    ParseCommandLine(m_config, m_args);
    SelectUILanguage(m_config.m_wLangId, UILanguageId());
    m_config.m_wLangId = UILanguageId();
    InitSkinResources();
    InitUserFolders(m_config);
    RegisterFileClientKit();
    // Asked to end (a logout, Ctrl+C, a closed terminal): the run ends without a
    // question, a running recording finished and kept for its hand-in at the next start.
    // The signals are taken before the main window is made: it shows, and may ask a
    // question, while it is still being made. A signal then ends every box unanswered,
    // and the run ends from its own event loop once the window is made, never from a
    // loop inside its making.
    m_starting = true;
    m_quitAsked = false;
    platform::HandleQuitSignals(qApp, [this](int) {
        if (m_starting) {
            m_quitAsked = true;
            platform::EndModalsUnanswered();
        } else {
            EndOnSignal();
        }
    });
    const BOOL created = m_mainWnd.Create();
    m_starting = false;
    if (!created)
        return FALSE;
    if (m_quitAsked)
        QTimer::singleShot(0, qApp, [this] { EndOnSignal(); });
    return TRUE;
}

void CInkvaleApp::EndOnSignal()
{
    // A wait that runs the event loop (the paper's fetch, a submission) holds windows
    // and state on its stack: the end comes from the program's own loop once it has
    // returned, and what it does then (the sheet kept) sees what the wait brought. Any
    // box ends unanswered now, so the wait's caller goes on without asking.
    if (platform::NestedWaitRuns()) {
        platform::EndModalsUnanswered();
        platform::AfterModals([this] { QTimer::singleShot(0, qApp, [this] { EndOnSignal(); }); });
        return;
    }
    if (CInkvaleDlg* dlg = m_mainWnd.MainDialog()) {
        dlg->CloseOnSignal();
    } else {
        platform::EndModalsUnanswered();
        QApplication::quit();
    }
}

int CInkvaleApp::Run()
{
    m_exitCode = QApplication::exec();
    return m_exitCode;
}

int CInkvaleApp::ExitInstance()
{
    if (m_mainWnd.IsWindowCreated())
        m_mainWnd.DestroyWindow();
    CTapewright::Uninitialize();
    FreeSkinResources();
    m_instanceLock.Close();
    return m_exitCode;
}
