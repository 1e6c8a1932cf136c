#include "inkvale/ui/MiddleElidedCombo.h"

#include <QFontMetrics>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>

namespace {

// The style draws the entry one pixel in from each side of the text field.
constexpr int kFieldInset = 2;

}  // namespace

QString MiddleElided(const QFont& font, const QString& text, int width)
{
    // The ellipsis is placed by the font's fractional widths; rounded up to whole pixels
    // the result can pass `width` by one, so the room shrinks until it does not.
    const QFontMetrics metrics(font);
    QString fitted = metrics.elidedText(text, Qt::ElideMiddle, width);
    for (int room = width - 1; room > 0 && metrics.horizontalAdvance(fitted) > width; --room)
        fitted = metrics.elidedText(text, Qt::ElideMiddle, room);
    return fitted;
}

CMiddleElidedCombo::CMiddleElidedCombo(QWidget* parent) : QComboBox(parent)
{
    connect(this, &QComboBox::currentTextChanged, this, [this](const QString& text) { setToolTip(text); });
}

int CMiddleElidedCombo::TextFieldWidth(const QStyleOptionComboBox& option) const
{
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    int width = field.width() - kFieldInset;
    if (!option.currentIcon.isNull())
        width -= option.iconSize.width() + 4;
    return std::max(width, 0);
}

int CMiddleElidedCombo::TextFieldWidth() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return TextFieldWidth(option);
}

QString CMiddleElidedCombo::ShownText() const
{
    return MiddleElided(font(), currentText(), TextFieldWidth());
}

void CMiddleElidedCombo::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    option.currentText = ShownText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}
