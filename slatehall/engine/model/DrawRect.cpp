#include "slatehall/engine/model/DrawRect.h"

#include <QImage>
#include <QPainter>
#include <QPolygon>

#include "slatehall/engine/model/ColorKey.h"
#include "slatehall/engine/model/DrawCanvas.h"
#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/model/DrawTypes.h"
#include "slatehall/engine/model/GdiPainting.h"
#include "slatehall/engine/model/ShapeGeometry.h"

int ShapeOfDrawType(int drawType, bool* forcedBrush)
{
    struct Entry {
        int type;
        int shape;
        bool filled;
    };
    static constexpr Entry kShapes[] = {
        {DRAW_RECTANGLE, SHAPE_RECTANGLE, false},
        {DRAW_FILLED_RECTANGLE, SHAPE_FILLED_RECTANGLE, true},
        {DRAW_ROUND_RECTANGLE, SHAPE_ROUND_RECTANGLE, false},
        {DRAW_ELLIPSE, SHAPE_ELLIPSE, false},
        {DRAW_FILLED_ELLIPSE, SHAPE_FILLED_ELLIPSE, true},
        {DRAW_LINE, SHAPE_LINE, false},
        {DRAW_DASHED_LINE, SHAPE_DASHED_LINE, false},
        {DRAW_ERASER_AREA, SHAPE_ERASER_AREA, false},
        {DRAW_TRIANGLE, SHAPE_TRIANGLE, false},
        {DRAW_FILLED_TRIANGLE, SHAPE_FILLED_TRIANGLE, true},
        {DRAW_RIGHT_TRIANGLE, SHAPE_RIGHT_TRIANGLE, false},
        {DRAW_FILLED_RIGHT_TRIANGLE, SHAPE_FILLED_RIGHT_TRIANGLE, true},
        {DRAW_PENTAGON, SHAPE_PENTAGON, false},
        {DRAW_FILLED_PENTAGON, SHAPE_FILLED_PENTAGON, true},
        {DRAW_HEXAGON, SHAPE_HEXAGON, false},
        {DRAW_FILLED_HEXAGON, SHAPE_FILLED_HEXAGON, true},
        {DRAW_DIAMOND, SHAPE_DIAMOND, false},
        {DRAW_FILLED_DIAMOND, SHAPE_FILLED_DIAMOND, true},
        {DRAW_ARROW_LINE, SHAPE_ARROW_LINE, false},
        {DRAW_AXES, SHAPE_AXES, false},
    };
    for (const Entry& e : kShapes) {
        if (e.type == drawType) {
            if (forcedBrush)
                *forcedBrush = e.filled;
            return e.shape;
        }
    }
    if (forcedBrush)
        *forcedBrush = false;
    return -1;
}

CDrawRect::CDrawRect(const stDRAW_DATA& data) : CDrawObj(data) { TakeShapeFrom(data.type); }

void CDrawRect::SetDrawSettings(const stDRAW_DATA& data)
{
    CDrawObj::SetDrawSettings(data);
    TakeShapeFrom(data.type);
}

void CDrawRect::TakeShapeFrom(int drawType)
{
    bool forced = false;
    const int shape = ShapeOfDrawType(drawType, &forced);
    // A type outside the shape family (a record of another kind) keeps a plain rectangle.
    m_shape = shape < 0 ? SHAPE_RECTANGLE : shape;
    if (forced)
        m_brushOn = TRUE;
    m_roundness = {16, 16};
}

void CDrawRect::Draw(QPainter& dc, const IDrawCanvas* canvas)
{
    if (m_shape == SHAPE_ROUND_RECTANGLE) {
        dc.save();
        dc.setRenderHint(QPainter::Antialiasing, false);
        dc.setPen(GdiPen(m_pen, m_penOn));
        dc.setBrush(GdiBrush(m_brush, m_brushOn));
        const QRect r = NormalizedRect(m_rect);
        if (r.width() > 0 && r.height() > 0)
            dc.drawRoundedRect(QRect(r.left(), r.top(), r.width() - 1, r.height() - 1), m_roundness.x / 2.0,
                               m_roundness.y / 2.0);
        dc.restore();
        return;
    }
    if (m_shape == SHAPE_ERASER_AREA) {
        // The page image shows through again over the rectangle.
        const QImage* page = canvas ? canvas->GetPageImage() : nullptr;
        if (!page)
            return;
        const QRect r = NormalizedRect(m_rect);
        if (r.isEmpty())
            return;
        dc.save();
        dc.setCompositionMode(QPainter::CompositionMode_Source);
        dc.drawImage(r.topLeft(), *page, r);
        dc.restore();
        return;
    }
    DrawGraphics(dc);
}

namespace {

QPolygon Polygon(std::initializer_list<QPoint> points) { return QPolygon(QList<QPoint>(points)); }

template <std::size_t N>
QPolygon Polygon(const POINT (&points)[N])
{
    QPolygon out;
    out.reserve(static_cast<int>(N));
    for (const POINT& p : points)
        out << QPoint(p.x, p.y);
    return out;
}

}  // namespace

void CDrawRect::DrawGraphics(QPainter& dc)
{
    const QColor lineColor = ToQColor(m_pen.lopnColor);
    const double width = m_pen.lopnWidth.x;
    QPen pen(lineColor, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    const QBrush fill(ToQColor(m_brush.lbColor));

    const int L = m_rect.left, T = m_rect.top, R = m_rect.right, B = m_rect.bottom;
    const QRect n = NormalizedRect(m_rect);
    const int l = n.left(), t = n.top(), r = l + n.width(), b = t + n.height();

    dc.save();
    dc.setRenderHint(QPainter::Antialiasing, true);

    auto outline = [&](auto&& draw) {
        dc.setPen(pen);
        dc.setBrush(Qt::NoBrush);
        draw();
    };
    auto solid = [&](auto&& draw) {
        dc.setPen(Qt::NoPen);
        dc.setBrush(fill);
        draw();
    };
    auto polygon = [&](const QPolygon& poly, bool filled) {
        if (filled)
            solid([&] { dc.drawPolygon(poly, Qt::OddEvenFill); });
        else
            outline([&] { dc.drawPolygon(poly); });
    };
    auto arrowLine = [&](QPointF from, QPointF tip) {
        dc.setPen(QPen(lineColor, width, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
        dc.setBrush(Qt::NoBrush);
        dc.drawLine(from, ArrowLineEnd(from, tip, width));
        dc.setPen(Qt::NoPen);
        dc.setBrush(lineColor);
        dc.drawPath(ArrowHeadPath(from, tip, width));
    };

    switch (m_shape) {
    case SHAPE_RECTANGLE:
        outline([&] { dc.drawRect(QRectF(l, t, r - l, b - t)); });
        break;
    case SHAPE_FILLED_RECTANGLE:
        solid([&] { dc.drawRect(QRectF(l, t, r - l, b - t)); });
        break;
    case SHAPE_ELLIPSE:
        outline([&] { dc.drawEllipse(QRectF(l, t, r - l, b - t)); });
        break;
    case SHAPE_FILLED_ELLIPSE:
        solid([&] { dc.drawEllipse(QRectF(l, t, r - l, b - t)); });
        break;
    case SHAPE_LINE:
        outline([&] { dc.drawLine(QPointF(L, T), QPointF(R, B)); });
        break;
    case SHAPE_DASHED_LINE: {
        // GDI+'s "dash" is three widths of line and one of gap, with flat dash ends.
        QPen dashed(lineColor, width, Qt::CustomDashLine, Qt::FlatCap, Qt::RoundJoin);
        dashed.setDashPattern({3.0, 1.0});
        dc.setPen(dashed);
        dc.drawLine(QPointF(L, T), QPointF(R, B));
        break;
    }
    case SHAPE_TRIANGLE:
    case SHAPE_FILLED_TRIANGLE:
        polygon(Polygon({QPoint(L + (R - L) / 2, B), QPoint(L, T), QPoint(R, T)}), m_shape == SHAPE_FILLED_TRIANGLE);
        break;
    case SHAPE_RIGHT_TRIANGLE:
    case SHAPE_FILLED_RIGHT_TRIANGLE:
        polygon(Polygon({QPoint(R, B), QPoint(R, T), QPoint(L, T)}), m_shape == SHAPE_FILLED_RIGHT_TRIANGLE);
        break;
    case SHAPE_PENTAGON:
    case SHAPE_FILLED_PENTAGON: {
        const RECT box = PolygonBox(m_rect);
        POINT points[5];
        CalcPentagonPoints(points, box.left, box.top, box.right - box.left, box.bottom - box.top);
        polygon(Polygon(points), m_shape == SHAPE_FILLED_PENTAGON);
        break;
    }
    case SHAPE_HEXAGON:
    case SHAPE_FILLED_HEXAGON: {
        const RECT box = PolygonBox(m_rect);
        POINT points[6];
        CalcHexagonPoints(points, box.left, box.top, box.right - box.left, box.bottom - box.top);
        polygon(Polygon(points), m_shape == SHAPE_FILLED_HEXAGON);
        break;
    }
    case SHAPE_DIAMOND:
    case SHAPE_FILLED_DIAMOND: {
        const int mx = L + (R - L) / 2;
        const int my = T + (B - T) / 2;
        polygon(Polygon({QPoint(mx, T), QPoint(L, my), QPoint(mx, B), QPoint(R, my)}),
                m_shape == SHAPE_FILLED_DIAMOND);
        break;
    }
    case SHAPE_ARROW_LINE:
        // The head sits at the first corner, where the drag ended.
        arrowLine(QPointF(R, B), QPointF(L, T));
        break;
    case SHAPE_AXES: {
        const int mx = l + (r - l) / 2;
        const int my = t + (b - t) / 2;
        arrowLine(QPointF(l, my), QPointF(r, my));
        arrowLine(QPointF(mx, b), QPointF(mx, t));
        break;
    }
    default:
        break;
    }
    dc.restore();
}
