#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "slatehall/engine/canvas/PageScaler.h"

namespace {

int Grey(const QImage& image, int x, int y) { return qGreen(image.pixel(x, y)); }

// Noise with large steps: the hardest case for rounding and overshoot.
QImage NoisePage(int width, int height, std::uint32_t seed)
{
    QImage page(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            seed = seed * 1103515245u + 12345u;
            page.setPixel(x, y, 0xFF000000u | (seed >> 8));
        }
    return page;
}

TEST(PageScaler, HighQualityBilinearAveragesWhenShrinking)
{
    // One-pixel checkerboard: a plain point sample would give black or white.
    QImage board(200, 200, QImage::Format_RGB32);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            board.setPixel(x, y, ((x + y) & 1) ? 0xFFFFFFFF : 0xFF000000);
    QImage out(100, 100, QImage::Format_RGB32);
    ResamplePage(board, 50, PageInterpolation::HighQualityBilinear, QRect(0, 0, 100, 100), out, QPoint(0, 0));
    for (const QPoint p : {QPoint(50, 50), QPoint(10, 80), QPoint(99, 99)})
        EXPECT_NEAR(Grey(out, p.x(), p.y()), 128, 12) << p.x() << "," << p.y();
}

TEST(PageScaler, BicubicOvershootsAtAnEdgeAndBilinearDoesNot)
{
    // A step from 64 to 192 at x = 50.
    QImage step(100, 20, QImage::Format_RGB32);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 100; ++x)
            step.setPixel(x, y, x < 50 ? qRgb(64, 64, 64) : qRgb(192, 192, 192));
    QImage cubic(150, 30, QImage::Format_RGB32);
    ResamplePage(step, 150, PageInterpolation::Bicubic, QRect(0, 0, 150, 30), cubic, QPoint(0, 0));
    QImage linear(150, 30, QImage::Format_RGB32);
    ResamplePage(step, 150, PageInterpolation::HighQualityBilinear, QRect(0, 0, 150, 30), linear, QPoint(0, 0));
    int cubicLow = 255, cubicHigh = 0, linearLow = 255, linearHigh = 0;
    for (int x = 60; x < 90; ++x) {
        cubicLow = std::min(cubicLow, Grey(cubic, x, 15));
        cubicHigh = std::max(cubicHigh, Grey(cubic, x, 15));
        linearLow = std::min(linearLow, Grey(linear, x, 15));
        linearHigh = std::max(linearHigh, Grey(linear, x, 15));
    }
    EXPECT_LT(cubicLow, 64);
    EXPECT_GT(cubicHigh, 192);
    EXPECT_GE(linearLow, 64);
    EXPECT_LE(linearHigh, 192);
    // Far from the edge both keep the flat colours.
    EXPECT_EQ(Grey(cubic, 10, 15), 64);
    EXPECT_EQ(Grey(cubic, 140, 15), 192);
}

// The filters in plain floating point, straight from their definitions: Catmull-Rom
// (a = -0.5), and the tent widened by 1 / scale when shrinking; taps normalised,
// indexes clamped to the image.
double ExactKernel(PageInterpolation interpolation, double x)
{
    x = std::fabs(x);
    if (interpolation == PageInterpolation::HighQualityBilinear)
        return x < 1 ? 1 - x : 0;
    if (x < 1)
        return (1.5 * x - 2.5) * x * x + 1;
    if (x < 2)
        return ((-0.5 * x + 2.5) * x - 4) * x + 2;
    return 0;
}

std::vector<std::pair<int, double>> ExactTaps(PageInterpolation interpolation, double scale, int i, int size)
{
    const double widen = interpolation == PageInterpolation::HighQualityBilinear ? std::max(1.0, 1 / scale) : 1.0;
    const double support = (interpolation == PageInterpolation::HighQualityBilinear ? 1.0 : 2.0) * widen;
    const double centre = (i + 0.5) / scale - 0.5;
    std::vector<std::pair<int, double>> taps;
    double sum = 0;
    for (int s = static_cast<int>(std::floor(centre - support)) + 1; s <= centre + support; ++s) {
        const double w = ExactKernel(interpolation, (s - centre) / widen);
        taps.push_back({std::clamp(s, 0, size - 1), w});
        sum += w;
    }
    for (auto& tap : taps)
        tap.second /= sum;
    return taps;
}

TEST(PageScaler, FixedPointRowsAreWithinOneLevelOfTheExactFilter)
{
    const QImage source = NoisePage(97, 61, 12345);
    for (const auto interpolation : {PageInterpolation::Bicubic, PageInterpolation::HighQualityBilinear}) {
        for (const int zoom : {37, 50, 75, 110, 150, 200, 996}) {
            SCOPED_TRACE(::testing::Message() << "zoom " << zoom << " bilinear "
                                              << (interpolation == PageInterpolation::HighQualityBilinear));
            const double scale = zoom / 100.0;
            const QRect area(3, 2, std::min(120, int(source.width() * scale) - 3), std::min(90, int(source.height() * scale) - 2));
            QImage out(area.size(), QImage::Format_RGB32);
            ResamplePage(source, zoom, interpolation, area, out, area.topLeft());
            int worst = 0;
            for (int y = 0; y < area.height(); ++y) {
                const auto rowTaps = ExactTaps(interpolation, scale, area.top() + y, source.height());
                for (int x = 0; x < area.width(); ++x) {
                    const auto columnTaps = ExactTaps(interpolation, scale, area.left() + x, source.width());
                    for (int shift : {0, 8, 16}) {
                        double value = 0;
                        for (const auto& [sy, wy] : rowTaps)
                            for (const auto& [sx, wx] : columnTaps)
                                value += wy * wx * ((source.pixel(sx, sy) >> shift) & 0xFF);
                        const int exact = static_cast<int>(std::lround(std::clamp(value, 0.0, 255.0)));
                        worst = std::max(worst, std::abs(int((out.pixel(x, y) >> shift) & 0xFF) - exact));
                    }
                    ASSERT_EQ(out.pixel(x, y) >> 24, 0xFFu);
                }
            }
            EXPECT_LE(worst, 1);
        }
    }
}

TEST(PageScaler, CacheScalesOnlyWhatAScrollExposesOrADrawingChanged)
{
    QImage page(2000, 1143, QImage::Format_RGB32);
    page.fill(Qt::white);
    CZoomBitmapCache cache;
    const QRect view(0, 0, 800, 600);
    cache.Render(page, 150, PageInterpolation::Bicubic, view);
    EXPECT_EQ(cache.LastScaledPixels(), 800LL * 600);

    const QImage& scrolled = cache.Render(page, 150, PageInterpolation::Bicubic, view.translated(0, 20));
    EXPECT_EQ(cache.LastScaledPixels(), 800LL * 20);
    EXPECT_EQ(scrolled.size(), QSize(800, 600));

    // A change of the page redoes its area only, and shows.
    {
        QPainter dc(&page);
        dc.fillRect(QRect(100, 100, 20, 20), Qt::red);
    }
    cache.InvalidatePageRect(QRect(100, 100, 20, 20));
    const QImage& redrawn = cache.Render(page, 150, PageInterpolation::Bicubic, view.translated(0, 20));
    EXPECT_GT(cache.LastScaledPixels(), 0);
    EXPECT_LT(cache.LastScaledPixels(), 100LL * 100);
    EXPECT_EQ(redrawn.pixel(165 - cache.Origin().x(), 165 - cache.Origin().y()) & 0xFFFFFF, 0xFF0000u);

    cache.Render(page, 75, PageInterpolation::HighQualityBilinear, view);  // another zoom: all again
    EXPECT_EQ(cache.LastScaledPixels(), 800LL * 600);
}

// Zooms that show less of the page reuse the larger picture's memory; every picture is
// what a fresh scale of the same area gives, large areas (shared out in strips among
// threads) included.
TEST(PageScaler, CachePicturesMatchAFreshScaleWhateverTheSizeBefore)
{
    const QImage page = NoisePage(1000, 700, 777);
    CZoomBitmapCache cache;
    const QRect view(0, 0, 800, 600);
    for (const int zoom : {200, 37, 150, 50, 996, 75, 110}) {
        SCOPED_TRACE(::testing::Message() << "zoom " << zoom);
        const auto interpolation = zoom < 100 ? PageInterpolation::HighQualityBilinear : PageInterpolation::Bicubic;
        const QRect scaledPage(0, 0, int(std::ceil(page.width() * zoom / 100.0)), int(std::ceil(page.height() * zoom / 100.0)));
        const QRect want = view.translated(40, 30) & scaledPage;
        const QImage& rendered = cache.Render(page, zoom, interpolation, view.translated(40, 30));
        ASSERT_EQ(rendered.size(), want.size());
        EXPECT_EQ(cache.Origin(), want.topLeft());
        // The reference goes in bands small enough for one thread each.
        QImage fresh(want.size(), QImage::Format_RGB32);
        for (int top = want.top(); top <= want.bottom(); top += 64)
            ResamplePage(page, zoom, interpolation, QRect(want.left(), top, want.width(), std::min(64, want.bottom() + 1 - top)),
                         fresh, want.topLeft());
        EXPECT_TRUE(rendered == fresh);
    }
}

}  // namespace
