// Stroke masks: coverage by distance, ends, clipping, and painting on any surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

#include "ModelTestSupport.h"
#include "slatehall/engine/model/StrokeMask.h"

namespace {

const QRect kPage(0, 0, 200, 100);

StrokeMask Line(QPointF a, QPointF b, double width, bool antialias, bool round = true)
{
    StrokeMask::Style style;
    style.width = width;
    style.antialias = antialias;
    style.roundStart = round;
    style.roundEnd = round;
    const QPointF points[] = {a, b};
    return StrokeMask(points, style, kPage);
}

TEST(StrokeMaskTest, CoverageFollowsTheDistanceFromTheLine)
{
    struct Case {
        const char* what;
        bool antialias;
        bool round;
        int x, y;
        int low, high;  // expected coverage range
    };
    const Case cases[] = {
        {"on the line", true, true, 30, 20, 255, 255},
        {"inside the width", true, true, 30, 22, 255, 255},
        {"half a unit past the edge centre", true, true, 30, 23, 100, 155},
        {"outside", true, true, 30, 24, 0, 0},
        {"round start", true, true, 8, 20, 255, 255},
        {"beyond the round start", true, true, 5, 20, 0, 0},
        {"flat start, on its edge", true, false, 10, 20, 100, 155},
        {"flat start, before it", true, false, 9, 20, 0, 0},
        {"flat end, on its edge", true, false, 50, 20, 100, 155},
        {"aliased, at half the width", false, true, 30, 23, 255, 255},
        {"aliased, beyond", false, true, 30, 24, 0, 0},
        {"aliased, round start", false, true, 7, 20, 255, 255},
    };
    for (const Case& c : cases) {
        const StrokeMask mask = Line({10, 20}, {50, 20}, 6, c.antialias, c.round);
        const int coverage = mask.At(c.x, c.y);
        EXPECT_GE(coverage, c.low) << c.what;
        EXPECT_LE(coverage, c.high) << c.what;
    }
}

TEST(StrokeMaskTest, DiagonalLineIsAsWideAsAStraightOne)
{
    const StrokeMask mask = Line({10, 10}, {90, 90}, 10, false);
    // Perpendicular to the line: (50, 50) + k * (1, -1) / sqrt(2); inside up to 5 units.
    EXPECT_EQ(mask.At(53, 47), 255);  // 4.2 units away
    EXPECT_EQ(mask.At(54, 46), 0);    // 5.7 units away
    EXPECT_EQ(mask.At(50, 50), 255);
}

TEST(StrokeMaskTest, ClosedLinesAndSeveralLinesInOneMask)
{
    StrokeMask::Style style;
    style.width = 3;
    style.closed = true;
    const QPointF triangle[] = {{20, 20}, {80, 20}, {80, 80}};
    const StrokeMask closed(triangle, style, kPage);
    EXPECT_EQ(closed.At(50, 50), 255);  // on the closing edge
    EXPECT_EQ(closed.At(60, 40), 0);

    style.closed = false;
    const QPointF first[] = {{10, 10}, {40, 10}};
    const QPointF second[] = {{10, 60}, {40, 60}};
    const std::span<const QPointF> lines[] = {first, second};
    const StrokeMask both(lines, style, kPage);
    EXPECT_EQ(both.At(25, 10), 255);
    EXPECT_EQ(both.At(25, 60), 255);
    EXPECT_EQ(both.At(25, 35), 0);
}

TEST(StrokeMaskTest, OnlyThePartInsideTheSurfaceIsKept)
{
    // A line from far outside: no huge allocation, and the visible part is right.
    const StrokeMask crossing = Line({-2'000'000'000.0, 50}, {2'000'000'000.0, 50}, 4, true);
    EXPECT_FALSE(crossing.IsEmpty());
    EXPECT_TRUE(kPage.contains(crossing.Bounds()));
    EXPECT_EQ(crossing.At(100, 50), 255);

    EXPECT_TRUE(Line({5000, 5000}, {6000, 6000}, 4, true).IsEmpty());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(Line({nan, 1}, {5, 5}, 4, true).IsEmpty());
    EXPECT_TRUE(StrokeMask(std::span<const QPointF>(), {}, kPage).IsEmpty());
}

TEST(StrokeMaskTest, PaintingThroughATransformMatchesPaintingDirectly)
{
    const StrokeMask mask = Line({10, 20}, {50, 20}, 6, true);

    QImage direct = BlankImage(200, 100);
    {
        QPainter dc(&direct);
        mask.Paint(dc, Qt::red);
    }
    QImage clipped = BlankImage(200, 100);
    {
        QPainter dc(&clipped);
        dc.setClipRect(0, 0, 200, 100);  // clipping takes the general path
        mask.Paint(dc, Qt::red);
    }
    for (int y = 14; y < 27; ++y)
        for (int x = 2; x < 60; ++x)
            ASSERT_TRUE(PixelNear(direct, x, y, PixelAt(clipped, x, y), 2)) << x << ", " << y;

    QImage zoomed = BlankImage(200, 100);
    {
        QPainter dc(&zoomed);
        dc.scale(2, 2);
        mask.Paint(dc, Qt::red);
    }
    EXPECT_EQ(PixelAt(zoomed, 60, 41), kRed);   // (30, 20) at twice the size
    EXPECT_EQ(PixelAt(zoomed, 30, 20), kWhite);
}

TEST(StrokeMaskTest, AndPaintingIsTheSameOnEveryPath)
{
    const StrokeMask mask = Line({10, 20}, {50, 20}, 6, false);
    QImage direct = BlankImage(200, 100, RGB(0, 200, 255));
    QImage clipped = direct.copy();
    {
        QPainter dc(&direct);
        mask.PaintAnd(dc, QColor(255, 255, 0));
    }
    {
        QPainter dc(&clipped);
        dc.setClipRect(0, 0, 200, 100);
        mask.PaintAnd(dc, QColor(255, 255, 0));
    }
    EXPECT_EQ(direct, clipped);
    EXPECT_EQ(PixelAt(direct, 30, 20), RGB(0, 200, 0));
    EXPECT_EQ(PixelAt(direct, 30, 30), RGB(0, 200, 255));
}

// Lines of every style, for the tests that hold across them.
struct StyleCase {
    const char* what;
    double width;
    bool antialias, closed, round;

    StrokeMask::Style Style() const
    {
        StrokeMask::Style style;
        style.width = width;
        style.antialias = antialias;
        style.closed = closed;
        style.roundStart = style.roundEnd = round;
        return style;
    }
};

const StyleCase kStyles[] = {
    {"anti-aliased pen", 4, true, false, true},
    {"thin anti-aliased pen", 0.5, true, false, true},
    {"wide pen", 7.3, true, false, true},
    {"aliased GDI line", 5, false, false, true},
    {"closed polygon", 3, true, true, true},
    {"flat ends", 6, true, false, false},
};

// A line's pixel takes the most any of its segments, each a line of its own, gives it:
// a joint's disc is computed once, by the segment that ends there, and nothing is lost.
TEST(StrokeMaskTest, ALineCoversEachPixelAsTheMostOfItsSegments)
{
    // Short pen pieces, a point repeated, a hairpin, a turn back on a tiny segment.
    const QPointF curve[] = {{20, 30},   {24.5, 36.2}, {26.1, 37.9}, {26.1, 37.9}, {31, 40},  {40, 38.7},
                             {44, 30},   {35, 25.5},   {25, 45},     {25.6, 44.1}, {25.2, 45.3}, {60, 45},
                             {60.4, 45.2}, {58, 45}};
    const std::size_t n = std::size(curve);
    for (const StyleCase& c : kStyles) {
        SCOPED_TRACE(c.what);
        const StrokeMask::Style style = c.Style();
        const StrokeMask line(curve, style, kPage);

        std::vector<StrokeMask> segments;
        const std::size_t count = c.closed ? n : n - 1;
        for (std::size_t i = 0; i < count; ++i) {
            StrokeMask::Style one = style;
            one.closed = false;
            one.roundStart = c.closed || i > 0 || c.round;
            one.roundEnd = c.closed || i + 1 < count || c.round;
            const QPointF ends[] = {curve[i], curve[(i + 1) % n]};
            segments.emplace_back(ends, one, kPage);
        }
        int covered = 0;
        for (int y = kPage.top(); y <= kPage.bottom(); ++y) {
            for (int x = kPage.left(); x <= kPage.right(); ++x) {
                int most = 0;
                for (const StrokeMask& segment : segments)
                    most = std::max<int>(most, segment.At(x, y));
                ASSERT_EQ(line.At(x, y), most) << x << ", " << y;
                covered += most > 0;
            }
        }
        EXPECT_GT(covered, 100);
    }
}

TEST(StrokeMaskTest, AMaskDrawnOncePaintsExactlyAsAKeptOne)
{
    // A flattened pen curve crossing itself.
    const QPointF curve[] = {{20, 30}, {24.5, 36.2}, {31, 40}, {40, 38.7}, {44, 30}, {35, 25.5}, {25, 45}};
    for (const StyleCase& c : kStyles) {
        SCOPED_TRACE(c.what);
        const StrokeMask::Style style = c.Style();
        QImage throughPainter = BlankImage(200, 100, RGB(0, 200, 255));
        QImage direct = throughPainter.copy();
        const StrokeMask kept(curve, style, kPage);
        // Told the image it paints on, whose rows it asks for as it is built.
        const StrokeMask once(curve, style, kPage, StrokeMask::Use::Once, &direct);
        ASSERT_EQ(once.Bounds(), kept.Bounds());
        for (int y = kept.Bounds().top(); y <= kept.Bounds().bottom(); ++y)
            for (int x = kept.Bounds().left(); x <= kept.Bounds().right(); ++x)
                ASSERT_EQ(once.At(x, y), kept.At(x, y)) << x << ", " << y;

        // Onto the image's pixels, onto one of another format, and through a painter.
        QImage otherFormat = throughPainter.convertToFormat(QImage::Format_RGB888);
        QImage expectedOther = otherFormat.copy();
        {
            QPainter dc(&throughPainter);
            kept.Paint(dc, Qt::red);
            kept.PaintAnd(dc, QColor(255, 255, 0));
        }
        {
            QPainter dc(&expectedOther);
            kept.Paint(dc, Qt::red);
            kept.PaintAnd(dc, QColor(255, 255, 0));
        }
        once.Paint(direct, Qt::red);
        once.PaintAnd(direct, QColor(255, 255, 0));
        once.Paint(otherFormat, Qt::red);
        once.PaintAnd(otherFormat, QColor(255, 255, 0));
        EXPECT_EQ(direct, throughPainter);
        EXPECT_EQ(otherFormat, expectedOther);
        EXPECT_NE(direct, BlankImage(200, 100, RGB(0, 200, 255)));
    }
}

}  // namespace
