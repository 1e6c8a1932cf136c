#include "uikit/WindowShape.h"

#include <QBitmap>
#include <QPainter>

void SetRoundedWindowShape(QWidget& window, int width, int height, int cornerEllipse)
{
    if (width <= 0 || height <= 0)
        return;
    QBitmap shape(width, height);
    shape.fill(Qt::color0);
    QPainter painter(&shape);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::color1);
    painter.drawRoundedRect(QRect(0, 0, width, height), cornerEllipse / 2.0, cornerEllipse / 2.0);
    painter.end();
    window.setMask(shape);
}
