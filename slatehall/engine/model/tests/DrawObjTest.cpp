// The drawing object base: bounds, identity, attributes and moves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ModelTestSupport.h"
#include "platform/Sync.h"
#include "slatehall/engine/model/DrawObj.h"
#include "slatehall/engine/model/DrawPoly.h"
#include "slatehall/engine/model/DrawRect.h"
#include "slatehall/engine/model/DrawTypes.h"
#include "slatehall/engine/model/PageRange.h"

namespace {

TEST(DrawObjTest, BoundsAreNormalisedAndThinSidesWidened)
{
    struct Case {
        RECT rect;
        RECT bounds;
    };
    const Case cases[] = {
        {{50, 60, 50, 60}, {48, 58, 52, 62}},     // a click: 4 x 4 around the point
        {{120, 90, 20, 10}, {20, 10, 120, 90}},   // dragged up and left
        {{10, 40, 200, 41}, {10, 38, 200, 43}},   // a flat line: only the height widened
        {{30, 10, 33, 100}, {28, 10, 35, 100}},   // width 3 < 4
        {{30, 10, 34, 14}, {30, 10, 34, 14}},     // exactly 4 stays
    };
    for (const Case& c : cases) {
        CDrawRect obj(Record(DRAW_RECTANGLE, c.rect));
        EXPECT_EQ(obj.GetBounds(), c.bounds) << Describe(c.rect) << " -> " << Describe(obj.GetBounds());
        EXPECT_EQ(obj.GetRect(), c.rect);
    }
}

TEST(DrawObjTest, ConstructionFromRecordTakesTheSettings)
{
    stDRAW_DATA data = Record(DRAW_ELLIPSE, {1, 2, 30, 40}, kRed, 7, kBlue);
    data.outline = FALSE;
    data.filled = TRUE;
    CDrawRect obj(data);
    EXPECT_EQ(obj.GetKind(), DRAW_ELLIPSE);
    EXPECT_EQ(obj.IsPenOn(), FALSE);
    EXPECT_EQ(obj.IsBrushOn(), TRUE);
    EXPECT_EQ(obj.GetPen().lopnWidth.x, 7);
    EXPECT_EQ(obj.GetPen().lopnWidth.y, 7);
    EXPECT_EQ(obj.GetLineColor(), kRed);
    EXPECT_EQ(obj.GetFillColor(), kBlue);
    EXPECT_EQ(obj.IsVisible(), TRUE);
    EXPECT_EQ(obj.IsDrawing(), FALSE);
    EXPECT_EQ(obj.IsErased(), FALSE);
    EXPECT_EQ(obj.GetNumber(), 0);
    EXPECT_EQ(obj.GetPrevious(), nullptr);
    EXPECT_EQ(obj.GetNext(), nullptr);
    EXPECT_TRUE(obj.GetTargetOwner().empty());
}

TEST(DrawObjTest, FilledShapeTypesForceTheBrush)
{
    for (int type : {DRAW_FILLED_RECTANGLE, DRAW_FILLED_ELLIPSE, DRAW_FILLED_TRIANGLE, DRAW_FILLED_RIGHT_TRIANGLE,
                     DRAW_FILLED_PENTAGON, DRAW_FILLED_HEXAGON, DRAW_FILLED_DIAMOND}) {
        stDRAW_DATA data = Record(type, {0, 0, 10, 10});
        data.filled = FALSE;
        CDrawRect obj(data);
        EXPECT_EQ(obj.IsBrushOn(), TRUE) << type;
    }
    for (int type : {DRAW_RECTANGLE, DRAW_ELLIPSE, DRAW_LINE, DRAW_TRIANGLE, DRAW_ARROW_LINE}) {
        stDRAW_DATA data = Record(type, {0, 0, 10, 10});
        data.filled = FALSE;
        CDrawRect obj(data);
        EXPECT_EQ(obj.IsBrushOn(), FALSE) << type;
    }
}

TEST(DrawObjTest, OwnerAndNumberComeFromTheCurrentUserAndTheCounter)
{
    SetCurrentOwnerId(L"teacher01");
    const DWORD before = platform::GetTickCount();
    CDrawRect a(Record(DRAW_LINE, {0, 0, 5, 5}));
    a.AssignOwner(nullptr, -1);
    const DWORD after = platform::GetTickCount();
    EXPECT_EQ(a.GetOwner(), L"teacher01");
    EXPECT_EQ(static_cast<DWORD>(a.GetNumber()), GetObjectCounter());
    EXPECT_GE(static_cast<DWORD>(a.GetNumber()), before + 1);
    EXPECT_LE(static_cast<DWORD>(a.GetNumber()), after + 1);

    // Without a new construction the counter goes on counting.
    CDrawRect b(Record(DRAW_LINE, {0, 0, 5, 5}));
    const DWORD counter = GetObjectCounter();
    b.AssignOwner(nullptr, -1);
    EXPECT_EQ(static_cast<DWORD>(b.GetNumber()), counter + 1);

    // A received object keeps what came with it.
    CDrawRect c(Record(DRAW_LINE, {0, 0, 5, 5}));
    c.AssignOwner(L"student07", 4711);
    EXPECT_EQ(c.GetOwner(), L"student07");
    EXPECT_EQ(c.GetNumber(), 4711);
    c.AssignOwner(nullptr, 12);  // a number alone is kept too, with no owner
    EXPECT_EQ(c.GetOwner(), L"");
    EXPECT_EQ(c.GetNumber(), 12);
    SetCurrentOwnerId(L"");
}

TEST(DrawObjTest, OutlineOffZeroesWidthsAndTurningItOnRestoresOne)
{
    CDrawRect obj(Record(DRAW_RECTANGLE, {0, 0, 10, 10}, kBlack, 3));
    EXPECT_EQ(obj.SetOutlineOff(FALSE), FALSE);
    EXPECT_EQ(obj.GetPen().lopnWidth.x, 3);  // already on: widths kept

    EXPECT_EQ(obj.SetOutlineOff(TRUE), FALSE);
    EXPECT_EQ(obj.IsOutlineOff(), TRUE);
    EXPECT_EQ(obj.GetPen().lopnWidth.x, 0);
    EXPECT_EQ(obj.GetPen().lopnWidth.y, 0);

    EXPECT_EQ(obj.SetOutlineOff(FALSE), TRUE);
    EXPECT_EQ(obj.GetPen().lopnWidth.x, 1);  // 1, not the former 3
    EXPECT_EQ(obj.GetPen().lopnWidth.y, 1);

    EXPECT_EQ(obj.SetHollow(TRUE), TRUE);  // was hollow: brush off from the record
    EXPECT_EQ(obj.IsHollow(), TRUE);
    EXPECT_EQ(obj.SetHollow(FALSE), TRUE);
    EXPECT_EQ(obj.IsHollow(), FALSE);
    obj.SetLineColor(kGreen);
    obj.SetFillColor(kRed);
    EXPECT_EQ(obj.GetLineColor(), kGreen);
    EXPECT_EQ(obj.GetFillColor(), kRed);
}

TEST(DrawObjTest, SetRectKeepsBoundsUntilOffsetRecomputesThem)
{
    CDrawRect obj(Record(DRAW_RECTANGLE, {10, 10, 50, 50}));
    obj.SetRect({200, 200, 240, 240});
    EXPECT_EQ(obj.GetBounds(), (RECT{10, 10, 50, 50}));
    EXPECT_TRUE(obj.BoundsContain(20, 20));
    obj.Offset(5, -5);
    EXPECT_EQ(obj.GetRect(), (RECT{205, 195, 245, 235}));
    EXPECT_EQ(obj.GetBounds(), (RECT{205, 195, 245, 235}));
    // Right and bottom edges are outside.
    EXPECT_TRUE(obj.BoundsContain(205, 195));
    EXPECT_FALSE(obj.BoundsContain(245, 200));
    EXPECT_FALSE(obj.BoundsContain(210, 235));

    obj.MoveFirstCorner({300, 100});
    EXPECT_EQ(obj.GetRect(), (RECT{300, 100, 245, 235}));
    EXPECT_EQ(obj.GetBounds(), (RECT{245, 100, 300, 235}));
}

// Moves add up, but neither a shape's corners nor a stroke's points ever leave the page
// range, however often and however far a peer moves them.
TEST(DrawObjTest, MovesKeepObjectsInThePageRange)
{
    const struct {
        int dx;
        int dy;
    } moves[] = {{kPageOffsetLimit, kPageOffsetLimit},
                 {kPageOffsetLimit, -kPageOffsetLimit},
                 {-kPageOffsetLimit, -kPageOffsetLimit},
                 {-kPageOffsetLimit, kPageOffsetLimit}};
    const auto inRange = [](LONG v) { return v >= -kPageCoordinateLimit && v <= kPageCoordinateLimit; };
    for (const auto& move : moves) {
        SCOPED_TRACE(std::to_string(move.dx) + "," + std::to_string(move.dy));
        CDrawRect shape(Record(DRAW_RECTANGLE, {10, 10, 50, 50}));
        CDrawPoly stroke(Record(DRAW_PEN, {0, 0, 0, 0}));
        stroke.AddPoint({10, 10});
        stroke.AddPoint({-20, 30});
        for (int i = 0; i < 3; ++i) {
            shape.Offset(move.dx, move.dy);
            stroke.Offset(move.dx, move.dy);
        }
        const RECT r = shape.GetRect();
        EXPECT_TRUE(inRange(r.left) && inRange(r.top) && inRange(r.right) && inRange(r.bottom))
            << r.left << " " << r.top << " " << r.right << " " << r.bottom;
        for (const POINT p : stroke.GetPoints())
            EXPECT_TRUE(inRange(p.x) && inRange(p.y)) << p.x << " " << p.y;
        // A move back brings the object into view again.
        shape.Offset(-move.dx / 2, -move.dy / 2);
        const RECT back = shape.GetRect();
        EXPECT_TRUE(std::abs(back.left) < kPageCoordinateLimit && std::abs(back.top) < kPageCoordinateLimit);
    }
}

TEST(DrawObjTest, RectangleConstructionMakesAPlainGreyShape)
{
    CDrawObj obj(RECT{40, 30, 10, 20});
    EXPECT_EQ(obj.GetBounds(), (RECT{10, 20, 40, 30}));
    EXPECT_EQ(obj.IsPenOn(), TRUE);
    EXPECT_EQ(obj.GetPen().lopnWidth.x, 1);
    EXPECT_EQ(obj.GetLineColor(), 0u);
    EXPECT_EQ(obj.IsBrushOn(), TRUE);
    EXPECT_EQ(obj.GetFillColor(), 0xC0C0C0u);
    EXPECT_EQ(obj.IsVisible(), TRUE);
    EXPECT_EQ(obj.GetNumber(), 0);
}

}  // namespace
