#include "slatehall/engine/model/StrokeMask.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr int kFringeSteps = 128;
// Past the fringe's steps, a coverage table holds the full and the empty pixel, so that
// a pixel's coverage is one look-up whichever side of the fringe it lies.
constexpr int kFullEntry = kFringeSteps;
constexpr int kEmptyEntry = kFringeSteps + 1;
constexpr int kTableSize = kFringeSteps + 2;

}  // namespace

QImage* DirectDrawTarget(QPainter& dc)
{
    if (!dc.device() || dc.device()->devType() != QInternal::Image || !dc.transform().isIdentity() ||
        dc.hasClipping())
        return nullptr;
    auto* image = static_cast<QImage*>(dc.device());
    return IsDirectFormat(*image) ? image : nullptr;
}

bool IsDirectFormat(const QImage& image)
{
    return image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32_Premultiplied;
}

namespace {

// Source-over of an opaque colour with coverage `a` onto a premultiplied pixel:
// color * a + dst * (255 - a), all four channels at once.
inline QRgb BlendOver(QRgb dst, QRgb color, unsigned a)
{
    if (a == 255)
        return color;
    const unsigned b = 255 - a;
    unsigned t = (color & 0xff00ff) * a + (dst & 0xff00ff) * b;
    t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
    t &= 0xff00ff;
    unsigned x = ((color >> 8) & 0xff00ff) * a + ((dst >> 8) & 0xff00ff) * b;
    x = x + ((x >> 8) & 0xff00ff) + 0x800080;
    x &= 0xff00ff00;
    return x | t;
}

}  // namespace

QRect PaintableArea(const QPainter& dc)
{
    const QPaintDevice* device = dc.device();
    if (!device)
        return {};
    const QRect deviceRect(0, 0, device->width(), device->height());
    if (dc.transform().isIdentity())
        return deviceRect;
    bool invertible = false;
    const QTransform inverse = dc.transform().inverted(&invertible);
    return invertible ? inverse.mapRect(deviceRect).adjusted(-1, -1, 1, 1) : QRect();
}

namespace {

// Coverage across the one-unit fringe of a line of `radius`, by squared distance, so
// that the edge pixels need no square root. Made once per width on each thread: pen
// strokes draw many masks of one width.
const std::uint8_t* FringeTable(double radius)
{
    struct Table {
        double radius = -1.0;
        std::array<std::uint8_t, kTableSize> coverage{};
    };
    thread_local Table table;
    if (table.radius != radius) {
        const double inner = std::max(radius - 0.5, 0.0);
        const double outer = radius + 0.5;
        for (int i = 0; i < kFringeSteps; ++i) {
            const double d2 = inner * inner + (outer * outer - inner * inner) * (i + 0.5) / kFringeSteps;
            table.coverage[i] = static_cast<std::uint8_t>(std::clamp(outer - std::sqrt(d2), 0.0, 1.0) * 255.0 + 0.5);
        }
        table.coverage[kFullEntry] = 255;
        table.coverage[kEmptyEntry] = 0;
        table.radius = radius;
    }
    return table.coverage.data();
}

// An aliased line has no fringe: a pixel is full or empty.
const std::uint8_t* AliasedTable()
{
    static const std::array<std::uint8_t, kTableSize> table = [] {
        std::array<std::uint8_t, kTableSize> t{};
        t.fill(255);
        t[kEmptyEntry] = 0;
        return t;
    }();
    return table.data();
}

}  // namespace

namespace {

// A mask drawn once leaves buffers up to this size to the next one on its thread.
constexpr std::size_t kSpareBytes = 1 << 20;

}  // namespace

std::vector<std::uint8_t>& StrokeMask::SpareCoverage()
{
    thread_local std::vector<std::uint8_t> spare;
    return spare;
}

std::vector<StrokeMask::Span>& StrokeMask::SpareSpans()
{
    thread_local std::vector<Span> spare;
    return spare;
}

StrokeMask::~StrokeMask()
{
    if (!m_once)
        return;
    // A moved-from mask holds nothing, and a larger buffer than the spare is kept instead.
    if (m_coverage.capacity() > SpareCoverage().capacity() && m_coverage.capacity() <= kSpareBytes)
        SpareCoverage().swap(m_coverage);
    if (m_spans.capacity() > SpareSpans().capacity() && m_spans.capacity() * sizeof(Span) <= kSpareBytes)
        SpareSpans().swap(m_spans);
}

StrokeMask::StrokeMask(std::span<const QPointF> points, const Style& style, const QRect& clip, Use use,
                       const QImage* paintsOn)
    : StrokeMask(std::span<const std::span<const QPointF>>(&points, 1), style, clip, use, paintsOn)
{
}

StrokeMask::StrokeMask(std::span<const std::span<const QPointF>> lines, const Style& style, const QRect& clip,
                       Use use, const QImage* paintsOn)
    : m_radius(std::max(style.width, 1.0) / 2.0), m_antialias(style.antialias), m_once(use == Use::Once)
{
    if (m_once) {
        m_coverage.swap(SpareCoverage());
        m_spans.swap(SpareSpans());
        m_coverage.clear();
        m_spans.clear();
    }
    if (clip.isEmpty())
        return;
    double minX = kInfinity, minY = kInfinity, maxX = -kInfinity, maxY = -kInfinity;
    for (const auto& points : lines) {
        for (const QPointF& p : points) {
            if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
                return;
            minX = std::min(minX, p.x());
            minY = std::min(minY, p.y());
            maxX = std::max(maxX, p.x());
            maxY = std::max(maxY, p.y());
        }
    }
    if (minX > maxX)
        return;
    const double reach = m_radius + 2.0;
    // Clamp before converting so that far-away points cannot overflow an int.
    auto clampTo = [](double v, int lo, int hi) { return static_cast<int>(std::clamp(v, double(lo), double(hi))); };
    const int left = clampTo(std::floor(minX - reach), clip.left(), clip.right() + 1);
    const int top = clampTo(std::floor(minY - reach), clip.top(), clip.bottom() + 1);
    const int right = clampTo(std::ceil(maxX + reach), clip.left() - 1, clip.right());
    const int bottom = clampTo(std::ceil(maxY + reach), clip.top() - 1, clip.bottom());
    if (right < left || bottom < top)
        return;
    m_bounds = QRect(QPoint(left, top), QPoint(right, bottom));
    m_fringe = m_antialias ? FringeTable(m_radius) : AliasedTable();
    m_coverage.assign(static_cast<std::size_t>(m_bounds.width()) * m_bounds.height(), 0);
    m_spans.assign(static_cast<std::size_t>(m_bounds.height()), {m_bounds.right() + 1, m_bounds.left() - 1, 0});

    // Only an image painted directly, and only rows of it the clip keeps, are asked for.
    if (paintsOn && IsDirectFormat(*paintsOn) && paintsOn->rect().contains(clip)) {
        m_ahead = paintsOn->constBits();
        m_aheadStride = paintsOn->bytesPerLine();
    }
    // A line's coverage is the most any of its segments gives a pixel; a joint is the round
    // end of the segment before it, and the next segment starts open there.
    for (const auto& points : lines) {
        const std::size_t n = points.size();
        if (n == 1)
            AddSegment(points[0], points[0], Start::Round, true);
        for (std::size_t i = 0; i + 1 < n; ++i) {
            const bool last = i + 2 == n && !style.closed;
            Start start = Start::Open;
            if (i == 0)
                start = style.closed || style.roundStart ? Start::Round : Start::Flat;
            AddSegment(points[i], points[i + 1], start, last ? style.roundEnd : true);
        }
        if (style.closed && n > 1)
            AddSegment(points[n - 1], points[0], n > 2 ? Start::Open : Start::Round, true);
    }
    m_fringe = nullptr;
    m_ahead = nullptr;
    if (use == Use::Kept)
        Compact();
    else
        IndexRows();
}

void StrokeMask::IndexRows()
{
    const std::size_t width = static_cast<std::size_t>(m_bounds.width());
    for (std::size_t row = 0; row < m_spans.size(); ++row) {
        Span& span = m_spans[row];
        span.offset = row * width + static_cast<std::size_t>(std::max(span.from - m_bounds.left(), 0));
    }
}

void StrokeMask::Compact()
{
    // Keep each row's covered columns only, so a kept mask costs its line's area.
    const int width = m_bounds.width();
    std::vector<std::uint8_t> data;
    for (std::size_t row = 0; row < m_spans.size(); ++row) {
        Span& span = m_spans[row];
        const std::uint8_t* line = m_coverage.data() + row * width;
        const int left = m_bounds.left();
        while (span.from <= span.to && line[span.from - left] == 0)
            ++span.from;
        while (span.to >= span.from && line[span.to - left] == 0)
            --span.to;
        span.offset = data.size();
        if (span.from <= span.to)
            data.insert(data.end(), line + (span.from - left), line + (span.to - left) + 1);
    }
    m_coverage = std::move(data);
    m_coverage.shrink_to_fit();
}

std::uint8_t StrokeMask::At(int x, int y) const
{
    if (!m_bounds.contains(x, y))
        return 0;
    const Span& span = m_spans[static_cast<std::size_t>(y - m_bounds.top())];
    return x >= span.from && x <= span.to ? m_coverage[span.offset + (x - span.from)] : 0;
}

namespace {

// The least integer at or above `v`, and the greatest at or below it, kept within
// [lo, hi]: `v` is clamped first, so that no far-away point overflows an int, and the
// rest is plain conversions (on the base instruction set floor and ceil are not single
// instructions, and these run four times for every row of every segment).
inline int CeilWithin(double v, int lo, int hi)
{
    v = std::clamp(v, static_cast<double>(lo), static_cast<double>(hi));
    const int i = static_cast<int>(v);
    return i + (i < v ? 1 : 0);
}

inline int FloorWithin(double v, int lo, int hi)
{
    v = std::clamp(v, static_cast<double>(lo), static_cast<double>(hi));
    const int i = static_cast<int>(v);
    return i - (i > v ? 1 : 0);
}

// The columns (relative to the segment's start) where a row lies within `reach` of
// the segment, its ends rounded or flat; a convex shape, so one interval. Empty
// when lo > hi.
struct RowInterval {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
};

struct SegmentGeometry {
    double vx, vy, ux, uy, length;
    double invUx, invUy;
    // roundA: the start is not flat; capA: its disc is this segment's to cover (not an
    // open start, whose disc the segment before covers).
    bool steep, wide, roundA, capA, roundB;

    [[gnu::always_inline]] RowInterval Row(double dy, double reach, double endReach) const
    {
        RowInterval out;
        const double reach2 = reach * reach;
        if (capA && dy * dy <= reach2) {
            const double s = std::sqrt(reach2 - dy * dy);
            out.lo = -s, out.hi = s;
        }
        const double dyB = dy - vy;
        if (roundB && dyB * dyB <= reach2) {
            const double s = std::sqrt(reach2 - dyB * dyB);
            out.lo = std::min(out.lo, vx - s), out.hi = std::max(out.hi, vx + s);
        }
        if (length > 0.0) {
            const double tLow = roundA ? 0.0 : -endReach;
            const double tHigh = roundB ? length : length + endReach;
            double bl = -kInfinity, bh = kInfinity;
            if (steep) {
                const double e1 = (ux * dy - reach) * invUy, e2 = (ux * dy + reach) * invUy;
                bl = std::min(e1, e2), bh = std::max(e1, e2);
            } else if (std::fabs(dy) > reach) {
                return out;
            }
            if (wide) {
                const double e1 = (tLow - uy * dy) * invUx, e2 = (tHigh - uy * dy) * invUx;
                bl = std::max(bl, std::min(e1, e2)), bh = std::min(bh, std::max(e1, e2));
            } else if (uy * dy < tLow || uy * dy > tHigh) {
                return out;
            }
            if (bl <= bh)
                out.lo = std::min(out.lo, bl), out.hi = std::max(out.hi, bh);
        }
        return out;
    }
};

}  // namespace

void StrokeMask::AddSegment(QPointF a, QPointF b, Start start, bool roundB)
{
    bool roundA = start != Start::Flat;
    bool capA = start == Start::Round;
    SegmentGeometry g{};
    g.vx = b.x() - a.x();
    g.vy = b.y() - a.y();
    g.length = std::sqrt(g.vx * g.vx + g.vy * g.vy);
    g.ux = 1.0, g.uy = 0.0;
    if (g.length > 1e-9) {
        g.ux = g.vx / g.length;
        g.uy = g.vy / g.length;
    } else {
        g.length = 0.0;
        roundA = roundB = true;
    }
    g.roundA = roundA;
    g.capA = capA;
    g.roundB = roundB;
    g.steep = std::fabs(g.uy) > 1e-12;
    g.wide = std::fabs(g.ux) > 1e-12;
    g.invUy = g.steep ? 1.0 / g.uy : 0.0;
    g.invUx = g.wide ? 1.0 / g.ux : 0.0;

    const double r = m_radius;
    // Aliased: in when the distance is at most r. Anti-aliased: coverage falls from 1 at
    // r - 0.5 to 0 at r + 0.5; a flat end fades over the half unit either side of it.
    const double inner = m_antialias ? r - 0.5 : r;
    const double outer = m_antialias ? r + 0.5 : r;
    const double inner2 = inner > 0 ? inner * inner : 0.0;
    const double outer2 = outer * outer;
    const double endInner = m_antialias ? -0.5 : 0.0;
    const double endOuter = m_antialias ? 0.5 : 0.0;
    constexpr double kSlack = 1e-6;

    const double fringeScale = outer2 > inner2 ? (kFringeSteps - 1) / (outer2 - inner2) : 0.0;
    // Coverage by squared distance: one look-up, without a branch; past the fringe's
    // steps the table holds the full and the empty pixel.
    auto fromDistance2 = [&](double d2) __attribute__((always_inline)) -> unsigned {
        int entry = static_cast<int>((std::clamp(d2, inner2, outer2) - inner2) * fringeScale);
        entry = d2 <= inner2 ? kFullEntry : entry;
        entry = d2 > outer2 ? kEmptyEntry : entry;
        return m_fringe[entry];
    };
    auto pastEnd = [&](double e) -> unsigned {  // distance beyond a flat end
        if (e <= endInner)
            return 255;
        if (e > endOuter)
            return 0;
        if (!m_antialias)
            return 255;
        return static_cast<unsigned>((0.5 - e) * 255.0 + 0.5);
    };

    const int yFrom = FloorWithin(std::min(a.y(), b.y()) - outer, m_bounds.top(), m_bounds.bottom() + 1);
    const int yTo = CeilWithin(std::max(a.y(), b.y()) + outer, m_bounds.top() - 1, m_bounds.bottom());
    const int width = m_bounds.width();
    // A segment round at both ends (every segment of a pen line but a flat-ended one's
    // first and last) takes each pixel's coverage without a branch: the squared distance
    // to the nearer end or across the line, picked by where the pixel lies along it, then
    // one look-up. Its open start's disc, skipped by the general path, is the segment
    // before's end disc: the same squares of the same point, so it adds nothing. Such a
    // row is computed whole unless it is wide enough for its middle to be filled first.
    const bool roundBoth = roundA && roundB;
    const int solidAbove = roundBoth ? 10 : 2;
    for (int y = yFrom; y <= yTo; ++y) {
        const double dy = y - a.y();
        const RowInterval reach = g.Row(dy, outer + kSlack, endOuter + kSlack);
        if (reach.lo > reach.hi)
            continue;
        const int xFrom = CeilWithin(a.x() + reach.lo, m_bounds.left(), m_bounds.right() + 1);
        const int xTo = FloorWithin(a.x() + reach.hi, m_bounds.left() - 1, m_bounds.right());
        if (xFrom > xTo)
            continue;
        if (m_ahead) {
            const uchar* line = m_ahead + y * m_aheadStride;
            __builtin_prefetch(line + xFrom * static_cast<qsizetype>(sizeof(QRgb)), 1);
            __builtin_prefetch(line + xTo * static_cast<qsizetype>(sizeof(QRgb)), 1);
        }
        const std::size_t rowIndex = static_cast<std::size_t>(y - m_bounds.top());
        std::uint8_t* row = m_coverage.data() + rowIndex * width;
        const int left = m_bounds.left();
        Span& span = m_spans[rowIndex];
        span.from = std::min(span.from, xFrom);
        span.to = std::max(span.to, xTo);
        // Columns well inside the line are fully covered and need no distance.
        int solidFrom = xTo + 1, solidTo = xTo;
        if (inner > 0.0 && xTo - xFrom > solidAbove) {
            const RowInterval solid = g.Row(dy, inner - kSlack, endInner - kSlack);
            if (solid.lo <= solid.hi) {
                solidFrom = CeilWithin(a.x() + solid.lo, xFrom, xTo + 1);
                solidTo = FloorWithin(a.x() + solid.hi, xFrom - 1, xTo);
            }
            if (solidFrom <= solidTo)
                std::fill(row + (solidFrom - left), row + (solidTo - left) + 1, std::uint8_t{255});
            else
                solidFrom = xTo + 1, solidTo = xTo;
        }
        const double dyB = y - b.y();
        // Inlined: it runs for every edge pixel of every row.
        auto edge = [&](int x) __attribute__((always_inline)) {
            std::uint8_t& cell = row[x - left];
            if (cell == 255)
                return;
            const double dx = x - a.x();
            const double t = dx * g.ux + dy * g.uy;
            const double cross = dx * g.uy - dy * g.ux;
            unsigned value;
            if (t < 0.0 && roundA) {
                if (!capA)
                    return;
                value = fromDistance2(dx * dx + dy * dy);
            } else if (t > g.length && roundB) {
                const double dxB = x - b.x();
                value = fromDistance2(dxB * dxB + dyB * dyB);
            } else {
                value = fromDistance2(cross * cross);
                if (!roundA)
                    value = std::min(value, pastEnd(-t));
                if (!roundB)
                    value = std::min(value, pastEnd(t - g.length));
            }
            if (value > cell)
                cell = static_cast<std::uint8_t>(value);
        };
        if (roundBoth) {
            const double dyA2 = dy * dy, dyB2 = dyB * dyB, dyUx = dy * g.ux, dyUy = dy * g.uy;
            auto nearest = [&](int x) __attribute__((always_inline)) {
                const double dx = x - a.x();
                const double dxB = x - b.x();
                const double t = dx * g.ux + dyUy;
                const double cross = dx * g.uy - dyUx;
                double d2 = cross * cross;
                d2 = t < 0.0 ? dx * dx + dyA2 : d2;
                d2 = t > g.length ? dxB * dxB + dyB2 : d2;
                std::uint8_t& cell = row[x - left];
                cell = std::max(cell, static_cast<std::uint8_t>(fromDistance2(d2)));
            };
            for (int x = xFrom; x < solidFrom; ++x)
                nearest(x);
            for (int x = solidTo + 1; x <= xTo; ++x)
                nearest(x);
        } else {
            for (int x = xFrom; x < solidFrom; ++x)
                edge(x);
            for (int x = solidTo + 1; x <= xTo; ++x)
                edge(x);
        }
    }
}

template <typename RowFn>
void StrokeMask::ForEachRow(QImage* target, RowFn rowFn) const
{
    const QRect visible = m_bounds.intersected(target->rect());
    uchar* bits = target->bits();
    const qsizetype stride = target->bytesPerLine();
    for (int y = visible.top(); y <= visible.bottom(); ++y) {
        const Span& span = m_spans[static_cast<std::size_t>(y - m_bounds.top())];
        const int from = std::max(span.from, visible.left());
        const int to = std::min(span.to, visible.right());
        if (from > to)
            continue;
        auto* line = reinterpret_cast<QRgb*>(bits + y * stride) + from;
        rowFn(line, m_coverage.data() + span.offset + (from - span.from), to - from + 1);
    }
}

template <typename RowFn, typename PixelFn>
void StrokeMask::PaintWith(QPainter& dc, QPainter::CompositionMode mode, QImage::Format format, QRgb background,
                           RowFn rowFn, PixelFn pixelFn) const
{
    if (IsEmpty())
        return;
    if (QImage* target = DirectDrawTarget(dc)) {
        ForEachRow(target, rowFn);
        return;
    }
    // Any other surface (a transform, a clip, another device): the line as an image.
    QImage image(m_bounds.size(), format);
    image.fill(background);
    ForEachCovered(m_bounds, [&](int x, int y, unsigned a) {
        image.setPixel(x - m_bounds.left(), y - m_bounds.top(), pixelFn(background, a));
    });
    dc.save();
    dc.setCompositionMode(mode);
    dc.drawImage(m_bounds.topLeft(), image);
    dc.restore();
}

namespace {

// Blends an opaque colour over a row of pixels by their coverage.
struct BlendRow {
    QRgb rgb;
    void operator()(QRgb* line, const std::uint8_t* coverage, int count) const
    {
        for (int i = 0; i < count; ++i) {
            const unsigned a = coverage[i];
            if (a == 255)
                line[i] = rgb;
            else if (a)
                line[i] = BlendOver(line[i], rgb, a);
        }
    }
};

// Ands a colour into the pixels of a row that the line covers at least half.
struct AndRow {
    QRgb rgb;
    void operator()(QRgb* line, const std::uint8_t* coverage, int count) const
    {
        for (int i = 0; i < count; ++i) {
            if (coverage[i] >= 128)
                line[i] &= rgb;
        }
    }
};

}  // namespace

void StrokeMask::Paint(QPainter& dc, QColor color) const
{
    const QRgb rgb = color.rgb() | 0xFF000000u;
    PaintWith(dc, QPainter::CompositionMode_SourceOver, QImage::Format_ARGB32_Premultiplied, 0, BlendRow{rgb},
              [&](QRgb under, unsigned a) { return BlendOver(under, rgb, a); });
}

void StrokeMask::PaintAnd(QPainter& dc, QColor color) const
{
    // White leaves the surface as it is under AND; the line's pixels carry the colour.
    const QRgb rgb = color.rgb() | 0xFF000000u;
    PaintWith(dc, QPainter::RasterOp_SourceAndDestination, QImage::Format_RGB32, 0xFFFFFFFFu, AndRow{rgb},
              [&](QRgb under, unsigned a) { return a >= 128 ? rgb : under; });
}

template <typename RowFn, typename PainterFn>
void StrokeMask::PaintOnto(QImage& target, RowFn rowFn, PainterFn throughPainter) const
{
    if (IsEmpty())
        return;
    if (IsDirectFormat(target)) {
        ForEachRow(&target, rowFn);
        return;
    }
    QPainter dc(&target);
    throughPainter(dc);
}

void StrokeMask::Paint(QImage& target, QColor color) const
{
    PaintOnto(target, BlendRow{color.rgb() | 0xFF000000u}, [&](QPainter& dc) { Paint(dc, color); });
}

void StrokeMask::PaintAnd(QImage& target, QColor color) const
{
    PaintOnto(target, AndRow{color.rgb() | 0xFF000000u}, [&](QPainter& dc) { PaintAnd(dc, color); });
}
