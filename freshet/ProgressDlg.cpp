#include "freshet/ProgressDlg.h"

#include <QCoreApplication>
#include <QUrl>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "freshet/Freshet.h"
#include "freshet/MngrSocket.h"
#include "freshet/ShellRun.h"
#include "freshet/StringTable.h"
#include "freshet/Timing.h"
#include "platform/Format.h"
#include "platform/ModuleLog.h"
#include "platform/TextCodec.h"
#include "platform/SpecialFolders.h"
#include "platform/ui/CredentialsDialog.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/Window.h"

namespace {

std::atomic<int> g_openDialogs{0};
std::wstring g_secondStageProgram;

constexpr COLORREF kDarkGrey = RGB(51, 51, 51);
constexpr COLORREF kLightGrey = RGB(247, 247, 247);

void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(GetFreshetTiming().lookupSettleMs)); }

bool FileExists(const std::wstring& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(platform::ToUtf8(path), ec);
}

// The folder an archive unpacks into: its path without the extension.
std::wstring UnpackFolderOf(const std::wstring& archive)
{
    const std::size_t slash = archive.rfind(L'/');
    const std::size_t dot = archive.rfind(L'.');
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash))
        return archive;
    return archive.substr(0, dot);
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

// ---- construction, initialisation, ending ---------------------------------------------

CVarskProgressDlg::CVarskProgressDlg(CParam* param, Family family, const wchar_t* className)
    : m_pParam(param),
      m_family(family),
      m_className(className),
      m_upgrade(param, CServerHandler::MODE_UPGRADE),
      m_lookup(param, CServerHandler::MODE_LOOKUP)
{
}

CVarskProgressDlg::~CVarskProgressDlg() { OnDestroy(); }

int CVarskProgressDlg::OpenDialogs() { return g_openDialogs.load(); }
void CVarskProgressDlg::ResetOpenDialogs() { g_openDialogs = 0; }
void CVarskProgressDlg::SetSecondStageProgram(const std::wstring& program) { g_secondStageProgram = program; }

int CVarskProgressDlg::DoModal(QWidget* owner)
{
    m_modal = true;
    if (owner)
        setParent(owner, windowFlags());
    setModal(true);
    return exec();
}

void CVarskProgressDlg::CreateModeless()
{
    m_modal = false;
    setModal(false);
    show();
}

void CVarskProgressDlg::OnInitDialog()
{
    ++g_openDialogs;
    setWindowIcon(QIcon(QString::fromStdString(platform::ProgramFolder() + "/skins/freshet/icon_206.png")));
    SetTitleRect(RECT{22, 8, 600, 28});
    SetTitleAlign(Qt::AlignLeft);
    SetTitleColor(kDarkGrey);
    SetBackgroundBrush(RGB(255, 255, 255));
    SetCornerEllipse(6, 6);
    setFont(FreshetFont(1));
    setFixedSize(400, 185);
    ApplyDefaultSkin();

    const UINT titleId = m_family == Family::Update ? 200 : 217;
    setWindowTitle(QString::fromStdWString(platform::FormatW(FreshetString(titleId).c_str(), m_pParam->GetTitle())));

    m_status = new CAtlGdipStatic(this);
    platform::SetDlgCtrlID(m_status, IDC_STATUS);
    m_status->SetFormat(Qt::AlignLeft | Qt::AlignTop);
    m_status->SetTextColor(kDarkGrey);
    m_status->SetBackColor(kLightGrey);
    m_status->setFont(FreshetFont(0));
    m_bar1 = new QProgressBar(this);
    m_bar2 = new QProgressBar(this);
    platform::SetDlgCtrlID(m_bar1, IDC_PROGRESS1);
    platform::SetDlgCtrlID(m_bar2, IDC_PROGRESS2);
    for (QProgressBar* bar : {m_bar1, m_bar2}) {
        bar->setRange(0, 100);
        bar->setTextVisible(false);
        bar->hide();
    }
    m_cancel = new CAtlGdipButton(this);
    platform::SetDlgCtrlID(m_cancel, IDC_CANCEL);
    m_cancel->setText(QString::fromStdWString(FreshetString(212)));
    m_cancel->SetImageStrip(FreshetSkin(1).bitmap, FreshetSkin(1).count);
    m_cancel->setFont(FreshetFont(0));
    m_cancel->SetTextColor(RGB(255, 255, 255));
    m_cancel->SetTextMargins(0, 5, 0, 5);
    m_cancel->setFocusPolicy(Qt::NoFocus);
    QObject::connect(m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    // Made while the dialog is being shown: shown explicitly.
    m_status->show();
    m_cancel->show();
    ShowStatus(m_family == Family::Update ? 201 : 202);
    CenterAndRaise();

    m_cancelled = false;
    m_failure.clear();
    m_downloader.SetProgressCallback(&ProgressThunk, this);
    m_downloader.SetCompleteCallback(&callbackDownComplete, this);
    m_downloader.SetErrorCallback(&callballDownError, this);
    m_downloader.SetCredentialsCallback(&CredentialsThunk, this);
    m_patcher.SetCallback(&UnzipThunk, this);
    SetShellWaitPump([] { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); });
    SetStepTimer(100, m_family == Family::Update ? 500 : 300);
}

void CVarskProgressDlg::PlaceControls()
{
    PlaceByLayout(m_status, IDC_STATUS);
    PlaceByLayout(m_bar1, IDC_BAR_DOWNLOAD);
    PlaceByLayout(m_bar2, IDC_BAR_UNPACK);
    if (m_cancel) {
        const QSize image = m_cancel->ImageSize().isValid() ? m_cancel->ImageSize() : QSize(94, 26);
        FreshetLayoutItem item = *FreshetLayout(IDC_CANCEL);
        item.width = image.width();
        item.height = image.height();
        const RECT r = AnchorRect(item, RECT{0, 0, width(), height()});
        m_cancel->setGeometry(r.left, r.top, r.Width(), r.Height());
    }
}

void CVarskProgressDlg::ShowStatus(UINT id)
{
    m_statusId = id;
    std::wstring text = FreshetString(id);
    if (id == 209 || id == 216)
        text = platform::FormatW(text.c_str(), m_pParam->GetTitle());
    int height = 125;
    bool bar1 = false, bar2 = false;
    if (id == 204 || id == 206) {
        height = 155;
        bar1 = true;
    } else if (id == 205 || id == 207 || id == 208) {
        height = 185;
        bar1 = bar2 = true;
    }
    setFixedSize(400, height);
    PlaceControls();
    if (m_status)
        m_status->SetText(text);
    if (m_bar1)
        m_bar1->setVisible(bar1);
    if (m_bar2)
        m_bar2->setVisible(bar2);
    update();
}

void CVarskProgressDlg::SetStepTimer(int id, int ms)
{
    QTimer*& timer = m_timers[id];
    if (!timer) {
        timer = new QTimer(this);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, this, [this, id] { OnTimer(id); });
    }
    timer->start(ms);
}

void CVarskProgressDlg::KillStepTimer(int id)
{
    if (auto it = m_timers.find(id); it != m_timers.end() && it->second)
        it->second->stop();
}

void CVarskProgressDlg::EndRun()
{
    for (auto& [id, timer] : m_timers)
        timer->stop();
    if (m_modal) {
        done(2);
        return;
    }
    hide();
    OnDestroy();
    deleteLater();
}

void CVarskProgressDlg::OnDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    for (auto& [id, timer] : m_timers)
        timer->stop();
    if (m_status)  // initialised
        --g_openDialogs;
    platform::LogWriteln(FALSE, L"OnDestroy");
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
    SetShellWaitPump({});
}

// ---- timers -----------------------------------------------------------------------------

void CVarskProgressDlg::OnTimer(int id)
{
    KillStepTimer(id);
    auto* update = dynamic_cast<CVarskUpdateFamilyDlg*>(this);
    if (id == 100) {
        CenterAndRaise();
        initInfo();
        return;
    }
    if (id == 101) {
        getUpgradeInfo();
        return;
    }
    if (id == 102) {
        startDownload();
        return;
    }
    if (id == 103) {
        completeDownload();
        return;
    }
    if (update) {
        switch (id) {
        case 104: update->startPatchStep(); return;
        case 105: update->checkVersionStep(); return;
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

// ---- steps ------------------------------------------------------------------------------

void CVarskProgressDlg::initInfo()
{
    platform::LogWriteln(FALSE, L"%s::initInfo", m_className);
    const bool connected = m_lookup.IsLinkUp() || m_lookup.Connect();
    Settle();
    if (!connected) {
        platform::LogWriteln(FALSE, L"DNS 서버 연결 실패");
        m_failure = L" (2)";
        SetStepTimer(ProxyTimer());
        return;
    }
    if (m_lookup.GetCompanyServerInfo()) {
        m_lookup.Close();
        SetStepTimer(101);
        return;
    }
    platform::LogWriteln(FALSE, m_family == Family::Update ? L"DNS 서버 연결 실패" : L"DNS Server IP 획득 실패");
    m_failure = L" (1)";
    SetStepTimer(ProxyTimer());
}

bool CVarskProgressDlg::IsInstalled() const
{
    const std::wstring config = m_pParam->GetConfigPath();
    return FileExists(m_pParam->GetFilePath()) && !config.empty() &&
           FileExists(platform::FormatW(L"%s/master_%d.xml", config.c_str(), static_cast<int>(m_pParam->GetProductType()))) &&
           FileExists(config + L"/" + m_pParam->GetProductID() + L".xml");
}

bool CVarskProgressDlg::ConnectUpgrade(bool& exist)
{
    exist = IsInstalled();
    const bool connected = ConnectUpgrade();
    platform::LogWriteln(FALSE, L"%s::getUpgradeInfo : bExist=%d GetFilePath()=%s", m_className, exist ? 1 : 0,
                         m_pParam->GetFilePath().c_str());
    return connected;
}

bool CVarskProgressDlg::ConnectUpgrade()
{
    const bool connected = m_upgrade.IsLinkUp() || m_upgrade.Connect();
    Settle();
    return connected;
}

UpdateSettings CVarskProgressDlg::Settings() const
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

void CVarskProgressDlg::startDownload()
{
    std::wstring url;
    if (m_family == Family::Update) {
        platform::LogWriteln(FALSE, L"startDownload GetInstallType()=%d", static_cast<int>(m_pParam->GetInstallType()));
        if (m_pParam->GetInstallType() == 1) {
            if (m_pParam->GetPatchURL().empty()) {
                SetStepTimer(105);  // up to date
                return;
            }
            ShowStatus(205);
            url = m_pParam->GetPatchURL();
        } else if (m_pParam->GetInstallType() == 0) {
            if (m_pParam->GetSetupURL().empty()) {
                SetStepTimer(105);
                return;
            }
            ShowStatus(204);
            url = m_pParam->GetSetupURL();
        } else {
            return;
        }
    } else {
        if (m_pParam->GetSetupURL().empty()) {
            SetStepTimer(104);
            return;
        }
        ShowStatus(204);
        url = m_pParam->GetSetupURL();
    }
    m_downloader.SetSettings(Settings());
    m_downloader.SetWebHost(m_pParam->GetUpgradeHostConnected());
    m_downloader.SetWebPort(m_pParam->GetWSPort());
    m_downloader.SetOwner(platform::HandleOf(this));
    const std::wstring target = m_pParam->GetUpgradePath();
    m_downloader.Download(url.c_str(), target.c_str());
}

void CVarskProgressDlg::ExecuteAsync()
{
    ShowStatus(m_family == Family::Update ? 209 : 216);
    if (!RunnableProductFile(*m_pParam).empty()) {
        if (m_pParam->GetLoaderMode())
            CParam::LoadConfigFile(*m_pParam);
        const std::wstring file = RunnableProductFile(*m_pParam);
        std::wstring line;
        m_pParam->BuildRunParams(line);
        platform::LogWriteln(FALSE, L"ExecuteAsync lpFilePath=%s lpParam=%s", file.c_str(), line.c_str());
        if (!file.empty())
            RunProgram(file.c_str(), line.c_str());
    }
    EndRun();
}

void CVarskProgressDlg::ShowFailureBox(bool lineBreak)
{
    if (m_cancelled)
        return;
    const std::wstring text = FreshetString(210) + (lineBreak ? L"\n" : L"") + m_failure;
    platform::MessageBox(this, text, windowTitle().toStdWString(), MB_OK);
}

void CVarskProgressDlg::ShowProxyRetryBox()
{
    if (m_cancelled)
        return;
    const std::wstring text = FreshetString(210) + L"\n" + m_failure;
    const std::wstring caption = windowTitle().toStdWString();
    CComeExeWareUtil component;
    if (!component.Create()) {
        platform::MessageBox(this, text, caption, MB_OK);
        return;
    }
    // The Retry button opens the proxy settings; it is widened for its longer text.
    const int answer =
        platform::MessageBox(this, text, caption, MB_RETRYCANCEL, {{IDRETRY, FreshetString(218), 20}});
    if (answer == IDRETRY)
        component.ShowProxySettings();
}

void CVarskProgressDlg::OnCancel()
{
    m_cancelled = true;
    platform::LogWriteln(FALSE, L"SetDownStop");
    m_downloader.SetDownStop();
    if (m_family == Family::Update) {
        platform::LogWriteln(FALSE, L"SetPatchStop");
        m_patcher.SetPatchStop();
        SetStepTimer(106, 500);
    } else {
        SetStepTimer(105, 500);
    }
}

// ---- worker callbacks: they arrive on the workers and are handled on the UI thread --------

void CVarskProgressDlg::ProgressThunk(ULONGLONG total, ULONGLONG received, void* user)
{
    auto* self = static_cast<CVarskProgressDlg*>(user);
    QMetaObject::invokeMethod(self, [self, total, received] { self->OnProgress(total, received); }, Qt::QueuedConnection);
}

void CVarskProgressDlg::callbackDownComplete(const wchar_t* filePath, void* user)
{
    auto* self = static_cast<CVarskProgressDlg*>(user);
    const std::wstring path = filePath ? filePath : L"";
    QMetaObject::invokeMethod(self, [self, path] { self->OnDownComplete(path); }, Qt::QueuedConnection);
}

void CVarskProgressDlg::callballDownError(const wchar_t* text, BOOL retry, void* user)
{
    auto* self = static_cast<CVarskProgressDlg*>(user);
    const std::wstring message = text ? text : L"";
    const bool again = retry != 0;
    QMetaObject::invokeMethod(self, [self, message, again] { self->OnDownError(message, again); }, Qt::QueuedConnection);
}

void CVarskProgressDlg::UnzipThunk(int kind, std::uint64_t a, std::uint64_t b, const char*, void* user)
{
    auto* self = static_cast<CVarskProgressDlg*>(user);
    QMetaObject::invokeMethod(self, [self, kind, a, b] { self->OnUnzip(kind, a, b); }, Qt::QueuedConnection);
}

void CVarskProgressDlg::OnProgress(ULONGLONG total, ULONGLONG received)
{
    // With no total known the bar stays at its start.
    if (m_bar1 && total > 0)
        m_bar1->setValue(static_cast<int>(received * 100 / total));
}

void CVarskProgressDlg::OnDownComplete(const std::wstring& path)
{
    m_pParam->SetDownloadPath(path);
    SetStepTimer(103);
}

void CVarskProgressDlg::OnDownError(const std::wstring& text, bool retry)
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

CDownloaderEx::CredentialsAnswer CVarskProgressDlg::CredentialsThunk(HWND owner, long status, std::wstring& name,
                                                                     std::wstring& password, void* user)
{
    auto* self = static_cast<CVarskProgressDlg*>(user);
    platform::Credentials typed{name, password};
    const std::wstring prompt = platform::CredentialsPrompt(status, self->m_downloader.GetWebHost());
    if (!platform::AskCredentials(owner, prompt, typed, [self] { return self->m_downloader.StopRequested(); }))
        return CDownloaderEx::CredentialsAnswer::Cancel;
    name = typed.user;
    password = typed.password;
    return CDownloaderEx::CredentialsAnswer::Retry;
}

void CVarskProgressDlg::OnUnzip(int kind, std::uint64_t a, std::uint64_t b)
{
    switch (kind) {
    case 0:
        if (m_bar1) {
            m_bar1->setMaximum(static_cast<int>(a));
            m_bar1->setValue(static_cast<int>(b));
        }
        break;
    case 1:
        if (m_bar2 && a > 0)
            m_bar2->setValue(static_cast<int>(b * 100 / a));
        break;
    case 2:
        SetStepTimer(104);
        break;
    case 3:
        m_failure = L" (9)";
        SetStepTimer(107);
        break;
    default:
        break;
    }
}

// ---- the update family ------------------------------------------------------------------

void CVarskUpdateFamilyDlg::getUpgradeInfo()
{
    bool exist = false;
    const bool connected = ConnectUpgrade(exist);
    if (connected) {
        m_pParam->SetInstallType(exist ? 1 : 0);
        if (!exist) {
            ShowStatus(202);
            if (m_upgrade.GetSetupURL()) {
                SetStepTimer(102);
            } else {
                m_failure = L" (4)";
                SetStepTimer(107);
            }
        } else {
            ShowStatus(203);
            if (m_upgrade.SendMasterXML() && m_upgrade.SendProductXML() && m_upgrade.GetUpdateURL()) {
                SetStepTimer(102);
            } else {
                m_failure = L" (3)";
                SetStepTimer(107);
            }
        }
        return;
    }
    if (!exist) {
        platform::LogWriteln(FALSE, L"업그레이드 서버 연결 실패");
        m_failure = L" (5)";
        SetStepTimer(107);
        return;
    }
    const int answer = platform::MessageBox(this, FreshetString(214) + m_failure, windowTitle().toStdWString(),
                                            MB_CANCELTRYCONTINUE);
    if (answer == IDTRYAGAIN)
        SetStepTimer(101);
    else if (answer == IDCONTINUE)
        Finish();
    else
        EndRun();
}

void CVarskUpdateFamilyDlg::completeDownload()
{
    const std::wstring path = m_pParam->GetDownloadPath();
    if (m_pParam->GetInstallType() == 1) {
        ShowStatus(208);
        m_patcher.SetProgramsAllowed(m_downloader.CameFromAllowedHost());
        m_patcher.SetFileLists({platform::FormatW(L"master_%d.xml", static_cast<int>(m_pParam->GetProductType())),
                                std::wstring(m_pParam->GetProductID()) + L".xml"});
        const int count = m_patcher.Patch(path.c_str());
        m_bar1->setRange(0, count);
        m_bar1->setValue(0);
        if (count == 0) {
            // An archive that does not open gives no callback: it fails here.
            m_failure = L" (9)";
            SetStepTimer(107);
        }
        return;
    }
    ShowStatus(206);
    if (ExecuteSync(platform::HandleOf(this), path.c_str(), L"")) {
        SetStepTimer(101);
        return;
    }
    m_downloader.SetDownStop();
    m_patcher.SetPatchStop();
    SetStepTimer(106, 500);
}

void CVarskUpdateFamilyDlg::startPatchStep()
{
    const std::wstring archive = m_pParam->GetDownloadPath();
    m_update = getXMLVersion(UnpackFolderOf(archive), m_pParam->GetProductType(), m_pParam->GetProductID());
    std::wstring line;
    const std::wstring program = g_secondStageProgram.empty() ? OwnProgramPath() : g_secondStageProgram;
    const bool moved = BuildSecondStageLine(archive, m_pParam->GetProductType(), m_pParam->GetProductID(),
                                            m_pParam->GetInstallPath(), line) &&
                       startPatch(m_className, program, line, Settings());
    // The second stage has taken what it moves; nothing left in the folder is used again.
    RemoveUnpackFolder(archive);
    if (!moved) {
        m_failure = L" (6)";
        SetStepTimer(107);
        return;
    }
    SetStepTimer(105);
}

void CVarskUpdateFamilyDlg::checkVersionStep()
{
    if (checkCompleteVersion(m_update, m_pParam->GetConfigPath(), m_pParam->GetProductType(),
                             m_pParam->GetProductID(), m_failure)) {
        Finish();
        return;
    }
    SetStepTimer(107);
}

void CVarskJustUpdaterDlg::Finish()
{
    ShowStatus(209);
    EndRun();
}

// ---- the setup family -------------------------------------------------------------------

void CVarskSetupFamilyDlg::completeDownload()
{
    ShowStatus(206);
    if (ExecuteSync(platform::HandleOf(this), m_pParam->GetDownloadPath().c_str(), L""))
        SetStepTimer(104);
    // Otherwise the dialog stays until the user cancels.
}

// A setup without a connection to the upgrade server ends (step 104); otherwise it is a
// new installation. False when the step has ended.
bool CVarskSetupFamilyDlg::BeginSetupInfo(bool& exist)
{
    if (!ConnectUpgrade(exist)) {
        SetStepTimer(104);
        return false;
    }
    m_pParam->SetInstallType(0);
    return true;
}

void CVarskSetupDlg::getUpgradeInfo()
{
    bool exist = false;
    if (!BeginSetupInfo(exist))
        return;
    if (exist) {
        SetStepTimer(104);
        return;
    }
    ShowStatus(202);
    if (m_upgrade.GetSetupURL()) {
        SetStepTimer(102);
    } else {
        m_failure = L" (4)";
        SetStepTimer(106);
    }
}

void CVarskSetupExDlg::getUpgradeInfo()
{
    bool exist = false;
    if (!BeginSetupInfo(exist))
        return;
    ShowStatus(202);
    if (m_upgrade.SendMasterXML() && m_upgrade.SendProductXML() && m_upgrade.GetSetupExURL()) {
        SetStepTimer(102);
    } else {
        m_failure = L" (4)";
        SetStepTimer(106);
    }
}

// ---- the proxy-settings component -------------------------------------------------------

bool CComeExeWareUtil::Create()
{
    m_program = FreshetProgramSetting(L"ProxySettings");
    return !m_program.empty();
}

bool CComeExeWareUtil::ShowProxySettings()
{
    if (m_program.empty() && !Create())
        return false;
    return RunProgram(m_program.c_str(), L"");
}

bool CComeExeWareUtil::GetProxySettings(bool& enabled, WORD& type, std::wstring& host, WORD& port, std::wstring& user,
                                        std::wstring& password)
{
    enabled = false;
    type = CMngrSocket::PROXY_NONE;
    host.clear();
    user.clear();
    password.clear();
    port = 0;
    for (const char* name : {"all_proxy", "ALL_PROXY", "https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY"}) {
        const char* value = std::getenv(name);
        if (!value || !*value)
            continue;
        const QUrl url(QString::fromUtf8(value).contains(QLatin1String("://")) ? QString::fromUtf8(value)
                                                                             : QStringLiteral("http://") + value);
        if (!url.isValid() || url.host().isEmpty())
            continue;
        const QString scheme = url.scheme().toLower();
        if (scheme == QLatin1String("socks5") || scheme == QLatin1String("socks5h"))
            type = CMngrSocket::PROXY_SOCKS5;
        else if (scheme == QLatin1String("socks4") || scheme == QLatin1String("socks4a"))
            type = CMngrSocket::PROXY_SOCKS4;
        else
            type = CMngrSocket::PROXY_HTTP;
        host = url.host().left(255).toStdWString();
        port = static_cast<WORD>(url.port(type == CMngrSocket::PROXY_HTTP ? 8080 : 1080));
        user = url.userName().left(255).toStdWString();
        password = url.password().left(255).toStdWString();
        enabled = true;
        return true;
    }
    return true;
}
