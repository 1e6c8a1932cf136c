#include "inkvale/shell/BoardHost.h"

#include <QGuiApplication>
#include <QScreen>

#include "inkvale/shell/BoardBackPanel.h"
#include "inkvale/shell/BoardLayout.h"
#include "inkvale/shell/BoardViewWnd.h"
#include "inkvale/shell/ClientConfig.h"
#include "inkvale/shell/MonitorList.h"
#include "inkvale/shell/PresentDlg.h"
#include "inkvale/shell/ShellContext.h"
#include "platform/ui/RectConvert.h"
#include "slatehall/Slatehall.h"

namespace {

// The board's fixed start-up settings.
constexpr DWORD kFileServerMode = 1;
constexpr DWORD kFileServerRoom = 9999;
constexpr int kUmsServerPort = 10443;
constexpr int kStartPenWidth = 2;
constexpr COLORREF kStartPenColour = RGB(0, 0, 0);

// The primary screen: where presentation goes when the host's centre is on no screen.
RECT PrimaryScreenRect()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? platform::ToRECT(screen->geometry()) : RECT{0, 0, 0, 0};
}

}  // namespace

CMainContentWnd::CMainContentWnd(ShellContext& context, QWidget* parent, const QRect& geometry)
    : QWidget(parent), MessageWindow(this), m_context(context)
{
    setGeometry(geometry);
    m_context.boardHost = this;
    InitBoard();
}

// The board lives in the back panel: it is finalised before the panel goes, so the
// library never keeps a board whose window has been destroyed with its parent.
CMainContentWnd::~CMainContentWnd()
{
    m_presentDlg.reset();
    if (m_boardStarted)
        SLATEHALL_Finalize();
    if (m_context.boardBackDlg == m_backPanel.get())
        m_context.boardBackDlg = nullptr;
    m_backPanel.reset();
    if (m_context.boardHost == this)
        m_context.boardHost = nullptr;
}

RECT CMainContentWnd::BoardRect() const
{
    return BoardRectInBackPanel(ClientRectOf(*m_backPanel), m_context.Config().m_nRecBackImageType);
}

void CMainContentWnd::InitBoard()
{
    m_backPanel = std::make_unique<CNoteBoardBackDlg>(this, [this] { return m_context.Config().m_nRecBackImageType; });
    m_context.boardBackDlg = m_backPanel.get();
    m_backPanel->Create();
    m_backPanel->setGeometry(rect());
    RECT board = BoardRect();
    m_boardStarted = SLATEHALL_Initialize(m_backPanel->GetSafeHwnd(), &board, HWND(), nullptr, HWND(), nullptr) != 0;
    if (m_boardStarted)
        SLATEHALL_DocControlCommand(DOCTOOL_PEN, nullptr);
    GiveBoardStartupSettings();
}

// The values of the switch line: empty without "/UID:". The login gives the board the
// final user afterwards.
void CMainContentWnd::GiveBoardStartupSettings()
{
    const CClientConfig& config = m_context.Config();
    SLATEHALL_SetFileServerInfo(config.m_szFileServerAddr.c_str(), config.m_nFileServerPort, kFileServerMode,
                                kFileServerRoom, config.m_szUserId.c_str(), config.m_szUserName.c_str());
    SLATEHALL_SetFileStoragePath(config.m_szBoardFilesDir.c_str());
    SLATEHALL_SetUMSServerInfo(config.m_szServerAddr.c_str(), kUmsServerPort);
    SLATEHALL_SetUseStreamServer(TRUE);
    SLATEHALL_SetOwnerID(config.m_szOwnerId.c_str());
    int automation = 0;
    SLATEHALL_OptionCommand(OPTION_PPT_AUTOMATION, &automation);
    SLATEHALL_OptionCommand(OPTION_HWP_AUTOMATION, &automation);
    SLATEHALL_DocControlCommand(DOCTOOL_PEN, nullptr);
    int width = kStartPenWidth;
    SLATEHALL_DocControlCommand(DOCTOOL_PEN_WIDTH, &width);
    COLORREF colour = kStartPenColour;
    SLATEHALL_DocControlCommand(DOCTOOL_PEN_COLOR, &colour);
    SLATEHALL_SetMessageHandle(GetSafeHwnd());
    SLATEHALL_SetProjectID(PROJECT_CLASSROOM, static_cast<eProjectID>(0));
    SLATEHALL_SetUserType(IsOwner(config) ? USERTYPE_OWNER : USERTYPE_MEMBER);
    SLATEHALL_SetAuthorityMode(AUTHORITY_FULL);
    if (SLATEHALL_GetActiveView() != VIEW_BOARD)
        SLATEHALL_ChangeView(VIEW_BOARD);
    SLATEHALL_SetEstimateMode(IsExamTask(config) ? TRUE : FALSE);
}

void CMainContentWnd::ResizeBoard()
{
    if (!m_backPanel) {
        RECT client = ClientRectOf(*this);
        SLATEHALL_ReSizeBoard(GetSafeHwnd(), &client);
        return;
    }
    m_backPanel->setGeometry(rect());
    m_backPanel->update();
    RECT board = BoardRect();
    // The board has lived in the back panel since it started: only its rectangle
    // changes, so no parent is handed over again.
    SLATEHALL_ReSizeBoard(HWND{}, &board);
}

void CMainContentWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ResizeBoard();
}

// The board and the back panel cover the whole window.
void CMainContentWnd::paintEvent(QPaintEvent*) {}

void CMainContentWnd::StartPresentation()
{
    if (m_presentDlg) {
        m_presentDlg->showNormal();
        return;
    }
    activateWindow();
    const QRect frame = geometry().translated(parentWidget() ? parentWidget()->mapToGlobal(QPoint(0, 0)) : QPoint());
    RECT monitor = PrimaryScreenRect();
    GetMonitorRectAt(POINT{frame.center().x(), frame.center().y()}, monitor);
    m_presenting = true;
    if (CSideContentWnd* panel = m_context.contentPanel)
        panel->SaveSidePanelState();
    setParent(nullptr, Qt::Window | Qt::FramelessWindowHint);
    setGeometry(platform::ToQRect(monitor));
    show();
    OpenPresentToolbar(monitor);
}

// The toolbar's bottom-right corner meets the monitor's, above every other window.
void CMainContentWnd::OpenPresentToolbar(const RECT& monitor)
{
    m_presentDlg = std::make_unique<CPresentDlg>(m_context, this);
    m_presentDlg->Create();
    m_presentDlg->move(monitor.right - m_presentDlg->width(), monitor.bottom - m_presentDlg->height());
    m_presentDlg->show();
    m_presentDlg->raise();
}

void CMainContentWnd::EndPresentation(QWidget* parent)
{
    m_presentDlg.reset();
    if (!m_presenting)
        return;
    m_presenting = false;
    if (CSideContentWnd* panel = m_context.contentPanel)
        panel->RestoreSidePanelState();
    setParent(parent, Qt::Widget);
    show();
}
