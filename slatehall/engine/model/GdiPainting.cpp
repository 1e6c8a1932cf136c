#include "slatehall/engine/model/GdiPainting.h"

#include <QPainter>
#include <algorithm>

#include "slatehall/engine/model/ColorKey.h"

QPen GdiPen(const LOGPEN& pen, bool penOn)
{
    if (!penOn || pen.lopnStyle == PS_NULL)
        return QPen(Qt::NoPen);
    QPen out(ToQColor(pen.lopnColor));
    const int width = pen.lopnWidth.x;
    if (width > 1) {
        out.setWidth(width);
        out.setCapStyle(Qt::RoundCap);
        out.setJoinStyle(Qt::RoundJoin);
    } else {
        out.setWidth(0);  // cosmetic: one pixel whatever the transform
    }
    if (pen.lopnStyle == PS_DOT)
        out.setDashPattern({1.0, 1.0});
    else if (pen.lopnStyle == PS_DASH)
        out.setDashPattern({6.0, 2.0});
    return out;
}

QBrush GdiBrush(const LOGBRUSH& brush, bool brushOn)
{
    if (!brushOn || brush.lbStyle == BS_NULL)
        return QBrush(Qt::NoBrush);
    return QBrush(ToQColor(brush.lbColor));
}

QRect NormalizedRect(const RECT& rect)
{
    const int l = std::min(rect.left, rect.right);
    const int t = std::min(rect.top, rect.bottom);
    const int r = std::max(rect.left, rect.right);
    const int b = std::max(rect.top, rect.bottom);
    return QRect(l, t, r - l, b - t);
}

namespace {

// The outline of `rect` as one-pixel lines on its inside edge.
void DrawFrame(QPainter& dc, const QRect& rect)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    dc.drawRect(QRect(rect.left(), rect.top(), rect.width() - 1, rect.height() - 1));
}

}  // namespace

void DrawXorFocusRect(QPainter& dc, const QRect& rect)
{
    dc.save();
    dc.setRenderHint(QPainter::Antialiasing, false);
    dc.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    QPen pen(Qt::white);
    pen.setWidth(0);
    pen.setDashPattern({1.0, 1.0});
    dc.setPen(pen);
    dc.setBrush(Qt::NoBrush);
    DrawFrame(dc, rect);
    dc.restore();
}

void DrawNotXorFrame(QPainter& dc, const QRect& rect, COLORREF color, int width)
{
    dc.save();
    dc.setRenderHint(QPainter::Antialiasing, false);
    dc.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
    QPen pen(ToQColor(color));
    pen.setWidth(width > 1 ? width : 0);
    pen.setJoinStyle(Qt::MiterJoin);
    dc.setPen(pen);
    dc.setBrush(Qt::NoBrush);
    DrawFrame(dc, rect);
    dc.restore();
}

void CopyKeyed(QPainter& dc, QPoint at, const QImage& source, COLORREF key)
{
    if (source.isNull())
        return;
    QImage keyed = source.convertToFormat(QImage::Format_ARGB32);
    const QRgb keyPixel = qRgb(GetRValue(key), GetGValue(key), GetBValue(key)) & 0x00FFFFFF;
    for (int y = 0; y < keyed.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(keyed.scanLine(y));
        for (int x = 0; x < keyed.width(); ++x) {
            if ((line[x] & 0x00FFFFFF) == keyPixel)
                line[x] = 0;
            else
                line[x] |= 0xFF000000;
        }
    }
    dc.save();
    dc.setCompositionMode(QPainter::CompositionMode_SourceOver);
    dc.drawImage(at, keyed);
    dc.restore();
}
