#include "slatehall/engine/model/DrawRect.h"

#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <vector>

#include "slatehall/engine/model/ColorKey.h"
#include "slatehall/engine/model/DrawCanvas.h"
#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/model/DrawTypes.h"
#include "slatehall/engine/model/GdiPainting.h"
#include "slatehall/engine/model/ShapeGeometry.h"
#include "slatehall/engine/model/StrokeMask.h"

int ShapeOfDrawType(int drawType, bool* forcedBrush, const DrawModelPolicy& policy)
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
    if (drawType == policy.dashedLineType) {
        if (forcedBrush)
            *forcedBrush = false;
        return SHAPE_DASHED_LINE;
    }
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
    const int shape = ShapeOfDrawType(drawType, &forced, Policy());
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

std::vector<QPointF> Points(std::initializer_list<QPointF> points) { return std::vector<QPointF>(points); }

template <std::size_t N>
std::vector<QPointF> Points(const POINT (&points)[N])
{
    std::vector<QPointF> out;
    out.reserve(N);
    for (const POINT& p : points)
        out.emplace_back(p.x, p.y);
    return out;
}

QPolygonF Polygon(const std::vector<QPointF>& points) { return QPolygonF(QList<QPointF>(points.begin(), points.end())); }

}  // namespace

void CDrawRect::DrawGraphics(QPainter& dc)
{
    const QColor lineColor = ToQColor(m_pen.lopnColor);
    const QColor fillColor = ToQColor(m_brush.lbColor);
    const double width = m_pen.lopnWidth.x;
    const QRect area = PaintableArea(dc);

    // (L, T) is where the drag ended, (R, B) where it began.
    const RECT dragged = Policy().dragEnd == DragEnd::FirstCorner
                             ? m_rect
                             : RECT{m_rect.right, m_rect.bottom, m_rect.left, m_rect.top};
    const int L = dragged.left, T = dragged.top, R = dragged.right, B = dragged.bottom;
    const QRect n = NormalizedRect(m_rect);
    const int l = n.left(), t = n.top(), r = l + n.width(), b = t + n.height();

    // Outlines: round ends and joins, anti-aliased; kept until the shape changes.
    const StrokeMaskCache::Key key{L, T, R, B, m_shape, m_pen.lopnWidth.x, 0, 0};
    auto outlineOf = [&](const std::vector<std::vector<QPointF>>& lines, const StrokeMask::Style& style) {
        m_outline
            .Get(key, area,
                 [&] {
                     std::vector<std::span<const QPointF>> spans(lines.begin(), lines.end());
                     return StrokeMask(spans, style, area);
                 })
            .Paint(dc, lineColor);
    };
    auto outline = [&](const std::vector<QPointF>& points, bool closed) {
        StrokeMask::Style style;
        style.width = width;
        style.closed = closed;
        outlineOf({points}, style);
    };
    auto fill = [&](const std::vector<QPointF>& points) {
        dc.save();
        dc.setRenderHint(QPainter::Antialiasing, true);
        dc.setPen(Qt::NoPen);
        dc.setBrush(fillColor);
        dc.drawPolygon(Polygon(points), Qt::OddEvenFill);
        dc.restore();
    };
    auto polygon = [&](const std::vector<QPointF>& points, bool filled) {
        if (filled)
            fill(points);
        else
            outline(points, true);
    };
    // Lines with flat ends, each with an arrow head at its tip.
    auto arrowLines = [&](std::initializer_list<std::pair<QPointF, QPointF>> arrows) {
        StrokeMask::Style style;
        style.width = width;
        style.roundStart = false;
        style.roundEnd = false;
        std::vector<std::vector<QPointF>> lines;
        for (const auto& [from, tip] : arrows)
            lines.push_back({from, ArrowLineEnd(from, tip, width)});
        outlineOf(lines, style);
        dc.save();
        dc.setRenderHint(QPainter::Antialiasing, true);
        dc.setPen(Qt::NoPen);
        dc.setBrush(lineColor);
        for (const auto& [from, tip] : arrows)
            dc.drawPath(ArrowHeadPath(from, tip, width));
        dc.restore();
    };
    const std::vector<QPointF> box = Points({QPointF(l, t), QPointF(r, t), QPointF(r, b), QPointF(l, b)});

    switch (m_shape) {
    case SHAPE_RECTANGLE:
        outline(box, true);
        break;
    case SHAPE_FILLED_RECTANGLE:
        fill(box);
        break;
    case SHAPE_ELLIPSE:
        outline(EllipsePoints(QRectF(l, t, r - l, b - t)), true);
        break;
    case SHAPE_FILLED_ELLIPSE:
        dc.save();
        dc.setRenderHint(QPainter::Antialiasing, true);
        dc.setPen(Qt::NoPen);
        dc.setBrush(fillColor);
        dc.drawEllipse(QRectF(l, t, r - l, b - t));
        dc.restore();
        break;
    case SHAPE_LINE:
        outline(Points({QPointF(L, T), QPointF(R, B)}), false);
        break;
    case SHAPE_DASHED_LINE: {
        // GDI+'s "dash" is three widths of line and one of gap, with flat dash ends.
        dc.save();
        dc.setRenderHint(QPainter::Antialiasing, true);
        QPen dashed(lineColor, width, Qt::CustomDashLine, Qt::FlatCap, Qt::RoundJoin);
        dashed.setDashPattern({3.0, 1.0});
        dc.setPen(dashed);
        dc.drawLine(QPointF(L, T), QPointF(R, B));
        dc.restore();
        break;
    }
    case SHAPE_TRIANGLE:
    case SHAPE_FILLED_TRIANGLE:
        polygon(Points({QPointF(L + (R - L) / 2, B), QPointF(L, T), QPointF(R, T)}), m_shape == SHAPE_FILLED_TRIANGLE);
        break;
    case SHAPE_RIGHT_TRIANGLE:
    case SHAPE_FILLED_RIGHT_TRIANGLE:
        polygon(Points({QPointF(R, B), QPointF(R, T), QPointF(L, T)}), m_shape == SHAPE_FILLED_RIGHT_TRIANGLE);
        break;
    case SHAPE_PENTAGON:
    case SHAPE_FILLED_PENTAGON:
    case SHAPE_HEXAGON:
    case SHAPE_FILLED_HEXAGON: {
        const RECT square = PolygonBox(dragged);
        const int side = square.right - square.left;
        POINT points[6];
        const bool pentagon = m_shape == SHAPE_PENTAGON || m_shape == SHAPE_FILLED_PENTAGON;
        if (pentagon)
            CalcPentagonPoints(points, square.left, square.top, side, side);
        else
            CalcHexagonPoints(points, square.left, square.top, side, side);
        std::vector<QPointF> vertices = Points(points);
        if (pentagon)
            vertices.pop_back();
        polygon(vertices, m_shape == SHAPE_FILLED_PENTAGON || m_shape == SHAPE_FILLED_HEXAGON);
        break;
    }
    case SHAPE_DIAMOND:
    case SHAPE_FILLED_DIAMOND: {
        const int mx = L + (R - L) / 2;
        const int my = T + (B - T) / 2;
        polygon(Points({QPointF(mx, T), QPointF(L, my), QPointF(mx, B), QPointF(R, my)}),
                m_shape == SHAPE_FILLED_DIAMOND);
        break;
    }
    case SHAPE_ARROW_LINE:
        // The head sits at the first corner, where the drag ended.
        arrowLines({{QPointF(R, B), QPointF(L, T)}});
        break;
    case SHAPE_AXES: {
        const int mx = l + (r - l) / 2;
        const int my = t + (b - t) / 2;
        arrowLines({{QPointF(l, my), QPointF(r, my)}, {QPointF(mx, b), QPointF(mx, t)}});
        break;
    }
    default:
        break;
    }
}
