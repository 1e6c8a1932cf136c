#include "slatehall/engine/canvas/PageScaler.h"

#include <QPainter>
#include <emmintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/WorkerPool.h"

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

// Weights are fixed-point numbers with kWeightBits fraction bits; each destination
// index's weights add up to exactly 1. The horizontal pass keeps kBandBits fraction
// bits of each sample in 16 bits (Catmull-Rom overshoots by at most 0.125 of the range
// either way, which fits), the vertical pass rounds the sum back to 8 bits.
constexpr int kWeightBits = 14;
constexpr int kBandBits = 6;
constexpr int kHorizontalShift = kWeightBits - kBandBits;  // pixel x weight -> band
constexpr int kVerticalShift = kWeightBits + kBandBits;             // band x weight -> pixel

// The taps of one axis: for each destination index, `taps` source indexes and weights.
// The taps come in pairs (an odd count gets a last tap of weight 0), as the SIMD
// passes take two at a time.
struct Axis {
    int taps = 0;
    std::vector<int> index;
    std::vector<std::int16_t> weight;
    // The weights two by two, as the 32-bit words a multiply-add takes: weight k in
    // the low half, weight k + 1 in the high half.
    std::vector<std::int32_t> pairs;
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
    const int used = static_cast<int>(std::ceil(span)) + (span == std::floor(span) ? 0 : 1);
    axis.taps = used + (used % 2);
    axis.index.resize(static_cast<std::size_t>(count) * axis.taps);
    axis.weight.resize(static_cast<std::size_t>(count) * axis.taps);
    std::vector<float> w(static_cast<std::size_t>(axis.taps));
    for (int i = 0; i < count; ++i) {
        const double centre = (first + i + 0.5) / scale - 0.5;
        const int left = static_cast<int>(std::floor(centre - support)) + 1;
        float sum = 0;
        for (int k = 0; k < axis.taps; ++k) {
            w[k] = k < used ? Kernel(interpolation, static_cast<float>((left + k - centre) / widen)) : 0.0f;
            sum += w[k];
        }
        // Quantised, with the rounding left over given to the largest weight, so that a
        // flat area stays exactly flat.
        const std::size_t at = static_cast<std::size_t>(i) * axis.taps;
        int total = 0;
        int largest = 0;
        for (int k = 0; k < axis.taps; ++k) {
            const int q = static_cast<int>(std::lround(w[k] / (sum != 0 ? sum : 1.0f) * (1 << kWeightBits)));
            axis.index[at + k] = std::clamp(left + std::min(k, used - 1), 0, sourceSize - 1);
            axis.weight[at + k] = static_cast<std::int16_t>(q);
            total += q;
            if (std::abs(q) > std::abs(axis.weight[at + largest]))
                largest = k;
        }
        axis.weight[at + largest] = static_cast<std::int16_t>(axis.weight[at + largest] + (1 << kWeightBits) - total);
    }
    axis.pairs.resize(axis.weight.size() / 2);
    for (std::size_t k = 0; k < axis.pairs.size(); ++k)
        axis.pairs[k] = static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(axis.weight[2 * k + 1])) << 16) |
                                                  static_cast<std::uint16_t>(axis.weight[2 * k]));
    return axis;
}

// Working rows of one strip, kept by each thread between frames so that a zoom step
// reuses them instead of faulting in fresh pages every frame.
struct Scratch {
    std::vector<std::int16_t> band;
    std::vector<const std::int16_t*> tapRows;
};

inline __m128i LoadPixel(const quint8* p)
{
    int value;
    std::memcpy(&value, p, sizeof value);
    return _mm_cvtsi32_si128(value);
}

// One output pixel of the horizontal pass: the taps of `index`/`pairs` over the four
// channels of `line`, two taps per multiply-add. `Taps` is the tap count when it is
// known at compile time (the common kernels), 0 otherwise.
template <int Taps>
inline __m128i HorizontalPixel(const quint8* line, const int* index, const std::int32_t* pairs, int taps)
{
    const int count = Taps ? Taps : taps;
    const __m128i zero = _mm_setzero_si128();
    __m128i acc = zero;
    for (int k = 0; k < count; k += 2) {
        const __m128i a = LoadPixel(line + index[k] * 4);
        const __m128i b = LoadPixel(line + index[k + 1] * 4);
        // (a0 b0 a1 b1 a2 b2 a3 b3) as 16-bit numbers, times (wa wb wa wb ...).
        const __m128i pair = _mm_unpacklo_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
        acc = _mm_add_epi32(acc, _mm_madd_epi16(pair, _mm_set1_epi32(pairs[k / 2])));
    }
    return _mm_srai_epi32(_mm_add_epi32(acc, _mm_set1_epi32(1 << (kHorizontalShift - 1))), kHorizontalShift);
}

template <int Taps>
void HorizontalRow(const quint8* line, const Axis& columns, int width, std::int16_t* dst)
{
    const int taps = columns.taps;
    const int* index = columns.index.data();
    const std::int32_t* pairs = columns.pairs.data();
    int x = 0;
    for (; x + 1 < width; x += 2) {
        const std::size_t at = static_cast<std::size_t>(x) * taps;
        const __m128i p0 = HorizontalPixel<Taps>(line, index + at, pairs + at / 2, taps);
        const __m128i p1 = HorizontalPixel<Taps>(line, index + at + taps, pairs + (at + taps) / 2, taps);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x * 4), _mm_packs_epi32(p0, p1));
    }
    if (x < width) {
        const std::size_t at = static_cast<std::size_t>(x) * taps;
        const __m128i p = HorizontalPixel<Taps>(line, index + at, pairs + at / 2, taps);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + x * 4), _mm_packs_epi32(p, p));
    }
}

// One output row of the vertical pass, eight samples (two pixels) at a time, two taps
// per multiply-add; `rows` are the band rows of the taps. The padding samples of a
// band row are computed and not stored.
template <int Taps>
void VerticalRow(const std::int16_t* const* rows, const std::int32_t* pairs, int taps, int samples, quint8* line)
{
    const int count = Taps ? Taps : taps;
    // The known kernels keep their weights in registers for the whole row; a wide
    // shrinking tent reads them from `pairs` (the output may alias them for the compiler).
    __m128i held[Taps ? Taps / 2 : 1];
    if constexpr (Taps != 0)
        for (int k = 0; k < Taps / 2; ++k)
            held[k] = _mm_set1_epi32(pairs[k]);
    const auto weight = [&](int k) {
        if constexpr (Taps != 0)
            return held[k];
        else
            return _mm_set1_epi32(pairs[k]);
    };
    const __m128i round = _mm_set1_epi32(1 << (kVerticalShift - 1));
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    for (int i = 0; i < samples; i += 8) {
        __m128i lo = _mm_setzero_si128();
        __m128i hi = _mm_setzero_si128();
        for (int k = 0; k < count; k += 2) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k + 1] + i));
            lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_unpacklo_epi16(a, b), weight(k / 2)));
            hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_unpackhi_epi16(a, b), weight(k / 2)));
        }
        lo = _mm_srai_epi32(_mm_add_epi32(lo, round), kVerticalShift);
        hi = _mm_srai_epi32(_mm_add_epi32(hi, round), kVerticalShift);
        const __m128i bytes = _mm_or_si128(_mm_packus_epi16(_mm_packs_epi32(lo, hi), _mm_setzero_si128()), opaque);
        if (i + 8 <= samples)
            _mm_storel_epi64(reinterpret_cast<__m128i*>(line + i), bytes);
        else
            std::memcpy(line + i, &bytes, 4);  // the last, single pixel of an odd width
    }
}

// Rows [rowBegin, rowEnd) of the area (relative to the area's top). `outBits` and
// `outStride` describe the output image, taken once before threads start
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
    // Horizontal pass over the source rows that the vertical taps reach; a band row is
    // padded to a whole number of 8-sample groups.
    const int sourceRows = highest - lowest + 1;
    const std::size_t bandStride = (static_cast<std::size_t>(width) * 4 + 7) / 8 * 8;
    std::vector<std::int16_t>& band = scratch.band;
    if (band.size() < static_cast<std::size_t>(sourceRows) * bandStride)
        band.resize(static_cast<std::size_t>(sourceRows) * bandStride);
    for (int y = 0; y < sourceRows; ++y) {
        const quint8* line = reinterpret_cast<const quint8*>(source.constScanLine(lowest + y));
        std::int16_t* dst = &band[static_cast<std::size_t>(y) * bandStride];
        switch (columns.taps) {
        case 2: HorizontalRow<2>(line, columns, width, dst); break;
        case 4: HorizontalRow<4>(line, columns, width, dst); break;
        case 6: HorizontalRow<6>(line, columns, width, dst); break;
        default: HorizontalRow<0>(line, columns, width, dst); break;
        }
    }
    const int samples = width * 4;
    std::vector<const std::int16_t*>& tapRows = scratch.tapRows;
    tapRows.resize(static_cast<std::size_t>(rows.taps));
    for (int r = rowBegin; r < rowEnd; ++r) {
        const std::size_t at = static_cast<std::size_t>(r) * rows.taps;
        for (int k = 0; k < rows.taps; ++k)
            tapRows[k] = &band[static_cast<std::size_t>(rows.index[at + k] - lowest) * bandStride];
        quint8* line = outBits + (area.top() + r - outOrigin.y()) * outStride + (area.left() - outOrigin.x()) * 4;
        const std::int32_t* pairs = &rows.pairs[at / 2];
        switch (rows.taps) {
        case 2: VerticalRow<2>(tapRows.data(), pairs, rows.taps, samples, line); break;
        case 4: VerticalRow<4>(tapRows.data(), pairs, rows.taps, samples, line); break;
        case 6: VerticalRow<6>(tapRows.data(), pairs, rows.taps, samples, line); break;
        default: VerticalRow<0>(tapRows.data(), pairs, rows.taps, samples, line); break;
        }
    }
}

// Strips per thread of a large area, and the fewest rows a strip has: each strip scales
// the source rows its first and last rows reach once more.
constexpr int kStripsPerThread = 4;
constexpr int kMinStripRows = 32;

// The threads that share a large area's rows: started once, kept for every frame.
platform::WorkerPool& ScalerPool()
{
    static platform::WorkerPool pool(static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u)) - 1);
    return pool;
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
    quint8* bits = out.bits();
    const qsizetype stride = out.bytesPerLine();
    // The rows go in strips that every thread, the caller's too, takes in turn until
    // none are left: a thread that starts late (a busy machine) finds its share done by
    // the others instead of holding the frame up by a whole share.
    const int parts = pixels < 200'000 ? 1 : ScalerPool().Parts();
    const int strips = parts == 1 ? 1 : std::min(parts * kStripsPerThread, std::max(1, area.height() / kMinStripRows));
    const int strip = (area.height() + strips - 1) / strips;
    std::atomic<int> nextStrip{0};
    ScalerPool().Run(parts, [&](int) {
        thread_local Scratch scratch;
        for (int s = nextStrip++; s < strips; s = nextStrip++) {
            const int begin = s * strip;
            const int end = std::min(area.height(), begin + strip);
            if (begin < end)
                ResampleRows(source, columns, rows, area, begin, end, bits, stride, outOrigin, scratch);
        }
    });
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
    if (image.size() != want.size())
        image = ViewOf(m_spareStore, want.size());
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
    std::swap(m_imageStore, m_spareStore);
    m_rect = want;
    m_source = &source;
    m_sourceSize = source.size();
    m_zoom = zoom;
    m_interpolation = interpolation;
    m_stale = QRegion();
    return m_image;
}

QImage CZoomBitmapCache::ViewOf(QImage& store, QSize size)
{
    if (size.isEmpty())
        return {};
    if (store.width() < size.width() || store.height() < size.height())
        store = QImage(size.expandedTo(store.size()), QImage::Format_RGB32);
    if (store.isNull())
        return {};
    return QImage(store.bits(), size.width(), size.height(), store.bytesPerLine(), QImage::Format_RGB32);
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
