#include "uploaders/common/UploaderIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

QPixmap Draw(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal unit = size / 16.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x2B, 0x6C, 0xB0));
    painter.drawRoundedRect(QRectF(unit, unit, 14 * unit, 14 * unit), 2.5 * unit, 2.5 * unit);
    QPainterPath arrow;
    arrow.moveTo(8 * unit, 3 * unit);
    arrow.lineTo(12.5 * unit, 8 * unit);
    arrow.lineTo(9.5 * unit, 8 * unit);
    arrow.lineTo(9.5 * unit, 12.5 * unit);
    arrow.lineTo(6.5 * unit, 12.5 * unit);
    arrow.lineTo(6.5 * unit, 8 * unit);
    arrow.lineTo(3.5 * unit, 8 * unit);
    arrow.closeSubpath();
    painter.setBrush(Qt::white);
    painter.drawPath(arrow);
    return pixmap;
}

}  // namespace

QIcon UploaderIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48})
        icon.addPixmap(Draw(size));
    return icon;
}
