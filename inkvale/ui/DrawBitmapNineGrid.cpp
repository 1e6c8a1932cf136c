#include "inkvale/ui/DrawBitmapNineGrid.h"

#include "platform/ui/RectConvert.h"

namespace {

void Piece(QPainter& painter, const QImage& bitmap, const QRect& to, const QRect& from)
{
    if (to.width() > 0 && to.height() > 0 && from.width() > 0 && from.height() > 0)
        painter.drawImage(to, bitmap, from);
}

}  // namespace

void DrawBitmapNineGrid(const RECT& source, const RECT& margins, QPainter& target, const QImage& bitmap,
                        const RECT& destination)
{
    const int width = destination.Width();
    const int height = destination.Height();
    if (bitmap.isNull() || width <= 0 || height <= 0)
        return;
    const QRect src = platform::ToQRect(source);
    const int l = margins.left;
    const int t = margins.top;
    const int r = margins.right;
    const int b = margins.bottom;
    const int sw = src.width();
    const int sh = src.height();

    // The pieces do not overlap, so each goes straight onto the target: the same
    // picture as composing them apart first, without a window-sized buffer.
    target.save();
    target.translate(destination.left, destination.top);
    target.setRenderHint(QPainter::SmoothPixmapTransform);
    const int x0 = src.left();
    const int y0 = src.top();

    // Corners, unscaled.
    if (l && t)
        Piece(target, bitmap, QRect(0, 0, l, t), QRect(x0, y0, l, t));
    if (r && t)
        Piece(target, bitmap, QRect(width - r, 0, r, t), QRect(x0 + sw - r, y0, r, t));
    if (l && b)
        Piece(target, bitmap, QRect(0, height - b, l, b), QRect(x0, y0 + sh - b, l, b));
    if (r && b)
        Piece(target, bitmap, QRect(width - r, height - b, r, b), QRect(x0 + sw - r, y0 + sh - b, r, b));
    // Edges, stretched between the corners.
    if (t)
        Piece(target, bitmap, QRect(l, 0, width - l - r, t), QRect(x0 + l, y0, sw - l - r, t));
    if (b)
        Piece(target, bitmap, QRect(l, height - b, width - l - r, b), QRect(x0 + l, y0 + sh - b, sw - l - r, b));
    if (l)
        Piece(target, bitmap, QRect(0, t, l, height - t - b), QRect(x0, y0 + t, l, sh - t - b));
    if (r)
        Piece(target, bitmap, QRect(width - r, t, r, height - t - b), QRect(x0 + sw - r, y0 + t, r, sh - t - b));
    // Centre.
    if (l + r < sw && t + b < sh)
        Piece(target, bitmap, QRect(l, t, width - l - r, height - t - b), QRect(x0 + l, y0 + t, sw - l - r, sh - t - b));
    target.restore();
}
