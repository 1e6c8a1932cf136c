// Shapes drawn onto a page: geometry, sampled pixels and bounds per shape kind.
#include <gtest/gtest.h>
#include <vector>

#include "ModelTestSupport.h"
#include "slatehall/engine/model/DrawObjectFactory.h"
#include "slatehall/engine/model/DrawRect.h"
#include "slatehall/engine/model/DrawTypes.h"
#include "slatehall/engine/model/ShapeGeometry.h"

namespace {

struct Sample {
    int x;
    int y;
    COLORREF color;
};

struct ShapeCase {
    const char* name;
    int type;
    RECT rect;  // as stored: (left, top) where the drag ended, (right, bottom) where it began
    int width;
    std::vector<Sample> samples;
};

// Line red, fill blue, on a white 200 x 200 page.
const std::vector<ShapeCase>& ShapeCases()
{
    static const std::vector<ShapeCase> cases = {
        {"rectangle", DRAW_RECTANGLE, {20, 20, 120, 100}, 3,
         {{20, 60, kRed}, {120, 60, kRed}, {70, 20, kRed}, {70, 60, kWhite}, {10, 60, kWhite}}},
        {"filled rectangle: fill, no outline", DRAW_FILLED_RECTANGLE, {120, 100, 20, 20}, 3,
         {{70, 60, kBlue}, {21, 21, kBlue}, {20, 60, kBlue}, {17, 60, kWhite}, {125, 60, kWhite}}},
        {"ellipse", DRAW_ELLIPSE, {20, 20, 180, 100}, 3,
         {{20, 60, kRed}, {100, 20, kRed}, {100, 60, kWhite}, {24, 24, kWhite}}},
        {"filled ellipse", DRAW_FILLED_ELLIPSE, {20, 20, 180, 100}, 3,
         {{100, 60, kBlue}, {24, 24, kWhite}, {176, 96, kWhite}}},
        {"line from first to second corner", DRAW_LINE, {150, 150, 10, 10}, 3,
         {{80, 80, kRed}, {140, 140, kRed}, {80, 20, kWhite}, {20, 80, kWhite}}},
        {"triangle: apex where the drag began", DRAW_TRIANGLE, {20, 50, 180, 150}, 3,
         {{100, 50, kRed}, {100, 149, kRed}, {100, 80, kWhite}, {30, 140, kWhite}}},
        {"filled triangle shows no outline", DRAW_FILLED_TRIANGLE, {20, 50, 180, 150}, 3,
         {{100, 52, kBlue}, {100, 80, kBlue}, {30, 140, kWhite}}},
        {"right triangle: right angle at (start x, end y)", DRAW_RIGHT_TRIANGLE, {20, 50, 180, 150}, 3,
         {{180, 100, kRed}, {100, 50, kRed}, {30, 140, kWhite}, {170, 60, kWhite}}},
        {"filled right triangle", DRAW_FILLED_RIGHT_TRIANGLE, {20, 50, 180, 150}, 3,
         {{170, 60, kBlue}, {30, 140, kWhite}}},
        {"diamond", DRAW_DIAMOND, {20, 20, 180, 180}, 3,
         {{60, 60, kRed}, {100, 20, kRed}, {180, 100, kRed}, {100, 100, kWhite}, {25, 25, kWhite}}},
        {"filled diamond", DRAW_FILLED_DIAMOND, {20, 20, 180, 180}, 3,
         {{100, 100, kBlue}, {25, 25, kWhite}}},
        {"round rectangle: corners cut", DRAW_ROUND_RECTANGLE, {20, 20, 180, 180}, 1,
         {{100, 20, kRed}, {20, 100, kRed}, {20, 20, kWhite}, {100, 100, kWhite}}},
        {"axes: a horizontal and a vertical line through the middle", DRAW_AXES, {20, 20, 180, 180}, 5,
         {{60, 100, kRed}, {100, 60, kRed}, {60, 60, kWhite}, {140, 140, kWhite}}},
    };
    return cases;
}

TEST(ShapeDrawingTest, ShapesCoverTheirDesignedPixels)
{
    for (const ShapeCase& c : ShapeCases()) {
        TestCanvas canvas(200, 200);
        auto obj = CreateDrawObject(Record(c.type, c.rect, kRed, c.width, kBlue));
        ASSERT_NE(obj, nullptr) << c.name;
        DrawOnLayer(canvas, *obj);
        for (const Sample& s : c.samples)
            EXPECT_TRUE(PixelNear(canvas.pageLayer, s.x, s.y, s.color))
                << c.name << ": pixel (" << s.x << ", " << s.y << ") is " << std::hex << PixelAt(canvas.pageLayer, s.x, s.y)
                << ", expected " << s.color;
        const RECT& r = c.rect;
        EXPECT_EQ(obj->GetBounds(), (RECT{std::min(r.left, r.right), std::min(r.top, r.bottom),
                                          std::max(r.left, r.right), std::max(r.top, r.bottom)}))
            << c.name;
    }
}

TEST(ShapeDrawingTest, PentagonDraggedUpwardSitsInTheSquareBelowItsStart)
{
    // Dragged from (100, 200) to (160, 80).
    const RECT stored{160, 80, 100, 200};
    const RECT box = PolygonBox(stored);
    EXPECT_EQ(box, (RECT{100, 140, 160, 200}));
    POINT points[5];
    CalcPentagonPoints(points, box.left, box.top, 60, 60);
    const POINT expected[5] = {{147, 194}, {158, 161}, {130, 140}, {102, 161}, {113, 194}};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(points[k], expected[k]) << "vertex " << k << ": " << points[k].x << ", " << points[k].y;

    TestCanvas canvas(300, 300);
    auto obj = CreateDrawObject(Record(DRAW_PENTAGON, stored, kRed, 3));
    DrawOnLayer(canvas, *obj);
    EXPECT_TRUE(PixelNear(canvas.pageLayer, 130, 141, kRed));  // top vertex
    EXPECT_TRUE(PixelNear(canvas.pageLayer, 130, 170, kWhite));
    EXPECT_TRUE(PixelNear(canvas.pageLayer, 130, 100, kWhite));  // nothing above the box
}

TEST(ShapeDrawingTest, HexagonDraggedLeftKeepsItsBoxAtTheRightHandEnd)
{
    // Dragged from (200, 50) to (40, 100): wider than high, to the left.
    const RECT stored{40, 100, 200, 50};
    const RECT box = PolygonBox(stored);
    EXPECT_EQ(box, (RECT{150, 50, 200, 100}));
    POINT points[6];
    CalcHexagonPoints(points, box.left, box.top, 50, 50);
    EXPECT_EQ(points[0], (POINT{200, 75}));
    EXPECT_EQ(points[3], (POINT{150, 75}));
    EXPECT_EQ(points[1].y, points[2].y);  // flat bottom edge
    EXPECT_EQ(points[4].y, points[5].y);  // flat top edge

    TestCanvas canvas(220, 120);
    auto obj = CreateDrawObject(Record(DRAW_FILLED_HEXAGON, stored, kRed, 3, kBlue));
    DrawOnLayer(canvas, *obj);
    EXPECT_TRUE(PixelNear(canvas.pageLayer, 175, 75, kBlue));
    EXPECT_TRUE(PixelNear(canvas.pageLayer, 60, 75, kWhite));
}

TEST(ShapeDrawingTest, ArrowHeadSitsWhereTheDragEnded)
{
    // Dragged from (10, 10) to (150, 150): the head is at (150, 150).
    TestCanvas canvas(200, 200);
    auto arrow = CreateDrawObject(Record(DRAW_ARROW_LINE, {150, 150, 10, 10}, kRed, 5));
    DrawOnLayer(canvas, *arrow);
    // Near its base the head is wider than the line: 9 units back from the tip and
    // 4 units aside is inside the head, while the same place at the tail is not.
    EXPECT_TRUE(PixelNear(canvas.pageLayer, 146, 140, kRed, 60));
    EXPECT_TRUE(PixelNear(canvas.pageLayer, 140, 146, kRed, 60));
    EXPECT_TRUE(PixelNear(canvas.pageLayer, 19, 13, kWhite, 60));
    EXPECT_TRUE(PixelNear(canvas.pageLayer, 13, 19, kWhite, 60));
    EXPECT_TRUE(PixelNear(canvas.pageLayer, 153, 153, kWhite, 60));  // nothing past the tip
    EXPECT_TRUE(PixelNear(canvas.pageLayer, 80, 80, kRed));
    EXPECT_TRUE(PixelNear(canvas.pageLayer, 80, 100, kWhite));
}

TEST(ShapeDrawingTest, AxesHaveTheirHeadsAtTheRightAndAtTheTop)
{
    TestCanvas canvas(200, 200);
    auto axes = CreateDrawObject(Record(DRAW_AXES, {180, 180, 20, 20}, kRed, 5));
    DrawOnLayer(canvas, *axes);
    // Heads at the right end (180, 100) and the top end (100, 20) only.
    EXPECT_TRUE(PixelNear(canvas.pageLayer, 171, 104, kRed, 60));
    EXPECT_TRUE(PixelNear(canvas.pageLayer, 29, 104, kWhite, 60));
    EXPECT_TRUE(PixelNear(canvas.pageLayer, 104, 29, kRed, 60));
    EXPECT_TRUE(PixelNear(canvas.pageLayer, 104, 171, kWhite, 60));
}

TEST(ShapeDrawingTest, DashedLineLeavesGaps)
{
    TestCanvas canvas(200, 100);
    auto obj = CreateDrawObject(Record(DRAW_DASHED_LINE, {190, 50, 10, 50}, kRed, 4));
    DrawOnLayer(canvas, *obj);
    int red = 0, white = 0;
    for (int x = 12; x < 188; ++x) {
        if (PixelNear(canvas.pageLayer, x, 50, kRed))
            ++red;
        else if (PixelNear(canvas.pageLayer, x, 50, kWhite))
            ++white;
    }
    EXPECT_GT(red, 100);  // three parts line
    EXPECT_GT(white, 25);  // one part gap
}

TEST(ShapeDrawingTest, AreaEraserRestoresThePageImageInEitherDragDirection)
{
    for (RECT stored : {RECT{40, 30, 120, 90}, RECT{120, 90, 40, 30}}) {
        TestCanvas canvas(160, 120, kBlue);
        canvas.pageLayer.fill(Qt::red);  // ink all over the page
        stDRAW_DATA data = Record(DRAW_ERASER_AREA, stored, kBlack, 1, kTransparentKey);
        auto eraser = CreateDrawObject(data);
        DrawOnLayer(canvas, *eraser);
        EXPECT_EQ(PixelAt(canvas.pageLayer, 40, 30), kBlue) << Describe(stored);
        EXPECT_EQ(PixelAt(canvas.pageLayer, 119, 89), kBlue) << Describe(stored);
        EXPECT_EQ(PixelAt(canvas.pageLayer, 80, 60), kBlue) << Describe(stored);
        EXPECT_EQ(PixelAt(canvas.pageLayer, 120, 60), kRed) << Describe(stored);
        EXPECT_EQ(PixelAt(canvas.pageLayer, 39, 60), kRed) << Describe(stored);
        EXPECT_EQ(PixelAt(canvas.pageLayer, 80, 90), kRed) << Describe(stored);
    }
}

TEST(ShapeDrawingTest, AreaEraserWithoutACanvasDrawsNothing)
{
    QImage layer = BlankImage(50, 50, kRed);
    auto eraser = CreateDrawObject(Record(DRAW_ERASER_AREA, {0, 0, 50, 50}));
    QPainter dc(&layer);
    eraser->Draw(dc, nullptr);
    dc.end();
    EXPECT_EQ(PixelAt(layer, 25, 25), kRed);
}

TEST(ShapeDrawingTest, FactoryMakesTheClassOfEachType)
{
    for (int type = 0; type < kDrawTypeCount; ++type) {
        stDRAW_DATA data = Record(type, {0, 0, 10, 10});
        auto obj = CreateDrawObject(data);
        const bool makesObject = ShapeOfDrawType(type) >= 0 || (type >= 10 && type <= 13) || type == 1 ||
                                 type == 2 || type == 3 || type == 18 || type == 27 || type == 28 || type == 37 ||
                                 type == 41 || type == 44 || type == 45;
        EXPECT_EQ(obj != nullptr, makesObject) << type;
        if (obj) {
            EXPECT_EQ(obj->GetKind(), type);
        }
    }
}

TEST(ShapeDrawingTest, RedrawingFollowsTheShapesRectAndWidth)
{
    auto shape = CreateDrawObject(Record(DRAW_RECTANGLE, {20, 20, 80, 80}, kRed, 9));
    auto drawn = [&] {
        TestCanvas canvas(200, 100);
        DrawOnLayer(canvas, *shape);
        return canvas.pageLayer;
    };
    EXPECT_TRUE(PixelNear(drawn(), 20, 50, kRed));
    EXPECT_TRUE(PixelNear(drawn(), 24, 50, kRed));  // 9 wide

    shape->MoveFirstCorner({150, 20});
    QImage image = drawn();
    EXPECT_TRUE(PixelNear(image, 150, 50, kRed));
    EXPECT_TRUE(PixelNear(image, 20, 50, kWhite));

    shape->SetOutlineOff(TRUE);
    shape->SetOutlineOff(FALSE);  // width 1 now
    image = drawn();
    EXPECT_TRUE(PixelNear(image, 150, 50, kRed, 90));
    EXPECT_TRUE(PixelNear(image, 153, 50, kWhite));

    shape->Offset(-100, 0);
    image = drawn();
    EXPECT_TRUE(PixelNear(image, 50, 50, kRed, 90));
    EXPECT_TRUE(PixelNear(image, 150, 50, kWhite));
}

}  // namespace
