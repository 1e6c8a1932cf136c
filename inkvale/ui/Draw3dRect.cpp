#include "inkvale/ui/Draw3dRect.h"

#include "uikit/SysColors.h"

void Draw3dRect(QPainter& painter, const QRect& rect, const QColor& topLeft, const QColor& bottomRight)
{
    painter.save();
    painter.setPen(topLeft);
    painter.drawLine(rect.topLeft(), rect.topRight());
    painter.drawLine(rect.topLeft(), rect.bottomLeft());
    painter.setPen(bottomRight);
    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    painter.drawLine(rect.topRight(), rect.bottomRight());
    painter.restore();
}

void DrawSunkenEdge(QPainter& painter, const QRect& rect)
{
    Draw3dRect(painter, rect, ToQColor(GetSysColor(COLOR_BTNSHADOW)), ToQColor(GetSysColor(COLOR_BTNHIGHLIGHT)));
}
