#include "slatehall/engine/canvas/PageScaler.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

namespace {

float Kernel(PageInterpolation interpolation, float x)
{
    x = std::fabs(x);
    if (interpolation == PageInterpolation::HighQualityBilinear)
        return x < 1.0f ? 1.0f - x : 0.0f;
    // Catmull-Rom (a = -0.5).
    if (x < 1.0f)
        return (1.5f * x - 2.5f) * x * x + 1.0f;
    if (x < 2.0f)
        return ((-0.5f * x + 2.5f) * x - 4.0f) * x + 2.0f;
    return 0.0f;
}

// The taps of one axis: for each destination index, `taps` source indexes and weights.
struct Axis {
    int taps = 0;
    std::vector<int> index;
    std::vector<float> weight;
};

Axis MakeAxis(PageInterpolation interpolation, double scale, int first, int count, int sourceSize)
{
    const double radius = (interpolation == PageInterpolation::HighQualityBilinear ? 1.0 : 2.0);
    // High-quality bilinear is prefiltered: its tent widens when shrinking, so every
    // source pixel counts. Plain bicubic keeps its 4 x 4 kernel at every zoom.
    const double widen = interpolation == PageInterpolation::HighQualityBilinear ? std::max(1.0, 1.0 / scale) : 1.0;
    const double support = radius * widen;
    Axis axis;
    // The taps inside (centre - support, centre + support]: one more when the width is
    // not a whole number of pixels.
    const double span = 2 * support;
    axis.taps = static_cast<int>(std::ceil(span)) + (span == std::floor(span) ? 0 : 1);
    axis.index.resize(static_cast<std::size_t>(count) * axis.taps);
    axis.weight.resize(static_cast<std::size_t>(count) * axis.taps);
    for (int i = 0; i < count; ++i) {
        const double centre = (first + i + 0.5) / scale - 0.5;
        const int left = static_cast<int>(std::floor(centre - support)) + 1;
        float sum = 0;
        for (int k = 0; k < axis.taps; ++k) {
            const float w = Kernel(interpolation, static_cast<float>((left + k - centre) / widen));
            axis.index[static_cast<std::size_t>(i) * axis.taps + k] = std::clamp(left + k, 0, sourceSize - 1);
            axis.weight[static_cast<std::size_t>(i) * axis.taps + k] = w;
            sum += w;
        }
        for (int k = 0; k < axis.taps; ++k)
            axis.weight[static_cast<std::size_t>(i) * axis.taps + k] /= (sum != 0 ? sum : 1.0f);
    }
    return axis;
}

inline quint8 Clamp8(float v) { return static_cast<quint8>(std::clamp(v + 0.5f, 0.0f, 255.0f)); }

// Rows [rowBegin, rowEnd) of the area (relative to the area's top).
// Working rows of one strip, kept by the calling thread between frames so that a zoom
// step reuses them instead of faulting in fresh pages every frame.
struct Scratch {
    std::vector<float> band;
    std::vector<float> sum;
};

// `outBits` and `outStride` describe the output image, taken once before threads start
// (QImage::scanLine() is not safe to call from several threads).
void ResampleRows(const QImage& source, const Axis& columns, const Axis& rows, const QRect& area, int rowBegin,
                  int rowEnd, quint8* outBits, qsizetype outStride, QPoint outOrigin, Scratch& scratch)
{
    const int width = area.width();
    int lowest = source.height();
    int highest = -1;
    for (int r = rowBegin; r < rowEnd; ++r) {
        for (int k = 0; k < rows.taps; ++k) {
            const int y = rows.index[static_cast<std::size_t>(r) * rows.taps + k];
            lowest = std::min(lowest, y);
            highest = std::max(highest, y);
        }
    }
    if (highest < lowest)
        return;
    // Horizontal pass over the source rows that the vertical taps reach.
    const int sourceRows = highest - lowest + 1;
    std::vector<float>& band = scratch.band;
    band.resize(std::max(band.size(), static_cast<std::size_t>(sourceRows) * width * 4));
    const int taps = columns.taps;
    for (int y = 0; y < sourceRows; ++y) {
        const quint8* __restrict line = reinterpret_cast<const quint8*>(source.constScanLine(lowest + y));
        float* __restrict dst = &band[static_cast<std::size_t>(y) * width * 4];
        const int* __restrict indexes = columns.index.data();
        const float* __restrict weights = columns.weight.data();
        for (int x = 0; x < width; ++x) {
            const int* index = indexes + static_cast<std::size_t>(x) * taps;
            const float* weight = weights + static_cast<std::size_t>(x) * taps;
            float acc[4] = {0, 0, 0, 0};
            for (int k = 0; k < taps; ++k) {
                const quint8* p = line + index[k] * 4;
                const float w = weight[k];
                for (int c = 0; c < 4; ++c)
                    acc[c] += w * static_cast<float>(p[c]);
            }
            for (int c = 0; c < 4; ++c)
                dst[x * 4 + c] = acc[c];
        }
    }
    // Vertical pass into the output.
    std::vector<float>& sum = scratch.sum;
    sum.resize(std::max(sum.size(), static_cast<std::size_t>(width) * 4));
    for (int r = rowBegin; r < rowEnd; ++r) {
        std::fill(sum.begin(), sum.begin() + static_cast<std::ptrdiff_t>(width) * 4, 0.0f);
        for (int k = 0; k < rows.taps; ++k) {
            const float w = rows.weight[static_cast<std::size_t>(r) * rows.taps + k];
            if (w == 0.0f)
                continue;
            const float* __restrict src =
                &band[static_cast<std::size_t>(rows.index[static_cast<std::size_t>(r) * rows.taps + k] - lowest) * width * 4];
            float* __restrict acc = sum.data();
            for (int i = 0; i < width * 4; ++i)
                acc[i] += w * src[i];
        }
        quint8* line = outBits + (area.top() + r - outOrigin.y()) * outStride + (area.left() - outOrigin.x()) * 4;
        for (int x = 0; x < width; ++x) {
            line[x * 4] = Clamp8(sum[static_cast<std::size_t>(x) * 4]);
            line[x * 4 + 1] = Clamp8(sum[static_cast<std::size_t>(x) * 4 + 1]);
            line[x * 4 + 2] = Clamp8(sum[static_cast<std::size_t>(x) * 4 + 2]);
            line[x * 4 + 3] = 0xFF;
        }
    }
}

}  // namespace

void ResamplePage(const QImage& sourceImage, int zoom, PageInterpolation interpolation, const QRect& area, QImage& out,
                  QPoint outOrigin)
{
    if (area.isEmpty() || sourceImage.isNull() || zoom <= 0)
        return;
    const QImage source = sourceImage.format() == QImage::Format_RGB32 || sourceImage.format() == QImage::Format_ARGB32
                              ? sourceImage
                              : sourceImage.convertToFormat(QImage::Format_RGB32);
    if (interpolation == PageInterpolation::Copy)
        interpolation = PageInterpolation::Bicubic;
    const double scale = zoom / 100.0;
    const Axis columns = MakeAxis(interpolation, scale, area.left(), area.width(), source.width());
    const Axis rows = MakeAxis(interpolation, scale, area.top(), area.height(), source.height());
    const long long pixels = static_cast<long long>(area.width()) * area.height();
    const int threads = pixels < 200'000 ? 1 : static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    quint8* bits = out.bits();
    const qsizetype stride = out.bytesPerLine();
    thread_local std::vector<Scratch> scratch;
    if (scratch.size() < static_cast<std::size_t>(threads))
        scratch.resize(static_cast<std::size_t>(threads));
    if (threads == 1) {
        ResampleRows(source, columns, rows, area, 0, area.height(), bits, stride, outOrigin, scratch[0]);
        return;
    }
    std::vector<std::thread> workers;
    const int strip = (area.height() + threads - 1) / threads;
    for (int t = 0; t < threads; ++t) {
        const int begin = t * strip;
        const int end = std::min(area.height(), begin + strip);
        if (begin >= end)
            break;
        Scratch& own = scratch[static_cast<std::size_t>(t)];
        workers.emplace_back(
            [&, begin, end] { ResampleRows(source, columns, rows, area, begin, end, bits, stride, outOrigin, own); });
    }
    for (std::thread& worker : workers)
        worker.join();
}

const QImage& CZoomBitmapCache::Render(const QImage& source, int zoom, PageInterpolation interpolation,
                                       const QRect& wantIn)
{
    m_lastScaled = 0;
    const QRect scaledPage(0, 0, static_cast<int>(std::ceil(source.width() * zoom / 100.0)),
                           static_cast<int>(std::ceil(source.height() * zoom / 100.0)));
    const QRect want = wantIn & scaledPage;
    const bool same = m_source == &source && m_sourceSize == source.size() && m_zoom == zoom &&
                      m_interpolation == interpolation && !m_image.isNull();
    QRegion missing(want);
    // The two pictures are kept and reused between frames: a fresh client-sized picture
    // every frame costs more in page faults than the scaling of a scrolled strip.
    QImage& image = m_spare;
    if (image.size() != want.size() || image.format() != QImage::Format_RGB32)
        image = QImage(want.size(), QImage::Format_RGB32);
    if (image.isNull()) {
        Clear();
        m_image = QImage();  // nothing to show rather than an old picture
        return m_image;
    }
    if (same) {
        const QRect kept = m_rect & want;
        if (!kept.isEmpty()) {
            QPainter dc(&image);
            dc.setCompositionMode(QPainter::CompositionMode_Source);
            dc.drawImage(kept.topLeft() - want.topLeft(), m_image, kept.translated(-m_rect.topLeft()));
            missing -= QRegion(kept);
        }
        missing += m_stale & QRegion(want);
    }
    for (const QRect& part : missing) {
        ResamplePage(source, zoom, interpolation, part, image, want.topLeft());
        m_lastScaled += static_cast<long long>(part.width()) * part.height();
    }
    std::swap(m_image, m_spare);
    m_rect = want;
    m_source = &source;
    m_sourceSize = source.size();
    m_zoom = zoom;
    m_interpolation = interpolation;
    m_stale = QRegion();
    return m_image;
}

void CZoomBitmapCache::InvalidatePageRect(const QRect& pageRect)
{
    if (m_zoom <= 0 || m_image.isNull())
        return;
    // The kernel reaches two source pixels (more when shrinking) beyond the changed area.
    const int margin = 3 + (m_zoom < 100 ? 100 / m_zoom : 0);
    const QRect grown = pageRect.adjusted(-margin, -margin, margin, margin);
    const QRect scaled(static_cast<int>(std::floor(grown.left() * m_zoom / 100.0)),
                       static_cast<int>(std::floor(grown.top() * m_zoom / 100.0)),
                       static_cast<int>(std::ceil(grown.width() * m_zoom / 100.0)) + 2,
                       static_cast<int>(std::ceil(grown.height() * m_zoom / 100.0)) + 2);
    m_stale += scaled & m_rect;
}

void CZoomBitmapCache::Clear()
{
    // The pictures stay allocated for the next frame; only their content is forgotten.
    m_rect = QRect();
    m_source = nullptr;
    m_zoom = 0;
    m_stale = QRegion();
}
