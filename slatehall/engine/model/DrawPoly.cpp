#include "slatehall/engine/model/DrawPoly.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>

#include "slatehall/engine/model/ColorKey.h"
#include "slatehall/engine/model/DrawCanvas.h"
#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/model/DrawTypes.h"
#include "slatehall/engine/model/GdiPainting.h"
#include "slatehall/engine/model/PageRange.h"
#include "slatehall/engine/model/ShapeGeometry.h"
#include "slatehall/engine/model/StrokeMask.h"

CDrawPoly::CDrawPoly(const stDRAW_DATA& data) : CDrawObj(data) { TakeStrokeFrom(data.type); }

CDrawPoly::~CDrawPoly() = default;

void CDrawPoly::TakeStrokeFrom(int drawType)
{
    switch (drawType) {
    case DRAW_PEN: m_stroke = STROKE_PEN; break;
    case DRAW_HIGHLIGHTER: m_stroke = STROKE_HIGHLIGHTER; break;
    case DRAW_ERASER_PEN: m_stroke = STROKE_ERASER; break;
    default: m_stroke = STROKE_POLYGON; break;
    }
}

void CDrawPoly::SetDrawSettings(const stDRAW_DATA& data)
{
    CDrawObj::SetDrawSettings(data);
    TakeStrokeFrom(data.type);
    FreePoints();
}

void CDrawPoly::FreePoints()
{
    m_points.reset();
    m_count = 0;
    m_capacity = 0;
    ++m_geometryVersion;
    m_mask.Clear();
}

void CDrawPoly::ClearPoints()
{
    m_count = 0;
    ++m_geometryVersion;
    m_mask.Clear();
}

std::size_t CDrawPoly::HeldBytes() const
{
    return CDrawObj::HeldBytes() + (sizeof(CDrawPoly) - sizeof(CDrawObj)) +
           static_cast<std::size_t>(m_capacity) * sizeof(POINT) + m_mask.HeldBytes();
}

void CDrawPoly::DropRedrawCache()
{
    m_mask.Clear();
    ShrinkToFit();
}

void CDrawPoly::ShrinkToFit()
{
    if (m_capacity == m_count)
        return;
    platform::ArenaArray<POINT> fitted;
    if (m_count > 0) {
        fitted = platform::MakeArenaArray<POINT>(static_cast<std::size_t>(m_count));
        std::copy_n(m_points.get(), m_count, fitted.get());
    }
    m_points = std::move(fitted);
    m_capacity = m_count;
}

StrokeMaskCache::Key CDrawPoly::MaskKey() const
{
    return {static_cast<std::int64_t>(m_geometryVersion), m_count, m_pen.lopnWidth.x, m_stroke, m_penOn, 0, 0, 0};
}

void CDrawPoly::AddPoint(POINT point)
{
    if (m_count >= m_capacity) {
        const int capacity = m_capacity == 0 ? kFirstCapacity
                                              : static_cast<int>(std::min<std::int64_t>(2 * std::int64_t{m_capacity},
                                                                                        std::numeric_limits<int>::max()));
        // Only the first m_count points are ever read, so the rest need no zero-filling.
        auto grown = platform::MakeArenaArray<POINT>(static_cast<std::size_t>(capacity));
        std::copy_n(m_points.get(), m_count, grown.get());
        m_points = std::move(grown);
        m_capacity = capacity;
    }
    m_points[m_count++] = point;
    ++m_geometryVersion;
}

BOOL CDrawPoly::GetLastPoint(POINT& point) const
{
    if (m_count == 0)
        return FALSE;
    point = m_points[m_count - 1];
    return TRUE;
}

int CDrawPoly::RecalcBounds()
{
    if (m_count == 0)
        return 0;
    RECT box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (const POINT& p : GetPoints()) {
        box.left = std::min(box.left, p.x);
        box.top = std::min(box.top, p.y);
        box.right = std::max(box.right, p.x);
        box.bottom = std::max(box.bottom, p.y);
    }
    if (box == m_rect)
        return 0;
    m_rect = {box.left - 10, box.top - 10, box.right + 10, box.bottom + 10};
    RecomputeBounds();
    return 1;
}

void CDrawPoly::Offset(int dx, int dy)
{
    for (int i = 0; i < m_count; ++i) {
        m_points[i].x = ClampPageCoordinate(m_points[i].x + std::int64_t{dx});
        m_points[i].y = ClampPageCoordinate(m_points[i].y + std::int64_t{dy});
    }
    ++m_geometryVersion;
    CDrawObj::Offset(dx, dy);
}

namespace {

std::vector<QPointF> ToPointsF(std::span<const POINT> points)
{
    std::vector<QPointF> out;
    out.reserve(points.size());
    for (const POINT& p : points)
        out.emplace_back(p.x, p.y);
    return out;
}

// The line of a GDI pen through the points: every pixel whose centre lies within half
// the pen's width, with round ends and joins.
StrokeMask GdiLine(std::span<const POINT> points, int penWidth, const QRect& clip,
                   StrokeMask::Use use = StrokeMask::Use::Kept, const QImage* paintsOn = nullptr)
{
    StrokeMask::Style style;
    style.width = penWidth;
    style.antialias = false;
    return StrokeMask(ToPointsF(points), style, clip, use, paintsOn);
}

}  // namespace

void CDrawPoly::DrawEraserPath(QPainter& dc) const
{
    if (m_stroke != STROKE_ERASER || m_count == 0 || !m_penOn)
        return;
    GdiLine(GetPoints(), m_pen.lopnWidth.x, PaintableArea(dc)).Paint(dc, ToQColor(m_pen.lopnColor));
}

void CDrawPoly::Draw(QPainter& dc, const IDrawCanvas* canvas)
{
    if (m_stroke == STROKE_PEN || m_stroke == STROKE_POLYGON) {
        DrawGraphics(dc);
        return;
    }
    if (m_count == 0)
        return;
    if (m_stroke == STROKE_HIGHLIGHTER) {
        // The stroke darkens what lies under it: the pen colour AND the surface.
        if (m_penOn) {
            const QRect area = PaintableArea(dc);
            m_mask.Get(MaskKey(), area, [&] { return GdiLine(GetPoints(), m_pen.lopnWidth.x, area); })
                .PaintAnd(dc, ToQColor(m_pen.lopnColor));
        }
        return;
    }
    if (m_stroke != STROKE_ERASER || !canvas)
        return;
    const QImage* layer = canvas->GetPageLayer();
    const QImage* page = canvas->GetPageImage();
    if (!layer || !page)
        return;
    const QRect clip = NormalizedRect(m_rect).intersected(layer->rect()).intersected(page->rect());
    if (clip.isEmpty())
        return;
    // The page layer with the path in the key colour; wherever the key shows, the page
    // image takes its place.
    const std::span<const POINT> pathPoints = m_penOn ? GetPoints() : std::span<const POINT>();
    const StrokeMask& path =
        m_mask.Get(MaskKey(), clip, [&] { return GdiLine(pathPoints, m_pen.lopnWidth.x, clip); });
    const bool keyedPath = m_pen.lopnColor == kTransparentKey;
    const QRgb pathColor = ToQColor(m_pen.lopnColor).rgb();
    const QRgb key = ToQColor(kTransparentKey).rgb() & 0x00FFFFFF;
    const QImage pageRgb = page->format() == QImage::Format_RGB32 ? *page : page->convertToFormat(QImage::Format_RGB32);
    // Where the key shows on the page layer, or along the path, the page image comes back.
    auto compose = [&](QImage& surface, QPoint origin) {
        auto surfaceLine = [&](int y) { return reinterpret_cast<QRgb*>(surface.scanLine(y - origin.y())); };
        auto pageLine = [&](int y) { return reinterpret_cast<const QRgb*>(pageRgb.constScanLine(y)); };
        for (int y = clip.top(); y <= clip.bottom(); ++y) {
            QRgb* out = surfaceLine(y);
            const QRgb* under = pageLine(y);
            for (int x = clip.left(); x <= clip.right(); ++x) {
                if ((out[x - origin.x()] & 0x00FFFFFF) == key)
                    out[x - origin.x()] = under[x];
            }
        }
        path.ForEachCovered(clip, [&](int x, int y, unsigned a) {
            if (a >= 128)  // a path in another colour than the key is simply drawn
                surfaceLine(y)[x - origin.x()] = keyedPath ? pageLine(y)[x] : pathColor;
        });
    };
    // Drawn onto the page layer itself (a page rebuild), the layer is changed in place.
    QImage* direct = dc.device() == static_cast<const QPaintDevice*>(layer) ? DirectDrawTarget(dc) : nullptr;
    if (direct && direct->format() == QImage::Format_RGB32) {
        compose(*direct, QPoint(0, 0));
        return;
    }
    QImage composed = layer->copy(clip).convertToFormat(QImage::Format_RGB32);
    compose(composed, clip.topLeft());
    dc.save();
    dc.setCompositionMode(QPainter::CompositionMode_Source);
    dc.drawImage(clip.topLeft(), composed);
    dc.restore();
}

StrokeMask CDrawPoly::GraphicsMask(const QRect& area, StrokeMask::Use use, const QImage* paintsOn) const
{
    StrokeMask::Style style;
    style.width = m_pen.lopnWidth.x;
    style.closed = m_stroke == STROKE_POLYGON;
    const std::vector<QPointF> line = m_stroke == STROKE_POLYGON ? ToPointsF(GetPoints())
                                      : Policy().penCurve == PenCurve::BezierChain
                                          ? FlattenBezierChain(GetPoints())
                                          : FlattenCardinalSpline(GetPoints());
    return StrokeMask(line, style, area, use, paintsOn);
}

void CDrawPoly::DrawGraphics(QPainter& dc)
{
    if (m_count == 0 || (m_stroke != STROKE_PEN && m_stroke != STROKE_POLYGON))
        return;
    const QRect area = PaintableArea(dc);
    m_mask.Get(MaskKey(), area, [&] { return GraphicsMask(area, StrokeMask::Use::Kept); })
        .Paint(dc, ToQColor(m_pen.lopnColor));
}

void CDrawPoly::DrawBaked(QImage& buffer, QPainter& dc, const IDrawCanvas* canvas)
{
    // Dropped once baked, a stroke that draws from itself alone goes straight onto the
    // buffer's pixels, without the mask it would keep for redrawing.
    if (DrawsFromItselfOnly() && IsDirectFormat(buffer))
        DrawOnce(buffer, canvas);
    else
        CDrawObj::DrawBaked(buffer, dc, canvas);
}

void CDrawPoly::DrawOnce(QImage& surface, const IDrawCanvas* canvas)
{
    if (m_count == 0)
        return;
    const QRect area = surface.rect();
    if (m_stroke == STROKE_PEN || m_stroke == STROKE_POLYGON) {
        GraphicsMask(area, StrokeMask::Use::Once, &surface).Paint(surface, ToQColor(m_pen.lopnColor));
    } else if (m_stroke == STROKE_HIGHLIGHTER) {
        if (m_penOn)
            GdiLine(GetPoints(), m_pen.lopnWidth.x, area, StrokeMask::Use::Once, &surface)
                .PaintAnd(surface, ToQColor(m_pen.lopnColor));
    } else {
        QPainter dc(&surface);
        Draw(dc, canvas);
    }
}
