#include "inkvale/shell/BoardViewWnd.h"

#include <QApplication>
#include <QPainter>

#include "inkvale/shell/BoardHost.h"
#include "inkvale/shell/ClientConfig.h"
#include "inkvale/shell/ShellContext.h"
#include "uikit/Language.h"

namespace {

constexpr UINT kMainContentTitleText = 316;

}  // namespace

// The children by their layout rows 4317 to 4320: the board host over the whole view,
// the panel open at 200, the strip hidden, the answer panel only for an exam.
CZephaContentWnd::CZephaContentWnd(ShellContext& context, QWidget* parent, const QRect& geometry)
    : QWidget(parent), m_context(context)
{
    setGeometry(geometry);
    m_context.boardView = this;
    const int h = height();
    m_mainContent = std::make_unique<CMainContentWnd>(m_context, this, rect());
    m_mainContent->setWindowTitle(LangQString(kMainContentTitleText));
    m_mainContent->show();
    m_contentPanel = std::make_unique<CSideContentWnd>(m_context, this);
    m_contentPanel->setGeometry(0, 0, kContentPanelOpenWidth, h);
    m_contentPanel->show();
    m_panelWidth = kContentPanelOpenWidth;
    m_openStrip = std::make_unique<CSideContentOpenWnd>(m_context, this);
    m_openStrip->setWindowTitle(LangQString(kMainContentTitleText));
    m_openStrip->setGeometry(0, 0, kContentPanelFoldedWidth, h);
    m_openStrip->hide();
    m_answerPanel = std::make_unique<CSideEstimateWnd>(this);
    m_answerPanel->setGeometry(0, 0, kAnswerPanelWidth, h);
    m_answerPanel->setVisible(IsAnswerPanelShown(m_context.Config()));
}

CZephaContentWnd::~CZephaContentWnd()
{
    m_mainContent.reset();
    m_answerPanel.reset();
    m_openStrip.reset();
    m_contentPanel.reset();
    if (m_context.boardView == this)
        m_context.boardView = nullptr;
}

void CZephaContentWnd::FocusBoard()
{
    if (QWidget* board = m_mainContent.get()) {
        const QWidget* focused = QApplication::focusWidget();
        if (focused && board->isAncestorOf(focused))
            return;
        QWidget* last = board->focusWidget();
        if (last && last != board && board->isAncestorOf(last) && last->isVisible()) {
            last->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    setFocus(Qt::OtherFocusReason);
}

void CZephaContentWnd::LayoutBoardView()
{
    const bool answer = m_contentPanel && IsAnswerPanelShown(m_context.Config());
    const BoardViewLayout layout =
        ComputeBoardLayout(width(), height(), m_panelWidth, m_context.Config().m_wContentListPos, answer);
    if (m_contentPanel) {
        m_contentPanel->setGeometry(layout.panel);
        m_contentPanel->LayoutPanes();
    }
    if (m_openStrip)
        m_openStrip->setGeometry(layout.panel);
    if (answer && m_answerPanel) {
        m_answerPanel->setGeometry(layout.answer);
        m_answerPanel->MoveAnswerSheet();
    }
    // The host leaves the view while it presents; it comes back through the re-layout
    // that ends the presentation.
    if (m_mainContent && !m_mainContent->IsPresenting())
        m_mainContent->setGeometry(layout.main);
}

void CZephaContentWnd::ToggleContentPanel()
{
    if (!m_contentPanel || !m_openStrip)
        return;
    const bool fold = m_contentPanel->isVisibleTo(this);
    m_contentPanel->setVisible(!fold);
    m_openStrip->setVisible(fold);
    m_panelWidth = fold ? kContentPanelFoldedWidth : kContentPanelOpenWidth;
}

void CZephaContentWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutBoardView();
}

void CZephaContentWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
}
