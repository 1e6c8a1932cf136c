#include "slatehall/engine/tools/ToolCursors.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <map>

namespace {

constexpr int kSize = 32;

QPixmap Canvas()
{
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// Black strokes with a white halo, so the cursor shows on every page colour.
void Outlined(QPainter& dc, const QPainterPath& path, int width = 2)
{
    dc.setRenderHint(QPainter::Antialiasing, true);
    dc.strokePath(path, QPen(Qt::white, width + 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    dc.strokePath(path, QPen(Qt::black, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

QCursor Make(int id)
{
    QPixmap pixmap = Canvas();
    QPainter dc(&pixmap);
    QPainterPath path;
    int hotX = 0;
    int hotY = 0;
    switch (id) {
    case kCursorShape:
    case kCursorCapturePlace:
        path.moveTo(16, 4);
        path.lineTo(16, 28);
        path.moveTo(4, 16);
        path.lineTo(28, 16);
        Outlined(dc, path, 1);
        if (id == kCursorCapturePlace)
            dc.drawRect(18, 18, 10, 8);
        hotX = hotY = 16;
        break;
    case kCursorPen:
    case kCursorHighlighter: {
        path.moveTo(2, 30);
        path.lineTo(6, 20);
        path.lineTo(24, 2);
        path.lineTo(30, 8);
        path.lineTo(12, 26);
        path.closeSubpath();
        if (id == kCursorHighlighter)
            dc.fillPath(path, QColor(255, 230, 0, 200));
        Outlined(dc, path, 1);
        hotX = 2;
        hotY = 30;
        break;
    }
    case kCursorEraserPen:
    case kCursorEraserArea:
    case kCursorEraserObject: {
        path.addRect(4, 10, 24, 14);
        dc.fillPath(path, id == kCursorEraserObject ? QColor(255, 120, 120) : QColor(250, 250, 250));
        Outlined(dc, path, 1);
        hotX = id == kCursorEraserArea ? 4 : 16;
        hotY = id == kCursorEraserArea ? 10 : 17;
        break;
    }
    case kCursorText:
        path.moveTo(12, 4);
        path.lineTo(20, 4);
        path.moveTo(16, 4);
        path.lineTo(16, 28);
        path.moveTo(12, 28);
        path.lineTo(20, 28);
        Outlined(dc, path, 1);
        hotX = hotY = 16;
        break;
    case kCursorMark:
    case kCursorCheck:
        path.moveTo(4, 16);
        path.lineTo(12, 26);
        path.lineTo(28, 4);
        Outlined(dc, path, 3);
        if (id == kCursorMark)
            dc.drawEllipse(2, 2, 28, 28);
        hotX = hotY = 16;
        break;
    case kCursorPointer:
        dc.setRenderHint(QPainter::Antialiasing, true);
        dc.setPen(QPen(Qt::white, 2));
        dc.setBrush(QColor(255, 0, 0));
        dc.drawEllipse(QPointF(16, 16), 6, 6);
        hotX = hotY = 16;
        break;
    case kCursorMove:
        path.moveTo(16, 2);
        path.lineTo(16, 30);
        path.moveTo(2, 16);
        path.lineTo(30, 16);
        for (const QPoint& tip : {QPoint(16, 2), QPoint(16, 30), QPoint(2, 16), QPoint(30, 16)}) {
            const int sx = tip.x() == 16 ? 4 : (tip.x() < 16 ? 4 : -4);
            const int sy = tip.y() == 16 ? 4 : (tip.y() < 16 ? 4 : -4);
            if (tip.x() == 16) {
                path.moveTo(tip.x() - 4, tip.y() + sy);
                path.lineTo(tip);
                path.lineTo(tip.x() + 4, tip.y() + sy);
            } else {
                path.moveTo(tip.x() + sx, tip.y() - 4);
                path.lineTo(tip);
                path.lineTo(tip.x() + sx, tip.y() + 4);
            }
        }
        Outlined(dc, path, 2);
        hotX = hotY = 16;
        break;
    case kCursorColourPick:
    case kCursorPickBackground:
        path.moveTo(4, 28);
        path.lineTo(20, 12);
        path.addEllipse(18, 4, 10, 10);
        Outlined(dc, path, 2);
        hotX = 4;
        hotY = 28;
        break;
    default:
        return QCursor(Qt::ArrowCursor);
    }
    dc.end();
    return QCursor(pixmap, hotX, hotY);
}

}  // namespace

const QCursor& ToolCursor(int id)
{
    static std::map<int, QCursor> cursors;
    auto it = cursors.find(id);
    if (it == cursors.end())
        it = cursors.emplace(id, Make(id)).first;
    return it->second;
}
