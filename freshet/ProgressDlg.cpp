#include "freshet/ProgressDlg.h"

#include <QCoreApplication>

#include <atomic>

#include "freshet/Freshet.h"
#include "freshet/ShellRun.h"
#include "freshet/StringTable.h"
#include "platform/Format.h"
#include "platform/ModuleLog.h"
#include "platform/SpecialFolders.h"
#include "platform/ui/CredentialsDialog.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/Window.h"

namespace {

std::atomic<int> g_openDialogs{0};

constexpr COLORREF kDarkGrey = RGB(51, 51, 51);
constexpr COLORREF kLightGrey = RGB(247, 247, 247);

}  // namespace

// ---- construction, initialisation, ending ---------------------------------------------

CVarskProgressDlg::CVarskProgressDlg(CParam* param, UpdateRun run, const wchar_t* className)
    : m_pParam(param), m_className(className), m_workflow(param, run, className, *this)
{
}

CVarskProgressDlg::~CVarskProgressDlg() { OnDestroy(); }

int CVarskProgressDlg::OpenDialogs() { return g_openDialogs.load(); }
void CVarskProgressDlg::ResetOpenDialogs() { g_openDialogs = 0; }
void CVarskProgressDlg::SetSecondStageProgram(const std::wstring& program)
{
    CUpdateWorkflow::SetSecondStageProgram(program);
}

int CVarskProgressDlg::DoModal(QWidget* owner)
{
    m_modal = true;
    if (owner)
        setParent(owner, windowFlags());
    setModal(true);
    // Its own loop, which no answerer stands in for (the work it shows runs inside it):
    // a nested wait, so that nothing closes the windows under it before it returned.
    const platform::NestedWaitScope waiting;
    return exec();
}

void CVarskProgressDlg::GateFirst(DamagedInstall damaged) { m_gateFirst = damaged; }

void CVarskProgressDlg::GateOnly(DamagedInstall damaged, std::function<void(InstallCheck)> then)
{
    m_gateFirst = damaged;
    m_gateOnly = std::move(then);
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
    setWindowIcon(QIcon(QString::fromStdString(platform::MovableProgramFolder() + "/skins/freshet/icon_206.png")));
    SetTitleRect(RECT{22, 8, 600, 28});
    SetTitleAlign(Qt::AlignLeft);
    SetTitleColor(kDarkGrey);
    SetBackgroundBrush(RGB(255, 255, 255));
    SetCornerEllipse(6, 6);
    setFont(FreshetFont(1));
    setFixedSize(400, 185);
    ApplyDefaultSkin();

    SetRunTitle();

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
    QObject::connect(m_cancel, &QPushButton::clicked, this, [this] { m_workflow.Cancel(); });
    // Made while the dialog is being shown: shown explicitly.
    m_status->show();
    m_cancel->show();
    SetShellWaitPump([] {
        const platform::NestedWaitScope waiting;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    });
    if (m_gateOnly)
        m_workflow.WaitForGate(*m_gateFirst, m_gateOnly);
    else
        m_workflow.Start(m_gateFirst);
    CenterAndRaise();
}

void CVarskProgressDlg::SetRunTitle()
{
    const UINT titleId = m_workflow.IsUpdateFamily() ? 200 : 217;
    const QString title = QString::fromStdWString(platform::FormatW(FreshetString(titleId).c_str(), m_pParam->GetTitle()));
    if (windowTitle() != title)
        setWindowTitle(title);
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
    if (id == 209 || id == 216 || id == 230)
        text = platform::FormatW(text.c_str(), m_pParam->GetTitle());
    // A setup run that the install gate turned into an update says so in its caption.
    SetRunTitle();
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
    m_workflow.Stop();
    SetShellWaitPump({});
}

void CVarskProgressDlg::OnTimer(int id)
{
    KillStepTimer(id);
    if (id == 100)
        CenterAndRaise();
    m_workflow.OnStep(id);
}

// ---- the workflow's host --------------------------------------------------------------------

QProgressBar* CVarskProgressDlg::BarOf(int bar) const { return bar == 1 ? m_bar1 : m_bar2; }

void CVarskProgressDlg::SetBarRange(int bar, int maximum)
{
    if (QProgressBar* progress = BarOf(bar))
        progress->setRange(0, maximum);
}

void CVarskProgressDlg::SetBarValue(int bar, int value)
{
    if (QProgressBar* progress = BarOf(bar))
        progress->setValue(value);
}

int CVarskProgressDlg::Ask(const std::wstring& text, UINT style, const std::wstring& retryText)
{
    const std::wstring caption = windowTitle().toStdWString();
    if (retryText.empty())
        return platform::MessageBox(this, text, caption, style);
    // A Retry button with another text is widened for it.
    return platform::MessageBox(this, text, caption, style, {{IDRETRY, retryText, 20}});
}

bool CVarskProgressDlg::AskCredentials(HWND owner, long status, const std::wstring& webHost, std::wstring& user,
                                       std::wstring& password, std::function<bool()> stopped)
{
    platform::Credentials typed{user, password};
    if (!platform::AskCredentials(owner, platform::CredentialsPrompt(status, webHost), typed, std::move(stopped)))
        return false;
    user = typed.user;
    password = typed.password;
    return true;
}

void CVarskProgressDlg::Post(std::function<void()> call)
{
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

HWND CVarskProgressDlg::Owner() { return platform::HandleOf(this); }
