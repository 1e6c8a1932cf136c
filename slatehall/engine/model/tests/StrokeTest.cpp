// Strokes: point storage, bounds, the smoothed pen, the highlighter's AND and the
// eraser stroke that lets the page image show through.
#include <gtest/gtest.h>

#include "ModelTestSupport.h"
#include "slatehall/engine/model/ContentItem.h"
#include "slatehall/engine/model/DrawPoly.h"
#include "slatehall/engine/model/DrawTypes.h"

namespace {

void Fill(CDrawPoly& stroke, std::initializer_list<POINT> points)
{
    for (POINT p : points)
        stroke.AddPoint(p);
    stroke.RecalcBounds();
}

TEST(StrokeTest, PointArrayDoublesWhenFullAndKeepsEveryPoint)
{
    CDrawPoly stroke(Record(DRAW_PEN, {0, 0, 0, 0}));
    EXPECT_EQ(stroke.GetCapacity(), 0);
    stroke.AddPoint({1, 2});
    EXPECT_EQ(stroke.GetCapacity(), CDrawPoly::kFirstCapacity);
    // Across several doublings (64, 128, ..., 1024, 2048) every point stays where it was put.
    int capacity = CDrawPoly::kFirstCapacity;
    for (int i = 1; i < 1000; ++i) {
        stroke.AddPoint({i, 2 * i});
        if (i == capacity)
            capacity *= 2;
        ASSERT_EQ(stroke.GetCapacity(), capacity) << i;
    }
    stroke.AddPoint({-5, -6});  // the 1001st point
    EXPECT_EQ(stroke.GetCapacity(), 1024);
    ASSERT_EQ(stroke.GetPointCount(), 1001);
    const auto points = stroke.GetPoints();
    EXPECT_EQ(points[0], (POINT{1, 2}));
    for (int i = 1; i < 1000; ++i)
        ASSERT_EQ(points[i], (POINT{i, 2 * i})) << i;
    EXPECT_EQ(points[1000], (POINT{-5, -6}));
    POINT last{};
    EXPECT_EQ(stroke.GetLastPoint(last), TRUE);
    EXPECT_EQ(last, (POINT{-5, -6}));
}

TEST(StrokeTest, AFinishedStrokeKeepsOnlyItsPoints)
{
    CDrawPoly stroke(Record(DRAW_PEN, {0, 0, 0, 0}));
    Fill(stroke, {{1, 2}, {3, 4}, {5, 6}});
    ASSERT_EQ(stroke.GetCapacity(), CDrawPoly::kFirstCapacity);
    stroke.ShrinkToFit();
    EXPECT_EQ(stroke.GetCapacity(), 3);
    ASSERT_EQ(stroke.GetPointCount(), 3);
    EXPECT_EQ(stroke.GetPoints()[2], (POINT{5, 6}));
    stroke.AddPoint({7, 8});  // grows again by doubling
    EXPECT_EQ(stroke.GetCapacity(), 6);
    EXPECT_EQ(stroke.GetPoints()[0], (POINT{1, 2}));
    EXPECT_EQ(stroke.GetPoints()[3], (POINT{7, 8}));
}

TEST(StrokeTest, BoundsAreThePointsGrownByTen)
{
    CDrawPoly stroke(Record(DRAW_PEN, {0, 0, 0, 0}));
    POINT last{};
    EXPECT_EQ(stroke.GetLastPoint(last), FALSE);
    EXPECT_EQ(stroke.RecalcBounds(), 0);
    stroke.AddPoint({10, 20});
    stroke.AddPoint({50, 80});
    EXPECT_EQ(stroke.RecalcBounds(), 1);
    EXPECT_EQ(stroke.GetRect(), (RECT{0, 10, 60, 90}));
    EXPECT_EQ(stroke.GetBounds(), (RECT{0, 10, 60, 90}));
    // The stored rect is the grown one, so the comparison matches only a rect set by other means.
    EXPECT_EQ(stroke.RecalcBounds(), 1);
    stroke.SetRect({10, 20, 50, 80});
    EXPECT_EQ(stroke.RecalcBounds(), 0);

    stroke.Offset(5, -3);
    EXPECT_EQ(stroke.GetPoints()[0], (POINT{15, 17}));
    EXPECT_EQ(stroke.GetPoints()[1], (POINT{55, 77}));

    // New settings empty the stroke.
    stroke.SetDrawSettings(Record(DRAW_HIGHLIGHTER, {0, 0, 0, 0}));
    EXPECT_EQ(stroke.GetPointCount(), 0);
    EXPECT_EQ(stroke.GetCapacity(), 0);
    EXPECT_EQ(stroke.GetStroke(), STROKE_HIGHLIGHTER);
}

TEST(StrokeTest, PenStrokePassesThroughItsPoints)
{
    TestCanvas canvas(200, 200);
    CDrawPoly stroke(Record(DRAW_PEN, {0, 0, 0, 0}, kRed, 5));
    Fill(stroke, {{20, 100}, {60, 40}, {100, 100}, {140, 160}, {180, 100}});
    DrawOnLayer(canvas, stroke);
    for (POINT p : stroke.GetPoints())
        EXPECT_TRUE(PixelNear(canvas.pageLayer, p.x, p.y, kRed)) << p.x << ", " << p.y;
    EXPECT_TRUE(PixelNear(canvas.pageLayer, 100, 40, kWhite));
    EXPECT_TRUE(PixelNear(canvas.pageLayer, 20, 160, kWhite));
}

TEST(StrokeTest, PolygonStrokeIsClosed)
{
    TestCanvas canvas(200, 200);
    CDrawPoly polygon(Record(DRAW_POLYGON, {0, 0, 0, 0}, kBlue, 3));
    Fill(polygon, {{20, 20}, {180, 20}, {180, 180}});
    DrawOnLayer(canvas, polygon);
    EXPECT_TRUE(PixelNear(canvas.pageLayer, 100, 100, kBlue));  // the closing edge
    EXPECT_TRUE(PixelNear(canvas.pageLayer, 60, 140, kWhite));
}

TEST(StrokeTest, HighlighterAndsItsColourWithThePage)
{
    TestCanvas canvas(300, 40);
    {
        QPainter prep(&canvas.pageLayer);
        prep.fillRect(100, 0, 100, 40, Qt::black);
        prep.fillRect(200, 0, 100, 40, QColor(255, 0, 0));
    }
    const COLORREF yellow = RGB(255, 255, 0);
    CDrawPoly stroke(Record(DRAW_HIGHLIGHTER, {0, 0, 0, 0}, yellow, 12));
    Fill(stroke, {{10, 20}, {290, 20}});
    DrawOnLayer(canvas, stroke);
    EXPECT_EQ(PixelAt(canvas.pageLayer, 50, 20), yellow);      // white paper takes the colour
    EXPECT_EQ(PixelAt(canvas.pageLayer, 150, 20), kBlack);     // black stays black
    EXPECT_EQ(PixelAt(canvas.pageLayer, 250, 20), kRed);       // red AND yellow
    EXPECT_EQ(PixelAt(canvas.pageLayer, 50, 5), kWhite);       // outside the 12-unit stroke
    // Drawing the same stroke again changes nothing.
    QImage once = canvas.pageLayer.copy();
    QPainter again(&canvas.pageLayer);
    stroke.Draw(again, &canvas);
    again.end();
    EXPECT_EQ(canvas.pageLayer, once);
}

TEST(StrokeTest, EraserStrokeLetsThePageImageShowAlongItsPath)
{
    TestCanvas canvas(200, 100, kBlue);  // a document page in blue
    canvas.pageLayer.fill(Qt::red);      // ink over it
    stDRAW_DATA data = Record(DRAW_ERASER_PEN, {0, 0, 0, 0}, kTransparentKey, 20);
    CDrawPoly eraser(data);
    Fill(eraser, {{20, 50}, {180, 50}});
    EXPECT_EQ(eraser.GetStroke(), STROKE_ERASER);
    DrawOnLayer(canvas, eraser);
    EXPECT_EQ(PixelAt(canvas.pageLayer, 100, 50), kBlue);
    EXPECT_EQ(PixelAt(canvas.pageLayer, 100, 42), kBlue);  // within the 20-unit width
    EXPECT_EQ(PixelAt(canvas.pageLayer, 100, 30), kRed);
    EXPECT_EQ(PixelAt(canvas.pageLayer, 100, 70), kRed);
    EXPECT_EQ(PixelAt(canvas.pageLayer, 5, 50), kRed);  // before the path's start cap
}

TEST(StrokeTest, EraserStrokeWithoutACanvasDrawsNothing)
{
    QImage layer = BlankImage(100, 100, kRed);
    CDrawPoly eraser(Record(DRAW_ERASER_PEN, {0, 0, 0, 0}, kTransparentKey, 20));
    Fill(eraser, {{10, 50}, {90, 50}});
    QPainter dc(&layer);
    eraser.Draw(dc, nullptr);
    dc.end();
    EXPECT_EQ(layer, BlankImage(100, 100, kRed));
}

TEST(StrokeTest, EraserPathIsDrawnOnlyForEraserStrokes)
{
    QImage surface = BlankImage(100, 100);
    CDrawPoly pen(Record(DRAW_PEN, {0, 0, 0, 0}, kTransparentKey, 20));
    Fill(pen, {{10, 50}, {90, 50}});
    QPainter dc(&surface);
    pen.DrawEraserPath(dc);
    EXPECT_EQ(PixelAt(surface, 50, 50), kWhite);
    CDrawPoly eraser(Record(DRAW_ERASER_PEN, {0, 0, 0, 0}, kTransparentKey, 20));
    Fill(eraser, {{10, 50}, {90, 50}});
    eraser.DrawEraserPath(dc);
    dc.end();
    EXPECT_EQ(PixelAt(surface, 50, 50), kTransparentKey);
    EXPECT_EQ(PixelAt(surface, 50, 45), kTransparentKey);
}

// A stroke is drawn again after it changed: new points and moves show.
TEST(StrokeTest, RedrawingFollowsNewPointsAndMoves)
{
    CDrawPoly stroke(Record(DRAW_PEN, {0, 0, 0, 0}, kRed, 5));
    Fill(stroke, {{20, 50}, {60, 50}});
    auto drawn = [&] {
        TestCanvas canvas(200, 100);
        DrawOnLayer(canvas, stroke);
        return canvas.pageLayer;
    };
    EXPECT_TRUE(PixelNear(drawn(), 40, 50, kRed));
    EXPECT_TRUE(PixelNear(drawn(), 100, 50, kWhite));

    stroke.AddPoint({120, 50});
    EXPECT_TRUE(PixelNear(drawn(), 100, 50, kRed));

    stroke.Offset(0, 30);
    const QImage moved = drawn();
    EXPECT_TRUE(PixelNear(moved, 100, 80, kRed));
    EXPECT_TRUE(PixelNear(moved, 100, 50, kWhite));

    // New settings with the same number of points again: the new points are drawn.
    stroke.SetDrawSettings(Record(DRAW_PEN, {0, 0, 0, 0}, kBlue, 5));
    Fill(stroke, {{20, 10}, {60, 10}, {120, 10}});
    const QImage again = drawn();
    EXPECT_TRUE(PixelNear(again, 100, 10, kBlue));
    EXPECT_TRUE(PixelNear(again, 100, 80, kWhite));
}

TEST(StrokeTest, EraserGivesTheSameResultOnThePageLayerAndOnAnotherSurface)
{
    TestCanvas canvas(200, 100, kBlue);
    {
        QPainter ink(&canvas.pageLayer);
        ink.fillRect(0, 0, 200, 100, Qt::red);
        ink.fillRect(150, 5, 10, 10, QColor(255, 0, 255));  // a key-coloured spot in the stroke's area
    }
    CDrawPoly eraser(Record(DRAW_ERASER_PEN, {0, 0, 0, 0}, kTransparentKey, 20));
    Fill(eraser, {{20, 50}, {180, 50}});

    // Onto another surface (a window), from the page layer's content.
    QImage window = BlankImage(200, 100, kGreen);
    {
        QPainter dc(&window);
        eraser.Draw(dc, &canvas);
    }
    // Onto the page layer itself.
    DrawOnLayer(canvas, eraser);
    const QRect clip = QRect(QPoint(10, 40), QPoint(189, 59));  // the stroke's rect, grown by 10
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) {
            if (clip.contains(x, y))
                ASSERT_EQ(PixelAt(window, x, y), PixelAt(canvas.pageLayer, x, y)) << x << ", " << y;
            else
                ASSERT_EQ(PixelAt(window, x, y), kGreen) << x << ", " << y;
        }
    EXPECT_EQ(PixelAt(canvas.pageLayer, 100, 50), kBlue);
    EXPECT_EQ(PixelAt(canvas.pageLayer, 10, 41), kRed);  // in the rect, off the rounded start
    EXPECT_EQ(PixelAt(canvas.pageLayer, 155, 10), 0xFF00FFu);  // outside the stroke's rect: kept
}

TEST(StrokeTest, KeyColouredPixelsInsideTheEraserRectShowThePage)
{
    TestCanvas canvas(100, 100, kBlue);
    {
        QPainter ink(&canvas.pageLayer);
        ink.fillRect(0, 0, 100, 100, Qt::red);
        ink.fillRect(60, 20, 5, 5, QColor(255, 0, 255));
    }
    CDrawPoly eraser(Record(DRAW_ERASER_PEN, {0, 0, 0, 0}, kTransparentKey, 4));
    Fill(eraser, {{10, 10}, {90, 90}});  // rect (0, 0)-(100, 100) covers the spot
    DrawOnLayer(canvas, eraser);
    EXPECT_EQ(PixelAt(canvas.pageLayer, 62, 22), kBlue);
    EXPECT_EQ(PixelAt(canvas.pageLayer, 80, 20), kRed);
}

}  // namespace

namespace {

// A page's pending ink: points a pen stroke has taken in, drawn onto the page layer in
// one piece when the layer is read, or before the next stroke's ink starts, so that no
// point moved is ever missing from the layer; the last drawn point is where the ink
// goes on.
TEST(StrokeTest, PendingInkReachesThePageLayerWhenReadOrBeforeTheNextStroke)
{
    stCONTENT_ITEM page;
    page.pageLayer = std::make_unique<QImage>(200, 100, QImage::Format_RGB32);
    page.pageLayer->fill(Qt::white);
    stDRAW_DATA pen = Record(DRAW_PEN, {0, 0, 0, 0});
    pen.width = 4;
    pen.lineColor = RGB(0, 0, 0);
    const auto inked = [&](int x, int y) { return (page.pageLayer->pixel(x, y) & 0xFFFFFF) == 0; };

    CDrawPoly& ink = page.StartInk(pen);
    ink.AddPoint({10, 20});
    ink.AddPoint({40, 20});
    EXPECT_FALSE(inked(25, 20)) << "drawn before the layer was read";
    ASSERT_NE(page.InkedLayer(), nullptr);
    EXPECT_TRUE(inked(25, 20));
    ASSERT_EQ(ink.GetPointCount(), 1);
    EXPECT_EQ(ink.GetPoints()[0], (POINT{40, 20}));

    ink.AddPoint({70, 20});
    page.StartInk(pen).AddPoint({10, 80});  // nothing read the layer in between
    EXPECT_TRUE(inked(55, 20));
    EXPECT_EQ(page.pendingInk->GetPointCount(), 1);
}

}  // namespace
