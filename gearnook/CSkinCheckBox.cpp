#include "gearnook/CSkinCheckBox.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

#include "uikit/SysColors.h"

namespace {

constexpr int kGap = 4;  // between the square and the text

}  // namespace

void CSkinCheckBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (GetBackgroundBrush())
        painter.fillRect(rect(), *GetBackgroundBrush());
    QStyleOptionButton option;
    option.initFrom(this);
    option.state |= isChecked() ? QStyle::State_On : QStyle::State_Off;
    if (isDown())
        option.state |= QStyle::State_Sunken;
    const QSize box(style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this),
                    style()->pixelMetric(QStyle::PM_IndicatorHeight, &option, this));
    painter.setFont(font());
    const int textWidth = painter.fontMetrics().horizontalAdvance(text());
    const int whole = box.width() + kGap + textWidth;
    const int left = (GetStyle() & BS_CENTER) == BS_CENTER ? std::max(0, (width() - whole) / 2) : 0;
    option.rect = QRect(QPoint(left, (height() - box.height()) / 2), box);
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, this);
    painter.setPen(ToQColor(isEnabled() ? m_clrText : m_clrTextDisabled));
    const QRect textArea(left + box.width() + kGap, 0, width() - left - box.width() - kGap, height());
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}
