#include "inkvale/shell/SidePaneStack.h"

#include <QPainter>

CSidePaneStack::CSidePaneStack(QWidget* parent) : QWidget(parent), MessageWindow(this) {}

CSidePaneStack::~CSidePaneStack() = default;

void CSidePaneStack::InstallPane(std::unique_ptr<QWidget> pane)
{
    if (m_pane)
        return;
    m_pane = std::move(pane);
    m_pane->setGeometry(0, 0, width(), kPaneStartHeight);
    m_paneHeight = kPaneStartHeight;
    m_pane->show();
    m_paneVisible = true;
    LayoutPanes();
}

void CSidePaneStack::LayoutPanes()
{
    if (!m_pane || m_pane->isHidden())
        return;
    m_pane->setGeometry(0, 0, width(), height());
    m_paneHeight = height();
}

void CSidePaneStack::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutPanes();
}

void CSidePaneStack::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
}
