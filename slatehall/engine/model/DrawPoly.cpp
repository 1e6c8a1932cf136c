#include "slatehall/engine/model/DrawPoly.h"

#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <algorithm>
#include <cstdint>

#include "slatehall/engine/model/ColorKey.h"
#include "slatehall/engine/model/DrawCanvas.h"
#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/model/DrawTypes.h"
#include "slatehall/engine/model/GdiPainting.h"
#include "slatehall/engine/model/ShapeGeometry.h"

namespace {

QPolygon ToPolygon(std::span<const POINT> points)
{
    QPolygon out(static_cast<int>(points.size()));
    for (std::size_t i = 0; i < points.size(); ++i)
        out.setPoint(static_cast<int>(i), points[i].x, points[i].y);
    return out;
}

}  // namespace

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
}

void CDrawPoly::AddPoint(POINT point)
{
    if (m_count >= m_capacity) {
        const int capacity = m_capacity + kGrowth;
        auto grown = std::make_unique<POINT[]>(capacity);  // value-initialised: zero-filled
        std::copy_n(m_points.get(), m_count, grown.get());
        m_points = std::move(grown);
        m_capacity = capacity;
    }
    m_points[m_count++] = point;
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
        m_points[i].x += dx;
        m_points[i].y += dy;
    }
    CDrawObj::Offset(dx, dy);
}

void CDrawPoly::DrawEraserPath(QPainter& dc) const
{
    if (m_stroke != STROKE_ERASER || m_count == 0)
        return;
    dc.save();
    dc.setRenderHint(QPainter::Antialiasing, false);
    dc.setPen(GdiPen(m_pen, m_penOn));
    dc.setBrush(Qt::NoBrush);
    dc.drawPolyline(ToPolygon(GetPoints()));
    dc.restore();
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
        dc.save();
        dc.setRenderHint(QPainter::Antialiasing, false);
        dc.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        dc.setPen(GdiPen(m_pen, m_penOn));
        dc.setBrush(Qt::NoBrush);
        dc.drawPolyline(ToPolygon(GetPoints()));
        dc.restore();
        return;
    }
    if (m_stroke != STROKE_ERASER || !canvas)
        return;
    const QImage* layer = canvas->GetPageLayer();
    const QImage* page = canvas->GetPageImage();
    if (!layer || !page)
        return;
    const QRect clip =
        NormalizedRect(m_rect).intersected(layer->rect()).intersected(page->rect());
    if (clip.isEmpty())
        return;
    // A copy of the page layer with the path in the key colour; where the key shows,
    // the page image takes its place.
    QImage snapshot = layer->copy(clip).convertToFormat(QImage::Format_RGB32);
    {
        QPainter p(&snapshot);
        p.translate(-clip.topLeft());
        DrawEraserPath(p);
    }
    const QImage pageClip = page->copy(clip).convertToFormat(QImage::Format_RGB32);
    const QRgb key = qRgb(GetRValue(kTransparentKey), GetGValue(kTransparentKey), GetBValue(kTransparentKey));
    for (int y = 0; y < snapshot.height(); ++y) {
        auto* out = reinterpret_cast<QRgb*>(snapshot.scanLine(y));
        const auto* under = reinterpret_cast<const QRgb*>(pageClip.constScanLine(y));
        for (int x = 0; x < snapshot.width(); ++x) {
            if ((out[x] & 0x00FFFFFF) == (key & 0x00FFFFFF))
                out[x] = under[x];
        }
    }
    dc.save();
    dc.setCompositionMode(QPainter::CompositionMode_Source);
    dc.drawImage(clip.topLeft(), snapshot);
    dc.restore();
}

void CDrawPoly::DrawGraphics(QPainter& dc)
{
    if (m_count == 0 || (m_stroke != STROKE_PEN && m_stroke != STROKE_POLYGON))
        return;
    dc.save();
    dc.setRenderHint(QPainter::Antialiasing, true);
    dc.setRenderHint(QPainter::SmoothPixmapTransform, true);
    dc.setPen(QPen(ToQColor(m_pen.lopnColor), m_pen.lopnWidth.x, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    dc.setBrush(Qt::NoBrush);
    if (m_stroke == STROKE_POLYGON)
        dc.drawPolygon(ToPolygon(GetPoints()));
    else
        dc.drawPath(CardinalSplinePath(GetPoints()));
    dc.restore();
}
