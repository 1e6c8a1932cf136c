#include "freshet/UpdateWorkflow.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "freshet/ComeExeWareUtil.h"
#include "freshet/Freshet.h"
#include "freshet/InstallNotice.h"
#include "freshet/MoveJournal.h"
#include "freshet/ShellRun.h"
#include "freshet/StringTable.h"
#include "freshet/Timing.h"
#include "freshet/FinishForward.h"
#include "freshet/UnzipMove.h"
#include "platform/Format.h"
#include "platform/ModuleLog.h"
#include "platform/TextCodec.h"

namespace {

std::wstring g_secondStageProgram;

void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(GetFreshetTiming().lookupSettleMs)); }

bool FileExists(const std::wstring& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(platform::ToUtf8(path), ec);
}

// The unpack folder with whatever is left in it; never the archive itself.
void RemoveUnpackFolder(const std::wstring& archive)
{
    const std::wstring folder = UnpackFolderOf(archive);
    std::error_code ec;
    if (folder != archive && std::filesystem::is_directory(std::filesystem::symlink_status(platform::ToUtf8(folder), ec)))
        std::filesystem::remove_all(platform::ToUtf8(folder), ec);
}

}  // namespace

CUpdateWorkflow::CUpdateWorkflow(CParam* param, UpdateRun run, const wchar_t* className, IUpdateWorkflowHost& host)
    : m_pParam(param),
      m_run(run),
      m_className(className),
      m_host(host),
      m_upgrade(param, CServerHandler::MODE_UPGRADE),
      m_lookup(param, CServerHandler::MODE_LOOKUP)
{
}

CUpdateWorkflow::~CUpdateWorkflow() { Stop(); }

void CUpdateWorkflow::SetSecondStageProgram(const std::wstring& program) { g_secondStageProgram = program; }

void CUpdateWorkflow::Start(std::optional<DamagedInstall> gate)
{
    m_cancelled = false;
    m_patched = false;
    m_failure.clear();
    m_failureNotice.clear();
    m_downloader.SetProgressCallback(&ProgressThunk, this);
    m_downloader.SetCompleteCallback(&callbackDownComplete, this);
    m_downloader.SetErrorCallback(&callballDownError, this);
    m_downloader.SetCredentialsCallback(&CredentialsThunk, this);
    m_patcher.SetCallback(&UnzipThunk, this);
    if (!gate) {
        FirstStep();
        return;
    }
    // The dialog is shown first: the gate's boxes and its wait belong to it.
    m_host.ShowStatus(IsUpdateFamily() ? 201 : 202);
    GateThen(*gate, false, [this](InstallCheck check) {
        // Nothing is started here: the lock goes before anything updates.
        check.lock.reset();
        if (check.gate == InstallGate::Stop) {
            EndRun();
            return;
        }
        if (check.gate == InstallGate::Update && m_run != UpdateRun::JustUpdate)
            m_run = UpdateRun::Update;
        FirstStep();
    });
}

void CUpdateWorkflow::WaitForGate(DamagedInstall damaged, std::function<void(InstallCheck)> then)
{
    m_cancelled = false;
    m_host.ShowStatus(230);
    GateThen(damaged, false, [this, then = std::move(then)](InstallCheck check) {
        then(std::move(check));
        EndRun();
    });
}

void CUpdateWorkflow::FirstStep()
{
    m_host.ShowStatus(IsUpdateFamily() ? 201 : 202);
    SetStepTimer(100, IsUpdateFamily() ? 500 : 300);
}

void CUpdateWorkflow::GateThen(DamagedInstall damaged, bool now, std::function<void(InstallCheck)> then)
{
    m_gate.emplace();
    m_gateShown = false;
    m_gateDamaged = damaged;
    m_gateThen = std::move(then);
    if (now)
        TryGate();
    else
        SetStepTimer(120, 0);
}

void CUpdateWorkflow::TryGate()
{
    if (!m_gate || m_stopped || m_cancelled)
        return;
    std::optional<InstallCheck> check =
        m_gate->Try(*m_pParam, m_gateDamaged, [this](const std::wstring& text, UINT style) { return m_host.Ask(text, style); });
    if (!check) {
        if (!m_gateShown) {
            m_gateShown = true;
            platform::LogWriteln(FALSE, L"%s : waits for the update under way", m_className);
            m_host.ShowStatus(230);
        }
        SetStepTimer(120, CGateWait::kPollMs);
        return;
    }
    m_gate.reset();
    const std::function<void(InstallCheck)> then = std::move(m_gateThen);
    m_gateThen = nullptr;
    then(std::move(*check));
}

void CUpdateWorkflow::Stop()
{
    if (m_stopped)
        return;
    m_stopped = true;
    m_downloader.SetDownStop();
    m_patcher.SetPatchStop();
    if (m_upgrade.IsLinkUp()) {
        Settle();
        m_upgrade.Close();
    }
    if (m_lookup.IsLinkUp())
        m_lookup.Close();
    m_downloader.SetProgressCallback(nullptr, nullptr);
    m_downloader.SetCompleteCallback(nullptr, nullptr);
    m_downloader.SetErrorCallback(nullptr, nullptr);
    m_downloader.SetCredentialsCallback(nullptr, nullptr);
    m_patcher.SetCallback(nullptr, nullptr);
}

// ---- step timers ------------------------------------------------------------------------

void CUpdateWorkflow::OnStep(int id)
{
    switch (id) {
    case 120: TryGate(); return;
    case 121: afterSecondStageStep(); return;
    case 100: initInfo(); return;
    case 101: getUpgradeInfo(); return;
    case 102: startDownload(); return;
    case 103: completeDownload(); return;
    default: break;
    }
    if (IsUpdateFamily()) {
        switch (id) {
        case 104: startPatchStep(); return;
        case 105: checkVersionStep(); return;
        case 106: EndRun(); return;
        case 107: ShowFailureBox(true); EndRun(); return;
        case 108: ShowProxyRetryBox(); EndRun(); return;
        default: return;
        }
    }
    switch (id) {
    case 104: ExecuteAsync(); return;
    case 105: EndRun(); return;
    case 106: ShowFailureBox(false); EndRun(); return;
    case 107: ShowProxyRetryBox(); EndRun(); return;
    default: return;
    }
}

// ---- steps of both families ---------------------------------------------------------------

void CUpdateWorkflow::initInfo()
{
    platform::LogWriteln(FALSE, L"%s::initInfo", m_className);
    const bool connected = m_lookup.IsLinkUp() || m_lookup.Connect();
    Settle();
    if (!connected) {
        platform::LogWriteln(FALSE, L"DNS 서버 연결 실패");
        FailWith(L" (2)", LookupUnanswered(*m_pParam), ProxyTimer());
        return;
    }
    if (m_lookup.GetCompanyServerInfo()) {
        m_lookup.Close();
        SetStepTimer(101);
        return;
    }
    platform::LogWriteln(FALSE, IsUpdateFamily() ? L"DNS 서버 연결 실패" : L"DNS Server IP 획득 실패");
    FailWith(L" (1)", LookupFoundNone(*m_pParam), ProxyTimer());
}

void CUpdateWorkflow::FailWith(const wchar_t* code, const std::string& why, int timer)
{
    m_failure = code;
    m_failureNotice = platform::FromUtf8(why);
    platform::LogWriteln(TRUE, L"%s :%s %hs", m_className, code, why.c_str());
    SetStepTimer(timer);
}

bool CUpdateWorkflow::IsInstalled() const
{
    const std::wstring config = m_pParam->GetConfigPath();
    return FileExists(m_pParam->GetFilePath()) && !config.empty() &&
           FileExists(platform::FormatW(L"%s/master_%d.xml", config.c_str(), static_cast<int>(m_pParam->GetProductType()))) &&
           FileExists(config + L"/" + m_pParam->GetProductID() + L".xml");
}

bool CUpdateWorkflow::ConnectUpgrade(bool& exist)
{
    exist = IsInstalled();
    const bool connected = ConnectUpgrade();
    platform::LogWriteln(FALSE, L"%s::getUpgradeInfo : bExist=%d GetFilePath()=%s", m_className, exist ? 1 : 0,
                         m_pParam->GetFilePath().c_str());
    return connected;
}

bool CUpdateWorkflow::ConnectUpgrade()
{
    const bool connected = m_upgrade.IsLinkUp() || m_upgrade.Connect();
    Settle();
    return connected;
}

UpdateSettings CUpdateWorkflow::Settings() const
{
    UpdateSettings s;
    s.proxyEnabled = m_pParam->GetProxyEnable() != 0;
    s.proxyType = m_pParam->GetProxyType();
    s.proxyUser = m_pParam->GetProxyUser();
    s.proxyPassword = m_pParam->GetProxyPass();
    s.allowedHosts = m_pParam->GetUpgradeHosts();
    for (const std::wstring& host : m_pParam->GetDNSHosts())
        s.allowedHosts.push_back(host);
    if (m_pParam->GetUpgradeHostConnected()[0])
        s.allowedHosts.emplace_back(m_pParam->GetUpgradeHostConnected());
    if (m_pParam->GetServerIP()[0])
        s.allowedHosts.emplace_back(m_pParam->GetServerIP());
    s.elevationProgram = FreshetProgramSetting(L"Elevation");
    return s;
}

void CUpdateWorkflow::startDownload()
{
    std::wstring url;
    if (IsUpdateFamily()) {
        platform::LogWriteln(FALSE, L"startDownload GetInstallType()=%d", static_cast<int>(m_pParam->GetInstallType()));
        if (m_pParam->GetInstallType() == 1) {
            if (m_pParam->GetPatchURL().empty()) {
                SetStepTimer(105);  // up to date
                return;
            }
            m_host.ShowStatus(205);
            url = m_pParam->GetPatchURL();
        } else if (m_pParam->GetInstallType() == 0) {
            if (m_pParam->GetSetupURL().empty()) {
                SetStepTimer(105);
                return;
            }
            m_host.ShowStatus(204);
            url = m_pParam->GetSetupURL();
        } else {
            return;
        }
    } else {
        if (m_pParam->GetSetupURL().empty()) {
            SetStepTimer(104);
            return;
        }
        m_host.ShowStatus(204);
        url = m_pParam->GetSetupURL();
    }
    m_downloader.SetSettings(Settings());
    m_downloader.SetWebHost(m_pParam->GetUpgradeHostConnected());
    m_downloader.SetWebPort(m_pParam->GetWSPort());
    m_downloader.SetOwner(m_host.Owner());
    // Only into a folder of this account's alone: without one nothing is downloaded.
    const std::wstring target = m_pParam->GetUpgradePath();
    if (target.empty()) {
        const std::wstring problem = m_pParam->UpgradePathProblem();
        FailWith(L" (8)", platform::ToUtf8(problem.empty() ? L"there is no download folder" : problem),
                 FailureTimer());
        return;
    }
    m_downloader.Download(url.c_str(), target.c_str());
}

void CUpdateWorkflow::ExecuteAsync()
{
    m_host.ShowStatus(IsUpdateFamily() ? 209 : 216);
    // Values the update changed take effect; read before the gate, so that the install
    // folder it locks is the one the product starts from.
    if (m_pParam->GetLoaderMode())
        CParam::LoadConfigFile(*m_pParam);
    // The product starts only over a whole install: an update cut short is finished
    // first and one under way waited for, beside the window; a damaged install this run
    // did not finish (no update for it, or a setup run) is refused, and the box says so.
    // The lock is held until the product has started, and the product starts from the
    // folder it locks.
    GateThen(DamagedInstall::Refuse, true, [this](InstallCheck check) {
        if (check.gate == InstallGate::Go) {
            std::string why;
            const bool started = StartLockedProduct(check.lock.get(), *m_pParam, L"ExecuteAsync", why);
            // The lock goes before the box: no update waits for the person.
            check.lock.reset();
            if (!started)
                TellNotStarted([this](const std::wstring& text, UINT style) { return m_host.Ask(text, style); },
                               m_className, why);
        }
        EndRun();
    });
}

void CUpdateWorkflow::Finish()
{
    if (m_run != UpdateRun::JustUpdate) {
        ExecuteAsync();
        return;
    }
    // The quiet finish: text 209, then close; the product is not started.
    m_host.ShowStatus(209);
    EndRun();
}

void CUpdateWorkflow::ShowFailureBox(bool lineBreak)
{
    if (m_cancelled)
        return;
    m_host.Ask(FreshetString(210) + (lineBreak ? L"\n" : L"") + m_failure +
                   (m_failureNotice.empty() ? L"" : L"\n" + m_failureNotice),
               MB_OK);
}

void CUpdateWorkflow::ShowProxyRetryBox()
{
    if (m_cancelled)
        return;
    const std::wstring text =
        FreshetString(210) + L"\n" + m_failure + (m_failureNotice.empty() ? L"" : L"\n" + m_failureNotice);
    CComeExeWareUtil component;
    if (!component.Create()) {
        m_host.Ask(text, MB_OK);
        return;
    }
    // The Retry button opens the proxy settings.
    if (m_host.Ask(text, MB_RETRYCANCEL, FreshetString(218)) == IDRETRY)
        component.ShowProxySettings();
}

void CUpdateWorkflow::Cancel()
{
    m_cancelled = true;
    if (m_afterSecondStage) {
        platform::LogWriteln(TRUE, L"%s : the wait for the update under way was cancelled", m_className);
        m_afterSecondStage.reset();
    }
    if (m_gate) {
        // The cancel ends the run (its own step); nothing waits any more.
        platform::LogWriteln(TRUE, L"%s : the wait for the update under way was cancelled; nothing is started", m_className);
        m_gate.reset();
        m_gateThen = nullptr;
    }
    platform::LogWriteln(FALSE, L"SetDownStop");
    m_downloader.SetDownStop();
    if (IsUpdateFamily()) {
        platform::LogWriteln(FALSE, L"SetPatchStop");
        m_patcher.SetPatchStop();
        SetStepTimer(106, 500);
    } else {
        SetStepTimer(105, 500);
    }
}

void CUpdateWorkflow::getUpgradeInfo()
{
    switch (m_run) {
    case UpdateRun::Update:
    case UpdateRun::JustUpdate: getUpdateInfo(); return;
    case UpdateRun::Setup: getSetupInfo(); return;
    case UpdateRun::SetupEx: getSetupExInfo(); return;
    }
}

void CUpdateWorkflow::DownloadOrFail(bool named, const wchar_t* failure)
{
    if (named) {
        SetStepTimer(102);
        return;
    }
    const std::string server = "the update server " + UpgradeServers(*m_pParam);
    const std::string product = platform::ToUtf8(m_pParam->GetProductID());
    // Without the product installed the run asks for an installation; installed, for an
    // update of its versions.
    FailWith(failure,
             m_pParam->GetInstallType() == 1
                 ? server + " offers no update for the installed " + product
                 : (IsInstalled() ? server + " offers no installation of " + product
                                  : "the product is not installed (" + platform::ToUtf8(m_pParam->GetFilePath()) +
                                        " is not there), and " + server + " offers no installation of " + product),
             FailureTimer());
}

void CUpdateWorkflow::completeDownload()
{
    if (IsUpdateFamily())
        completeUpdateDownload();
    else
        completeSetupDownload();
}

// ---- worker callbacks ---------------------------------------------------------------------

void CUpdateWorkflow::ProgressThunk(ULONGLONG total, ULONGLONG received, void* user)
{
    auto* self = static_cast<CUpdateWorkflow*>(user);
    self->m_host.Post([self, total, received] { self->OnProgress(total, received); });
}

void CUpdateWorkflow::callbackDownComplete(const wchar_t* filePath, void* user)
{
    auto* self = static_cast<CUpdateWorkflow*>(user);
    const std::wstring path = filePath ? filePath : L"";
    self->m_host.Post([self, path] { self->OnDownComplete(path); });
}

void CUpdateWorkflow::callballDownError(const wchar_t* text, BOOL retry, void* user)
{
    auto* self = static_cast<CUpdateWorkflow*>(user);
    const std::wstring message = text ? text : L"";
    const bool again = retry != 0;
    self->m_host.Post([self, message, again] { self->OnDownError(message, again); });
}

void CUpdateWorkflow::UnzipThunk(int kind, std::uint64_t a, std::uint64_t b, const char*, void* user)
{
    auto* self = static_cast<CUpdateWorkflow*>(user);
    self->m_host.Post([self, kind, a, b] { self->OnUnzip(kind, a, b); });
}

CDownloaderEx::CredentialsAnswer CUpdateWorkflow::CredentialsThunk(HWND owner, long status, std::wstring& name,
                                                                   std::wstring& password, void* user)
{
    auto* self = static_cast<CUpdateWorkflow*>(user);
    if (!self->m_host.AskCredentials(owner, status, self->m_downloader.GetWebHost(), name, password,
                                     [self] { return self->m_downloader.StopRequested(); }))
        return CDownloaderEx::CredentialsAnswer::Cancel;
    return CDownloaderEx::CredentialsAnswer::Retry;
}

void CUpdateWorkflow::OnProgress(ULONGLONG total, ULONGLONG received)
{
    // With no total known the bar stays at its start.
    if (total > 0)
        m_host.SetBarValue(1, static_cast<int>(received * 100 / total));
}

void CUpdateWorkflow::OnDownComplete(const std::wstring& path)
{
    m_pParam->SetDownloadPath(path);
    SetStepTimer(103);
}

void CUpdateWorkflow::OnDownError(const std::wstring& text, bool retry)
{
    if (retry) {
        SetStepTimer(101);
        return;
    }
    if (text.empty())
        return;
    m_failure = L" " + text + L" (8)";
    SetStepTimer(FailureTimer());
}

void CUpdateWorkflow::OnUnzip(int kind, std::uint64_t a, std::uint64_t b)
{
    switch (kind) {
    case 0:
        m_host.SetBarRange(1, static_cast<int>(a));
        m_host.SetBarValue(1, static_cast<int>(b));
        break;
    case 1:
        if (a > 0)
            m_host.SetBarValue(2, static_cast<int>(b * 100 / a));
        break;
    case 2:
        SetStepTimer(104);
        break;
    case 3:
        m_failure = L" (9)";
        // An archive refused (not the bytes downloaded, changed while it was read) is said.
        if (!m_patcher.Refusal().empty())
            m_failureNotice = platform::FromUtf8("the downloaded archive " + platform::ToUtf8(m_pParam->GetDownloadPath()) +
                                                 " is refused, nothing of it is installed: " + m_patcher.Refusal());
        SetStepTimer(107);
        break;
    default:
        break;
    }
}

// ---- the update family --------------------------------------------------------------------

void CUpdateWorkflow::getUpdateInfo()
{
    bool exist = false;
    const bool connected = ConnectUpgrade(exist);
    if (connected) {
        m_pParam->SetInstallType(exist ? 1 : 0);
        if (!exist) {
            m_host.ShowStatus(202);
            DownloadOrFail(m_upgrade.GetSetupURL(), L" (4)");
        } else {
            m_host.ShowStatus(203);
            DownloadOrFail(m_upgrade.SendMasterXML() && m_upgrade.SendProductXML() && m_upgrade.GetUpdateURL(),
                           L" (3)");
        }
        return;
    }
    if (!exist) {
        platform::LogWriteln(FALSE, L"업그레이드 서버 연결 실패");
        FailWith(L" (5)", "the update server " + UpgradeServers(*m_pParam) + " did not answer", 107);
        return;
    }
    const int answer = m_host.Ask(FreshetString(214) + m_failure, MB_CANCELTRYCONTINUE);
    if (answer == IDTRYAGAIN)
        SetStepTimer(101);
    else if (answer == IDCONTINUE)
        Finish();
    else
        EndRun();
}

void CUpdateWorkflow::completeUpdateDownload()
{
    const std::wstring path = m_pParam->GetDownloadPath();
    if (m_pParam->GetInstallType() == 1) {
        m_host.ShowStatus(208);
        m_patcher.SetProgramsAllowed(m_downloader.CameFromAllowedHost());
        m_patcher.SetFileLists({platform::FormatW(L"master_%d.xml", static_cast<int>(m_pParam->GetProductType())),
                                std::wstring(m_pParam->GetProductID()) + L".xml"});
        // What is unpacked and installed is the very bytes the download received: the
        // archive is opened once, and its size and SHA-256, read from that open file, must
        // be those of the bytes written, or nothing of it is unpacked.
        m_patcher.SetExpectedSeal(m_downloader.Received());
        const int count = m_patcher.Patch(path.c_str());
        m_host.SetBarRange(1, count);
        m_host.SetBarValue(1, 0);
        if (count == 0) {
            // An archive that does not open gives no callback: it fails here.
            m_failure = L" (9)";
            SetStepTimer(107);
        }
        return;
    }
    m_host.ShowStatus(206);
    // Only the very installer the download received runs.
    std::string refused;
    if (ExecuteDownloaded(path.c_str(), m_downloader.Received(), refused)) {
        SetStepTimer(101);
        return;
    }
    if (!refused.empty()) {
        FailWith(L" (8)", refused, FailureTimer());
        return;
    }
    m_downloader.SetDownStop();
    m_patcher.SetPatchStop();
    SetStepTimer(106, 500);
}

void CUpdateWorkflow::startPatchStep()
{
    const std::wstring archive = m_pParam->GetDownloadPath();
    m_update = getXMLVersion(UnpackFolderOf(archive), m_pParam->GetProductType(), m_pParam->GetProductID());
    m_patched = true;
    std::wstring line;
    const std::wstring program = g_secondStageProgram.empty() ? OwnProgramPath() : g_secondStageProgram;
    const std::wstring install = m_pParam->GetInstallPath();
    int ended = -1;
    // The journal records the archive as it was read for the unpack, and whether its
    // programs may run, so that a start can finish this update forward from it alone.
    const bool moved = BuildSecondStageLine(archive, m_pParam->GetProductType(), m_pParam->GetProductID(), install,
                                            line, m_patcher.Seal()) &&
                       startPatch(m_className, program, line, Settings(), &ended, true, &m_secondStageWhy);
    // The second stage has taken what it moves; nothing left in the folder is used again.
    RemoveUnpackFolder(archive);
    m_failureNotice.clear();
    if (!moved) {
        m_failure = L" (6)";
        SetStepTimer(107);
        return;
    }
    m_secondStageEnded = ended;
    m_afterSecondStage.emplace(std::chrono::steady_clock::now() + std::chrono::milliseconds(GetFreshetTiming().updateWaitMs));
    m_gateShown = false;
    afterSecondStageStep();
}

void CUpdateWorkflow::afterSecondStageStep()
{
    if (!m_afterSecondStage || m_stopped || m_cancelled)
        return;
    const std::wstring install = m_pParam->GetInstallPath();
    const int ended = m_secondStageEnded;
    // A second stage that ended before its update was whole (killed, crashed) left its
    // journal: the update is finished here, before its versions are checked. When the
    // versions then fail, the box says what stays and what the person can do: the
    // install left damaged (this update did not carry its damaged files), an unfinished
    // update that could not be taken back, an install folder this user may not write.
    // Another update that holds the install (one may take it as soon as the second stage
    // has ended) is waited for beside the window, which says so and can be cancelled: the
    // lock is tried without waiting, again and again, until the bound.
    {
        CMoveJournal journal(platform::ToUtf8(install));
        const CMoveJournal::Recovery recovery = journal.FinishEarlier(0);
        if (recovery == CMoveJournal::Recovery::UnderWay && std::chrono::steady_clock::now() < *m_afterSecondStage) {
            if (!m_gateShown) {
                m_gateShown = true;
                platform::LogWriteln(FALSE, L"%s : waits for the update under way", m_className);
                m_host.ShowStatus(230);
            }
            SetStepTimer(121, CGateWait::kPollMs);
            return;
        }
        m_afterSecondStage.reset();
        if (recovery != CMoveJournal::Recovery::UnderWay && recovery != CMoveJournal::Recovery::Failed)
            ClearDownloadFolders(*m_pParam, journal, recovery);
        std::wstring notice = InstallNotice(journal, recovery, install);
        std::wstring logged = InstallNotice(journal, recovery, install, kLogLanguage);
        if (!notice.empty()) {
            notice = platform::FromUtf8(journal.Error()) + L"\n" + notice;
            logged = platform::FromUtf8(journal.Error()) + L"; " + logged;
        }
        if (ended == kSecondStageCannotWrite) {
            notice = WriteRefusedNotice(install) + (notice.empty() ? L"" : L"\n" + notice);
            logged = WriteRefusedNotice(install, kLogLanguage) + (logged.empty() ? L"" : L" " + logged);
        } else if (ended != 0 && !m_secondStageWhy.empty()) {
            // What the second stage met, as it said it.
            const std::wstring said = platform::FromUtf8(m_secondStageWhy);
            notice = said + (notice.empty() ? L"" : L"\n" + notice);
            logged = said + (logged.empty() ? L"" : L"; " + logged);
        }
        if (!logged.empty())
            platform::LogWriteln(TRUE, L"%s::startPatchStep : %s", m_className, logged.c_str());
        m_failureNotice = notice;
    }
    SetStepTimer(105);
}

void CUpdateWorkflow::checkVersionStep()
{
    if (!m_patched || checkCompleteVersion(m_update, m_pParam->GetConfigPath(), m_pParam->GetProductType(),
                             m_pParam->GetProductID(), m_failure)) {
        Finish();
        return;
    }
    SetStepTimer(107);
}

// ---- the setup family ---------------------------------------------------------------------

void CUpdateWorkflow::completeSetupDownload()
{
    m_host.ShowStatus(206);
    // Only the very installer the download received runs.
    std::string refused;
    if (ExecuteDownloaded(m_pParam->GetDownloadPath().c_str(), m_downloader.Received(), refused))
        SetStepTimer(104);
    else if (!refused.empty())
        FailWith(L" (8)", refused, FailureTimer());
    // Otherwise the run waits until the user cancels.
}

bool CUpdateWorkflow::BeginSetupInfo(bool& exist)
{
    if (!ConnectUpgrade(exist)) {
        SetStepTimer(104);
        return false;
    }
    m_pParam->SetInstallType(0);
    return true;
}

void CUpdateWorkflow::getSetupInfo()
{
    bool exist = false;
    if (!BeginSetupInfo(exist))
        return;
    if (exist) {
        SetStepTimer(104);
        return;
    }
    m_host.ShowStatus(202);
    DownloadOrFail(m_upgrade.GetSetupURL(), L" (4)");
}

void CUpdateWorkflow::getSetupExInfo()
{
    bool exist = false;
    if (!BeginSetupInfo(exist))
        return;
    m_host.ShowStatus(202);
    DownloadOrFail(m_upgrade.SendMasterXML() && m_upgrade.SendProductXML() && m_upgrade.GetSetupExURL(), L" (4)");
}
