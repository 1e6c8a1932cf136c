#include "inkvale/shell/BoardSideWnds.h"

#include <QPainter>

#include "inkvale/shell/BoardLayout.h"
#include "inkvale/shell/ClientConfig.h"
#include "inkvale/shell/DocShareToolWnd.h"
#include "inkvale/shell/ShellContext.h"
#include "inkvale/shell/InkvaleDlg.h"
#include "inkvale/ui/DrawVerticalText.h"
#include "markscan/Markscan.h"
#include "platform/MulDiv.h"
#include "uikit/Language.h"
#include "uikit/SysColors.h"

namespace {

constexpr QPoint kOpenButtonAt(2, 5);
constexpr int kStripTextTop = 15;
constexpr int kStripFontPoints = 12;
constexpr int kStripFontWeight = 700;
constexpr COLORREF kStripTextColour = 0x814A2B;

}  // namespace

CSideContentWnd::CSideContentWnd(ShellContext& context, QWidget* parent) : CSidePaneStack(parent), m_context(context)
{
    auto tools = std::make_unique<CDocShareToolWnd>(m_context, this);
    m_toolWnd = tools.get();
    InstallPane(std::move(tools));
    SetPanelSide();
    m_context.contentPanel = this;
}

CSideContentWnd::~CSideContentWnd()
{
    if (m_context.contentPanel == this)
        m_context.contentPanel = nullptr;
}

void CSideContentWnd::SaveSidePanelState()
{
    m_saved.rect = geometry();
    m_saved.paneHeight = m_paneHeight;
    m_saved.paneVisible = m_paneVisible;
    // A folded panel (hidden behind its strip) stays folded after the presentation.
    m_saved.panelVisible = !isHidden();
}

void CSideContentWnd::RestoreSidePanelState()
{
    setGeometry(m_saved.rect);
    m_paneHeight = m_saved.paneHeight;
    if (m_pane)
        m_pane->setVisible(m_saved.paneVisible);
    m_paneVisible = m_saved.paneVisible;
    LayoutPanes();
    setVisible(m_saved.panelVisible);
}

void CSideContentWnd::SetPanelSide()
{
    if (m_toolWnd)
        m_toolWnd->SetMenuOffset(QPoint(m_context.Config().m_wContentListPos == 0 ? kLeftPanelMenuOffset : 0, 0));
}

CSideContentOpenWnd::CSideContentOpenWnd(ShellContext& context, QWidget* parent)
    : QWidget(parent), MessageWindow(this), m_context(context)
{
    const SkinLayoutItem& row = GetSkinLayout(ID_OPEN_CONTENT_PANEL);
    m_openButton.Create(QString(), WS_CHILD | WS_VISIBLE | BS_OWNERDRAW,
                        RECT{kOpenButtonAt.x(), kOpenButtonAt.y(), kOpenButtonAt.x(), kOpenButtonAt.y()}, this,
                        ID_OPEN_CONTENT_PANEL);
    m_openButton.SetImage(row.bitmap, row.frames);
    m_openButton.SizeToImage();
    m_openButton.setEnabled(true);
    m_openButton.show();
}

LRESULT CSideContentOpenWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && LOWORD(wParam) == ID_OPEN_CONTENT_PANEL) {
        if (m_context.mainDlg)
            platform::PostMessage(m_context.mainDlg->GetSafeHwnd(), UM_CONTENT_RELAYOUT, 0, 0);
        return 0;
    }
    return MessageWindow::WindowProc(message, wParam, lParam);
}

void CSideContentOpenWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    QFont font(QStringLiteral("굴림"));
    font.setPixelSize(platform::MulDiv(kStripFontPoints, logicalDpiY(), 72));
    font.setWeight(static_cast<QFont::Weight>(kStripFontWeight));
    painter.setFont(font);
    painter.setPen(ToQColor(kStripTextColour));
    RECT area = ClientRectOf(*this);
    area.top += kStripTextTop;
    DrawVerticalText(area, LangText(kContentPanelTitleText), painter);
}

CSideEstimateWnd::CSideEstimateWnd(QWidget* parent) : QWidget(parent)
{
    Markscan_OMRCreateWindow(this, ClientRectOf(*this));
}

CSideEstimateWnd::~CSideEstimateWnd() { Markscan_OMRDeleteWindow(); }

void CSideEstimateWnd::MoveAnswerSheet() { Markscan_OMRMoveWindow(ClientRectOf(*this)); }
