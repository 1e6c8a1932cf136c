#include "inkvale/shell/WritingViewWnd.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <array>

#include "inkvale/shell/BoardLayout.h"
#include "inkvale/shell/ClientConfig.h"
#include "inkvale/shell/InkvaleDlg.h"
#include "inkvale/shell/ShellContext.h"
#include "inkvale/shell/WritingToolWnd.h"
#include "inkvale/ui/WaitDlg.h"
#include "quillpad/Quillpad.h"
#include "slatehall/Slatehall.h"
#include "uikit/Language.h"

namespace {

constexpr UINT kWritingHostTitleText = 316;
constexpr UINT kWritingWaitText = 136;
constexpr DWORD kWritingFileServerMode = 1;
constexpr DWORD kWritingFileServerRoom = 9999;

// The board's notice codes.
constexpr WPARAM kWritingSwitchView = 1001;
constexpr WPARAM kWritingHwpSubmitted = 1002;
constexpr WPARAM kWritingDocumentOpened = 1003;

// The view mode each value of a switch notice asks for: the board, the writing view, the web.
constexpr std::array<int, 3> kSwitchViewModes{kViewBoard, kViewWriting, kViewWeb};

// The HWP toolbars 0 to 9 the options ask for, in that order.
std::array<int, 10> HwpToolbarOptions(const CClientConfig& c)
{
    return {c.m_nHwpMenu,  c.m_nHwpStandard,     c.m_nHwpFormat,       c.m_nHwpImage,      c.m_nHwpDraw,
            c.m_nHwpTable, c.m_nHwpNumberBullet, c.m_nHwpHeaderFooter, c.m_nHwpMasterPage, c.m_nHwpNote};
}

}  // namespace

CSideWirtingContentWnd::CSideWirtingContentWnd(ShellContext& context, QWidget* parent)
    : CSidePaneStack(parent), m_context(context)
{
    m_context.writingPanel = this;
}

CSideWirtingContentWnd::~CSideWirtingContentWnd()
{
    if (m_context.writingPanel == this)
        m_context.writingPanel = nullptr;
}

void CSideWirtingContentWnd::CreateWritingPane()
{
    if (Pane())
        return;
    auto tools = std::make_unique<CWritingToolWnd>(m_context, this);
    m_toolWnd = tools.get();
    InstallPane(std::move(tools));
}

CWritingMainContentWnd::CWritingMainContentWnd(ShellContext& context, QWidget* parent)
    : QWidget(parent), MessageWindow(this), m_context(context)
{
}

void CWritingMainContentWnd::InitEssayBoard()
{
    if (m_initialised)
        return;
    m_initialised = true;
    CWaitDlg wait(static_cast<int>(kWritingWaitText), m_context.mainDlg);
    PumpMessages();
    const CClientConfig& config = m_context.Config();
    QUILLPAD_SetWtringBoardType(config.m_nHwpUse != 0 ? 0 : 1);
    RECT client = ClientRectOf(*this);
    QUILLPAD_Initialize(GetSafeHwnd(), &client, HWND(), nullptr, HWND(), nullptr);
    QUILLPAD_SetFileServerInfo(config.m_szFileServerAddr.c_str(), config.m_nFileServerPort, kWritingFileServerMode,
                               kWritingFileServerRoom, config.m_szUserId.c_str(), config.m_szUserName.c_str());
    QUILLPAD_SetFileStoragePath(config.m_szBoardFilesDir.c_str());
    QUILLPAD_SetOwnerID(config.m_szOwnerId.c_str());
    QUILLPAD_SetMessageHandle(GetSafeHwnd());
    const std::array<int, 10> toolbars = HwpToolbarOptions(config);
    for (int kind = 0; kind < static_cast<int>(toolbars.size()); ++kind) {
        if (toolbars[static_cast<std::size_t>(kind)] != 0)
            QUILLPAD_AddHWPToolBar(kind);
    }
    wait.Close();
}

void CWritingMainContentWnd::SwitchView(int viewMode)
{
    m_context.viewMode = viewMode;
    if (CInkvaleDlg* dlg = m_context.mainDlg) {
        dlg->ShowViewTabs(viewMode);
        platform::SendMessage(dlg->GetSafeHwnd(), WM_COMMAND, ID_APPLY_VIEW_MODE, 0);
    }
}

LRESULT CWritingMainContentWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != UM_WRITING_EVENT)
        return MessageWindow::WindowProc(message, wParam, lParam);
    switch (wParam) {
    case kWritingSwitchView:
        if (lParam >= 0 && lParam < static_cast<LPARAM>(kSwitchViewModes.size()))
            SwitchView(kSwitchViewModes[static_cast<std::size_t>(lParam)]);
        break;
    case kWritingHwpSubmitted:
        SwitchView(kViewBoard);
        if (const wchar_t* document = QUILLPAD_GetHWPDocFileName())
            SLATEHALL_DocControlCommand(DOCTOOL_OPEN_FILE, const_cast<wchar_t*>(document));
        break;
    case kWritingDocumentOpened:
        // The writing tool window names the open document's kind on its submit button.
        if (m_context.writingPanel && m_context.writingPanel->ToolWnd())
            m_context.writingPanel->ToolWnd()->UpdateHwpDocLabel();
        break;
    default:
        break;
    }
    return 1;
}

void CWritingMainContentWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    RECT client = ClientRectOf(*this);
    QUILLPAD_ReSizeBoard(GetSafeHwnd(), &client);
}

// The writing board covers the window.
void CWritingMainContentWnd::paintEvent(QPaintEvent*) {}

CWritingContentWnd::CWritingContentWnd(ShellContext& context, QWidget* parent, const QRect& geometry)
    : QWidget(parent), m_context(context)
{
    setGeometry(geometry);
    m_context.writingView = this;
    m_boardHost = std::make_unique<CWritingMainContentWnd>(m_context, this);
    m_boardHost->setWindowTitle(LangQString(kWritingHostTitleText));
    m_boardHost->setGeometry(rect());
    m_boardHost->show();
    m_sidePanel = std::make_unique<CSideWirtingContentWnd>(m_context, this);
    m_sidePanel->setGeometry(0, 0, kWritingPanelWidth, height());
    m_sidePanel->show();
    m_panelWidth = kWritingPanelWidth;
    m_sidePanel->setMouseTracking(true);
    m_sidePanel->installEventFilter(this);
}

CWritingContentWnd::~CWritingContentWnd()
{
    m_boardHost.reset();
    m_sidePanel.reset();
    if (m_context.writingView == this)
        m_context.writingView = nullptr;
}

void CWritingContentWnd::LayoutWritingView()
{
    const WritingViewLayout layout =
        ComputeWritingLayout(width(), height(), m_panelWidth, m_context.Config().m_wContentListPos);
    if (m_sidePanel) {
        m_sidePanel->setGeometry(layout.panel);
        m_sidePanel->LayoutPanes();
        // The pane made later follows the mouse too, for the band at its right edge.
        if (QWidget* pane = m_sidePanel->Pane(); pane && !pane->hasMouseTracking()) {
            pane->setMouseTracking(true);
            pane->installEventFilter(this);
        }
    }
    if (m_boardHost)
        m_boardHost->setGeometry(layout.host);
    QUILLPAD_MoveControls();
}

bool CWritingContentWnd::InSplitterBand(QPoint viewPoint) const
{
    if (!m_sidePanel)
        return false;
    const QRect panel = m_sidePanel->geometry();
    const QRect band(panel.right() + 1 - kSplitterBand, panel.top(), kSplitterBand, panel.height());
    return band.contains(viewPoint);
}

// The band is active but keeps the panel's width: a drag only shows the sizing cursor
// until the button is released.
bool CWritingContentWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_splitterEnabled || !watched->isWidgetType())
        return QWidget::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease)
        return QWidget::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    auto* widget = static_cast<QWidget*>(watched);
    const QPoint at = widget->mapTo(this, mouse->position().toPoint());
    if (type == QEvent::MouseMove) {
        if (m_dragging)
            return true;
        m_hitCode = InSplitterBand(at) ? kSplitterHit : 0;
        if (m_hitCode != 0)
            widget->setCursor(Qt::SizeHorCursor);
        else
            widget->unsetCursor();
        return false;
    }
    if (type == QEvent::MouseButtonPress) {
        if (m_hitCode == 0 || m_dragging)
            return false;
        m_dragging = true;
        widget->grabMouse(Qt::SizeHorCursor);
        return true;
    }
    if (m_dragging) {
        widget->releaseMouse();
        widget->unsetCursor();
        m_dragging = false;
        m_hitCode = 0;
        return true;
    }
    return false;
}

void CWritingContentWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutWritingView();
}

void CWritingContentWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
}
