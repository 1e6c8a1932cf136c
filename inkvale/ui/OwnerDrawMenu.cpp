#include "inkvale/ui/OwnerDrawMenu.h"

#include <QPaintEvent>
#include <QPainter>
#include <QProxyStyle>

#include "platform/ui/Messages.h"
#include "platform/ui/ModalService.h"

namespace {

constexpr const char* kCommandProperty = "menuCommand";

}  // namespace

// Hands the item sizes to the menu and takes away the desktop style's margins, so
// that the items fill the menu.
class COwnerDrawMenu::Style : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        // The menu names the item it is about to measure when it makes the item's option.
        const auto* menu = dynamic_cast<const COwnerDrawMenu*>(widget);
        if (type == CT_MenuItem && menu && menu->m_measuring)
            return menu->MeasureItem(menu->m_measuring);
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        switch (metric) {
        case PM_MenuPanelWidth: return 1;
        case PM_MenuHMargin:
        case PM_MenuVMargin:
        case PM_MenuDesktopFrameWidth: return 0;
        default: return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }
};

COwnerDrawMenu::COwnerDrawMenu(QWidget* parent) : QMenu(parent), m_style(new Style), m_background(Qt::white)
{
    m_style->setParent(this);
    setStyle(m_style);
}

COwnerDrawMenu::~COwnerDrawMenu() = default;

QAction* COwnerDrawMenu::AddCommand(UINT flags, UINT id, const QString& text)
{
    QAction* action = (flags & MF_SEPARATOR) ? addSeparator() : addAction(text);
    action->setProperty(kCommandProperty, id);
    if (flags & MF_CHECKED) {
        action->setCheckable(true);
        action->setChecked(true);
    }
    if (flags & (MF_GRAYED | MF_DISABLED))
        action->setEnabled(false);
    return action;
}

UINT COwnerDrawMenu::CommandId(const QAction* action)
{
    return action ? action->property(kCommandProperty).toUInt() : 0;
}

QAction* COwnerDrawMenu::FindCommand(UINT id) const
{
    for (QAction* action : actions()) {
        if (CommandId(action) == id)
            return action;
    }
    return nullptr;
}

void COwnerDrawMenu::SetMenuBackground(const QColor& colour)
{
    m_background = colour;
    update();
}

UINT COwnerDrawMenu::Track(const QPoint& at, HWND owner)
{
    const QAction* chosen = platform::RunMenu(*this, at);
    const UINT id = chosen ? CommandId(chosen) : 0;
    if (id != 0)
        platform::SendMessage(owner, WM_COMMAND, MAKEWPARAM(id, 0), 0);
    return id;
}

UINT COwnerDrawMenu::ItemState(const QAction* action) const
{
    UINT state = 0;
    if (action == activeAction() && action->isEnabled())
        state |= ODS_SELECTED;
    if (action->isChecked())
        state |= ODS_CHECKED;
    if (!action->isEnabled())
        state |= ODS_GRAYED | ODS_DISABLED;
    return state;
}

void COwnerDrawMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const
{
    QMenu::initStyleOption(option, action);
    m_measuring = action;
}

void COwnerDrawMenu::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_background);
    for (QAction* action : actions()) {
        const QRect area = actionGeometry(action);
        if (area.isEmpty() || !event->rect().intersects(area))
            continue;
        // Each item is drawn off-screen and copied, so that it never flickers.
        QImage item(area.size(), QImage::Format_ARGB32_Premultiplied);
        item.fill(m_background);
        QPainter itemPainter(&item);
        itemPainter.setFont(font());
        DrawItem(itemPainter, action, QRect(QPoint(0, 0), area.size()), ItemState(action));
        itemPainter.end();
        painter.drawImage(area.topLeft(), item);
    }
    painter.setPen(QColor(160, 160, 160));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
