#pragma once
// The coverage of a thick polyline with round joins, computed from each pixel's
// distance to the line, and painted in one piece. Pen strokes, shape outlines and
// the two GDI strokes (highlighter, eraser path) go through it: the painting engine's
// general path stroker is many times slower on the board's self-overlapping strokes.
// Pixel (x, y) is centred on the point (x, y), as in GDI and GDI+.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRect>
#include <cstdint>
#include <memory>
#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <vector>


class StrokeMask {
public:
    struct Style {
        double width = 1.0;      // a width under 1 draws one pixel wide
        bool antialias = true;   // false: a pixel is in when its centre lies within half the width
        bool closed = false;     // joins the last point back to the first
        bool roundStart = true;  // false: the line ends flat at its first point
        bool roundEnd = true;    // false: the line ends flat at its last point
    };

    // How long a mask lives: kept with its object (its rows shrink to their covered
    // columns) or painted once and dropped (left as built, which saves the copy).
    enum class Use { Kept, Once };

    // Only the part inside `clip` (device pixels of the surface) is computed. A mask
    // built to be painted on an image it is given (`paintsOn`) asks for that image's
    // rows as it finds its own, so that they are at hand when it paints: a page is
    // larger than the caches, and a stroke's rows lie a whole page row apart.
    StrokeMask(std::span<const QPointF> points, const Style& style, const QRect& clip, Use use = Use::Kept,
               const QImage* paintsOn = nullptr);
    // Several lines of one style in one mask.
    StrokeMask(std::span<const std::span<const QPointF>> lines, const Style& style, const QRect& clip,
               Use use = Use::Kept, const QImage* paintsOn = nullptr);
    // A mask drawn once leaves its buffers to the thread's next one.
    ~StrokeMask();
    StrokeMask(StrokeMask&&) noexcept = default;
    StrokeMask& operator=(StrokeMask&&) noexcept = default;
    StrokeMask(const StrokeMask&) = delete;
    StrokeMask& operator=(const StrokeMask&) = delete;

    bool IsEmpty() const { return m_bounds.isEmpty(); }
    // The memory the mask holds beside itself.
    std::size_t HeldBytes() const
    {
        return m_coverage.capacity() * sizeof(std::uint8_t) + m_spans.capacity() * sizeof(Span);
    }
    const QRect& Bounds() const { return m_bounds; }
    // Coverage 0 to 255 of a pixel; 0 outside the bounds.
    std::uint8_t At(int x, int y) const;

    // Blends the colour over the surface by the coverage.
    void Paint(QPainter& dc, QColor color) const;
    // Ands the colour into the surface wherever the line lies (GDI's mask-pen mix).
    void PaintAnd(QPainter& dc, QColor color) const;
    // The same onto an image: straight onto its pixels when it is a 32-bit image that
    // can be written directly, else through a painter; the result is the same.
    void Paint(QImage& target, QColor color) const;
    void PaintAnd(QImage& target, QColor color) const;

    // Calls perPixel(x, y, coverage) for every covered pixel inside `area`.
    template <typename PerPixel>
    void ForEachCovered(const QRect& area, PerPixel perPixel) const;

private:
    // A segment's start: rounded, flat, or open where the segment before ends rounded on
    // the same point, whose disc is then computed once.
    enum class Start { Round, Flat, Open };
    void AddSegment(QPointF a, QPointF b, Start start, bool roundB);
    void Compact();
    // Points every row's span at its columns in the rows as built (Use::Once).
    void IndexRows();
    // Calls rowFn(pixels, coverage, count) for the covered part of every row on the image.
    template <typename RowFn>
    void ForEachRow(QImage* target, RowFn rowFn) const;
    // Paints with rowFn straight onto an image surface, or else through an image of the
    // line whose pixels pixelFn(background, coverage) gives, drawn with `mode`.
    template <typename RowFn, typename PixelFn>
    void PaintWith(QPainter& dc, QPainter::CompositionMode mode, QImage::Format format, QRgb background, RowFn rowFn,
                   PixelFn pixelFn) const;
    // Paints with rowFn straight onto an image that can be written directly, or else
    // through a painter on it with throughPainter(painter).
    template <typename RowFn, typename PainterFn>
    void PaintOnto(QImage& target, RowFn rowFn, PainterFn throughPainter) const;

    struct Span {
        int from;            // first covered column
        int to;              // last covered column; empty when to < from
        std::size_t offset;  // where the row's coverage starts in m_coverage
    };
    // The buffers a mask drawn once takes from, and leaves to, the next on its thread.
    static std::vector<std::uint8_t>& SpareCoverage();
    static std::vector<Span>& SpareSpans();

    double m_radius = 0.5;
    bool m_antialias = true;
    bool m_once = false;
    QRect m_bounds;
    // While the mask is built: rows of m_bounds.width(). Then: each row's span only.
    std::vector<std::uint8_t> m_coverage;
    std::vector<Span> m_spans;
    // While the mask is built: coverage by squared distance across the fringe, then the
    // full and the empty pixel (a table shared by every mask of the same width on the
    // thread; an aliased line's has no fringe).
    const std::uint8_t* m_fringe = nullptr;
    // While the mask is built: the pixels of the image it is to be painted on, if given.
    const uchar* m_ahead = nullptr;
    qsizetype m_aheadStride = 0;
};

template <typename PerPixel>
void StrokeMask::ForEachCovered(const QRect& area, PerPixel perPixel) const
{
    const QRect visible = m_bounds.intersected(area);
    for (int y = visible.top(); y <= visible.bottom(); ++y) {
        const Span& span = m_spans[static_cast<std::size_t>(y - m_bounds.top())];
        const int from = std::max(span.from, visible.left());
        const int to = std::min(span.to, visible.right());
        const std::uint8_t* coverage = m_coverage.data() + span.offset;
        for (int x = from; x <= to; ++x) {
            if (const unsigned a = coverage[x - span.from])
                perPixel(x, y, a);
        }
    }
}

// A mask kept with its drawing object for as long as the line's geometry and the
// surface stay the same, so that redrawing a page only paints. An object that is never
// drawn on its own (a pen stroke shown by its segments) holds no more than a pointer.
class StrokeMaskCache {
public:
    using Key = std::array<std::int64_t, 8>;

    template <typename Build>
    const StrokeMask& Get(const Key& key, const QRect& clip, Build build)
    {
        if (!m_entry || key != m_entry->key || clip != m_entry->clip) {
            m_entry.reset();
            m_entry = std::make_unique<Entry>(Entry{build(), key, clip});
        }
        return m_entry->mask;
    }
    void Clear() { m_entry.reset(); }
    // The memory the kept mask holds, itself included; 0 without one.
    std::size_t HeldBytes() const { return m_entry ? sizeof(Entry) + m_entry->mask.HeldBytes() : 0; }

private:
    struct Entry {
        StrokeMask mask;
        Key key;
        QRect clip;
    };
    std::unique_ptr<Entry> m_entry;
};

// The painter's surface as a 32-bit image that can be written directly (no transform,
// no clipping, so a page pixel is an image pixel); null otherwise.
QImage* DirectDrawTarget(QPainter& dc);
// Whether an image's pixels are 32-bit ones that a mask writes directly.
bool IsDirectFormat(const QImage& image);

// The surface area a painter can reach, in its own coordinates.
QRect PaintableArea(const QPainter& dc);
