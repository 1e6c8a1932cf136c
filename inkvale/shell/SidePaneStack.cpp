#include "inkvale/shell/SidePaneStack.h"

#include <QPainter>

#include "inkvale/ui/InkvaleSkinTables.h"
#include "uikit/Language.h"
#include "uikit/SysColors.h"

namespace {

constexpr int kTitleFont = kInkFontBold;
constexpr int kTitleBandHeight = 32;
constexpr int kTitleInset = 10;

}  // namespace

CSidePaneStandIn::CSidePaneStandIn(QWidget* parent, UINT titleId, const SkinLayoutItem& row)
    : QWidget(parent), m_title(LangQString(titleId)), m_row(row)
{
}

void CSidePaneStandIn::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (m_row.bitmap && !m_row.bitmap->isNull())
        painter.drawImage(rect(), *m_row.bitmap);
    if (const auto& font = GetSkinFont(kTitleFont).font)
        painter.setFont(*font);
    painter.setPen(ToQColor(m_row.captionColour));
    painter.drawText(QRect(kTitleInset, 0, width() - 2 * kTitleInset, kTitleBandHeight),
                     Qt::AlignVCenter | Qt::AlignLeft, m_title);
}

CSidePaneStack::CSidePaneStack(QWidget* parent) : QWidget(parent), MessageWindow(this) {}

CSidePaneStack::~CSidePaneStack() = default;

void CSidePaneStack::CreatePane(UINT titleId, int layoutRow)
{
    if (m_pane)
        return;
    m_row = GetSkinLayout(layoutRow);
    InstallPane(std::make_unique<CSidePaneStandIn>(this, titleId, m_row));
}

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
