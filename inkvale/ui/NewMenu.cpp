#include "inkvale/ui/NewMenu.h"

#include <QPainter>

#include "inkvale/ui/Draw3dRect.h"
#include "uikit/SysColors.h"

namespace {

constexpr int kSeparatorHeight = 10;
constexpr int kSeparatorInset = 5;
constexpr int kLineLeft = 69;
constexpr int kLineRightGap = 9;

QColor Colour(COLORREF colour, const QColor& unset)
{
    return colour == 0xFFFFFFFF ? unset : ToQColor(colour);
}

}  // namespace

CNewMenu::CNewMenu(QWidget* parent) : COwnerDrawMenu(parent) {}

BOOL CNewMenu::AppendItem(UINT flags, UINT id, const QString& text, UINT lineWidth)
{
    m_items.push_back({id, text, lineWidth});
    return AddCommand(flags, id, text) != nullptr;
}

void CNewMenu::SetBackColors(COLORREF normal, COLORREF selected, COLORREF checked, COLORREF checkedSelected)
{
    m_clrBack = normal;
    m_clrBackSelected = selected;
    m_clrBackChecked = checked;
    m_clrBackCheckedSelected = checkedSelected;
}

void CNewMenu::SetTextColors(COLORREF normal, COLORREF disabled, COLORREF selected)
{
    m_clrText = normal;
    m_clrTextDisabled = disabled;
    m_clrTextSelected = selected;
}

void CNewMenu::ApplyBackground() { SetMenuBackground(Colour(m_clrBack, Qt::white)); }

UINT CNewMenu::LineWidth(UINT id) const
{
    for (const Item& item : m_items) {
        if (item.id == id)
            return item.lineWidth;
    }
    return 0;
}

QSize CNewMenu::MeasureItem(const QAction* action) const
{
    const int height = action->isSeparator() ? kSeparatorHeight : m_rcItem.Height();
    return QSize(m_rcItem.Width(), height);
}

void CNewMenu::DrawItem(QPainter& painter, const QAction* action, const QRect& rect, UINT state) const
{
    const QColor normalBack = Colour(m_clrBack, Qt::white);
    if (action->isSeparator()) {
        painter.fillRect(rect, normalBack);
        DrawSunkenEdge(painter, rect.adjusted(kSeparatorInset, kSeparatorInset, -kSeparatorInset, -kSeparatorInset));
        return;
    }
    const bool selected = state & ODS_SELECTED;
    const bool checked = state & ODS_CHECKED;
    const bool greyed = state & (ODS_GRAYED | ODS_DISABLED);
    COLORREF back = m_clrBack;
    if (selected && checked)
        back = m_clrBackCheckedSelected;
    else if (selected)
        back = m_clrBackSelected;
    else if (checked)
        back = m_clrBackChecked;
    painter.fillRect(rect, Colour(back, normalBack));

    const int line = static_cast<int>(LineWidth(CommandId(action)));
    if (line > 0) {
        const int top = rect.top() + (rect.height() - line) / 2;
        painter.fillRect(QRect(QPoint(rect.left() + kLineLeft, top), QPoint(rect.right() - kLineRightGap, top + line - 1)),
                         ToQColor(GetSysColor(COLOR_WINDOWTEXT)));
    }
    if (selected || checked)
        DrawSunkenEdge(painter, rect);

    if (m_font)
        painter.setFont(*m_font);
    const COLORREF ink = selected ? m_clrTextSelected : greyed ? m_clrTextDisabled : m_clrText;
    painter.setPen(Colour(ink, Qt::black));
    const QRect text = rect.adjusted(m_rcMargins.left, m_rcMargins.top, -m_rcMargins.right, -m_rcMargins.bottom);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, action->text());
}
