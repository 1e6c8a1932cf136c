// The desktop board's drawing model: the board engine's classes under the desktop
// board's policy. Types and the objects they build, selectable kinds, the settings
// record, shapes stored as dragged, Bezier pen strokes and stamps under the program folder.
#include <gtest/gtest.h>

#include <QPainter>

#include <cmath>
#include <cstdlib>
#include <set>
#include <typeinfo>
#include <vector>

#include "DeskTestSupport.h"
#include "glasspane/model/DeskDrawTypes.h"
#include "slatehall/engine/model/ColorKey.h"
#include "slatehall/engine/model/DrawHistoryRecords.h"
#include "slatehall/engine/model/DrawObjectFactory.h"
#include "slatehall/engine/model/DrawPictures.h"
#include "slatehall/engine/model/DrawPoly.h"
#include "slatehall/engine/model/DrawRect.h"
#include "slatehall/engine/model/DrawText.h"
#include "testing/TestFolder.h"

namespace {

using namespace glasspane;

// A 200 x 200 surface of the masking colour, drawn on as a working buffer.
QImage MaskingSurface()
{
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(ToQColor(kMaskingColor));
    return image;
}

void DrawOn(QImage& surface, CDrawObj& obj)
{
    QPainter dc(&surface);
    obj.Draw(dc, nullptr);
}

TEST(DeskDrawTypes, EachTypeBuildsItsObject)
{
    struct Expect {
        int type;
        const std::type_info* cls;
        int shapeOrStroke;  // the rect's shape, the stroke kind, or -1
        bool filled;
    };
    const std::vector<Expect> objects = {
        {DRAW_MARK, &typeid(CDrawMark), -1, false},
        {DRAW_LINE, &typeid(CDrawRect), SHAPE_LINE, false},
        {DRAW_RECTANGLE, &typeid(CDrawRect), SHAPE_RECTANGLE, false},
        {DRAW_FILLED_RECTANGLE, &typeid(CDrawRect), SHAPE_FILLED_RECTANGLE, true},
        {DRAW_ELLIPSE, &typeid(CDrawRect), SHAPE_ELLIPSE, false},
        {DRAW_FILLED_ELLIPSE, &typeid(CDrawRect), SHAPE_FILLED_ELLIPSE, true},
        {DRAW_PEN, &typeid(CDrawPoly), STROKE_PEN, false},
        {DRAW_HIGHLIGHTER, &typeid(CDrawPoly), STROKE_HIGHLIGHTER, false},
        {DRAW_ERASER_PEN, &typeid(CDrawPoly), STROKE_ERASER, false},
        {DRAW_ERASER_AREA, &typeid(CDrawRect), SHAPE_ERASER_AREA, false},
        {DRAW_TEXT, &typeid(CDrawText), -1, false},
        {DRAW_ERASER_OBJECT, &typeid(CDrawEraserObj), -1, false},
        {DRAW_MOVE_OBJECT, &typeid(CDrawMoveObj), -1, false},
        {DRAW_TRIANGLE, &typeid(CDrawRect), SHAPE_TRIANGLE, false},
        {DRAW_FILLED_TRIANGLE, &typeid(CDrawRect), SHAPE_FILLED_TRIANGLE, true},
        {DRAW_RIGHT_TRIANGLE, &typeid(CDrawRect), SHAPE_RIGHT_TRIANGLE, false},
        {DRAW_FILLED_RIGHT_TRIANGLE, &typeid(CDrawRect), SHAPE_FILLED_RIGHT_TRIANGLE, true},
        {DRAW_PENTAGON, &typeid(CDrawRect), SHAPE_PENTAGON, false},
        {DRAW_FILLED_PENTAGON, &typeid(CDrawRect), SHAPE_FILLED_PENTAGON, true},
        {DRAW_HEXAGON, &typeid(CDrawRect), SHAPE_HEXAGON, false},
        {DRAW_FILLED_HEXAGON, &typeid(CDrawRect), SHAPE_FILLED_HEXAGON, true},
        {DRAW_DIAMOND, &typeid(CDrawRect), SHAPE_DIAMOND, false},
        {DRAW_FILLED_DIAMOND, &typeid(CDrawRect), SHAPE_FILLED_DIAMOND, true},
        {DRAW_ARROW_LINE, &typeid(CDrawRect), SHAPE_ARROW_LINE, false},
        {DRAW_AXES, &typeid(CDrawRect), SHAPE_AXES, false},
        {glasspane::DRAW_DASHED_LINE, &typeid(CDrawRect), SHAPE_DASHED_LINE, false},
    };
    std::set<int> building;
    for (const Expect& e : objects) {
        building.insert(e.type);
        auto obj = CreateDrawObject(DeskRecord(e.type, {10, 10, 60, 40}));
        ASSERT_NE(obj, nullptr) << e.type;
        const CDrawObj& made = *obj;
        EXPECT_EQ(typeid(made), *e.cls) << e.type;
        EXPECT_EQ(obj->GetKind(), e.type);
        EXPECT_EQ(&obj->Policy(), &DesktopDrawPolicy());
        if (auto* rect = dynamic_cast<CDrawRect*>(obj.get())) {
            EXPECT_EQ(rect->GetShape(), e.shapeOrStroke) << e.type;
        }
        if (auto* stroke = dynamic_cast<CDrawPoly*>(obj.get())) {
            EXPECT_EQ(stroke->GetStroke(), e.shapeOrStroke) << e.type;
        }
        EXPECT_EQ(obj->IsHollow(), e.filled ? FALSE : TRUE) << e.type;
    }
    // Selection, captures (the popup runs), clear page, pointer, and the whiteboard's
    // round rectangle, polygon, old dashed line, check stamp and group move build nothing.
    for (int type = 0; type <= 45; ++type) {
        if (!building.contains(type)) {
            EXPECT_EQ(CreateDrawObject(DeskRecord(type, {10, 10, 60, 40})), nullptr) << type;
        }
    }
    // Type 44 on the whiteboard is its check stamp, 43 its dashed line.
    stDRAW_DATA board;
    board.type = 44;
    auto check = CreateDrawObject(board);
    ASSERT_NE(check, nullptr);
    const CDrawObj& made = *check;
    EXPECT_EQ(typeid(made), typeid(CDrawCheck));
    board.type = 43;
    EXPECT_EQ(static_cast<CDrawRect&>(*CreateDrawObject(board)).GetShape(), SHAPE_DASHED_LINE);
}

TEST(DeskDrawTypes, SelectableKindsAreTheVisibleMarks)
{
    const std::set<int> selectable = {3, 4, 5, 7, 8, 9, 11, 12, 18, 29, 30, 31, 32, 33, 34, 35, 36, 38, 39, 40, 42, 44};
    for (int kind = -1; kind <= 46; ++kind)
        EXPECT_EQ(IsSelectableKind(kind), selectable.contains(kind)) << kind;
}

TEST(DeskDrawData, SettingsRecordStartsFromTheDefaults)
{
    DeleteDrawData();
    stDRAW_DATA* data = GetDrawData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data, GetDrawData()) << "one record per module";
    EXPECT_EQ(data->type, 0);
    EXPECT_EQ(data->prevType, 0);
    EXPECT_EQ(data->outline, TRUE);
    EXPECT_EQ(data->filled, FALSE);
    EXPECT_EQ(data->lineColor, 0u);
    EXPECT_EQ(data->width, 5);
    EXPECT_EQ(data->zoom, 100);
    EXPECT_EQ(data->tool, nullptr);
    EXPECT_EQ(data->packet, nullptr) << "the desktop board has no packets";
    EXPECT_EQ(data->policy, &DesktopDrawPolicy());
    data->width = 9;
    DeleteDrawData();
    EXPECT_EQ(GetDrawData()->width, 5) << "a deleted record is made again from the defaults";
    DeleteDrawData();
}

// Stand-in tools: the record only keeps and compares their addresses.
int g_toolSlots[2];
std::vector<::CToolObj*> g_deactivated;
::CToolObj* ShapeTool() { return reinterpret_cast<::CToolObj*>(&g_toolSlots[0]); }
::CToolObj* PenTool() { return reinterpret_cast<::CToolObj*>(&g_toolSlots[1]); }

TEST(DeskDrawData, SetDrawTypeSwitchesToolsThroughTheDesktopRegistry)
{
    SetDeskToolRegistry({
        [](int type) -> ::CToolObj* {
            if (type == DRAW_PEN)
                return PenTool();
            return type == DRAW_LINE || type == DRAW_RECTANGLE ? ShapeTool() : nullptr;
        },
        nullptr,
        [](::CToolObj* tool) { g_deactivated.push_back(tool); },
    });
    g_deactivated.clear();
    stDRAW_DATA data(DesktopDrawPolicy());
    data.filled = TRUE;

    SetDrawType(&data, DRAW_PEN);
    EXPECT_EQ(data.type, DRAW_PEN);
    EXPECT_EQ(data.prevType, 0);
    EXPECT_EQ(data.filled, FALSE);
    EXPECT_EQ(data.tool, PenTool());
    EXPECT_TRUE(g_deactivated.empty()) << "no tool before";

    SetDrawType(&data, DRAW_LINE);
    EXPECT_EQ(data.prevType, DRAW_PEN);
    EXPECT_EQ(data.tool, ShapeTool());
    EXPECT_EQ(g_deactivated, std::vector<::CToolObj*>{PenTool()}) << "the pen is left";

    data.filled = TRUE;
    SetDrawType(&data, DRAW_LINE);
    EXPECT_EQ(data.filled, TRUE) << "the same type changes nothing";
    SetDrawType(&data, DRAW_RECTANGLE);
    EXPECT_EQ(g_deactivated.size(), 1u) << "the same tool for another type is not left";
    EXPECT_EQ(data.filled, FALSE);

    SetDrawType(&data, DRAW_POINTER);
    EXPECT_EQ(data.tool, nullptr);
    EXPECT_EQ(g_deactivated.back(), ShapeTool());
    SetDeskToolRegistry({});
}

TEST(DeskShapes, LinesAndTrianglesAreDrawnAsDragged)
{
    // Press at (160, 160), release at (40, 40): dragged up and to the left.
    auto arrow = CreateDrawObject(DeskRecord(DRAW_ARROW_LINE, {160, 160, 40, 40}, kRed, 6));
    QImage surface = MaskingSurface();
    DrawOn(surface, *arrow);
    // Ten units from each end, five units off the line: inside the head, outside the flat start.
    const double u = 10 / std::sqrt(2.0), off = 5 / std::sqrt(2.0);
    const auto at = [&](double x, double y) { return QPoint(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))); };
    const QPoint nearRelease = at(40 + u + off, 40 + u - off);
    const QPoint nearPress = at(160 - u + off, 160 - u - off);
    EXPECT_TRUE(PixelNear(surface, nearRelease.x(), nearRelease.y(), kRed)) << "the head is at the release point";
    EXPECT_TRUE(IsMasking(surface, nearPress.x(), nearPress.y())) << "no head at the press point";
    EXPECT_TRUE(PixelNear(surface, 100, 100, kRed)) << "the line between";

    // A filled triangle dragged upwards, from (20, 150) to (180, 50), points down.
    auto triangle = CreateDrawObject(DeskRecord(DRAW_FILLED_TRIANGLE, {20, 150, 180, 50}, kRed, 3, kBlue));
    surface = MaskingSurface();
    DrawOn(surface, *triangle);
    EXPECT_TRUE(PixelNear(surface, 100, 146, kBlue)) << "the apex at the press height";
    EXPECT_TRUE(PixelNear(surface, 30, 53, kBlue)) << "the base at the release height";
    EXPECT_TRUE(IsMasking(surface, 30, 146));
    EXPECT_TRUE(IsMasking(surface, 170, 146));
    EXPECT_EQ(triangle->GetBounds(), (RECT{20, 50, 180, 150}));

    // A right triangle has its right angle at (press x, release y).
    auto right = CreateDrawObject(DeskRecord(DRAW_FILLED_RIGHT_TRIANGLE, {20, 20, 180, 180}, kRed, 3, kBlue));
    surface = MaskingSurface();
    DrawOn(surface, *right);
    EXPECT_TRUE(PixelNear(surface, 25, 175, kBlue));
    EXPECT_TRUE(IsMasking(surface, 175, 25));
}

// Two points of a pen stroke drawn onto the masking colour: covered and not covered.
struct StrokeCase {
    std::vector<POINT> points;
    POINT covered;
    POINT uncovered;
};

TEST(DeskStrokes, PenStrokesArePolylinesUpToThreePointsAndBezierChainsFromFour)
{
    const std::vector<StrokeCase> cases = {
        {{{20, 100}, {180, 100}}, {100, 100}, {100, 60}},
        {{{20, 100}, {100, 20}, {180, 100}}, {100, 22}, {100, 60}},
        // One Bezier segment: it passes through (100, 40), not through its control points.
        {{{20, 100}, {60, 20}, {140, 20}, {180, 100}}, {100, 40}, {60, 22}},
        {{{20, 100}, {60, 20}, {140, 20}, {180, 100}, {180, 140}, {20, 140}, {20, 180}}, {100, 40}, {180, 140}},
        {{{20, 100}, {60, 20}, {140, 20}, {180, 100}, {180, 140}, {20, 140}, {20, 180}, {60, 190}, {140, 190}, {180, 180}},
         {100, 40}, {140, 190}},
    };
    for (const StrokeCase& c : cases) {
        CDrawPoly stroke(DeskRecord(DRAW_PEN, {c.points[0].x, c.points[0].y, c.points[0].x, c.points[0].y}, kRed, 4));
        for (const POINT& p : c.points)
            stroke.AddPoint(p);
        QImage surface = MaskingSurface();
        DrawOn(surface, stroke);
        EXPECT_TRUE(PixelNear(surface, c.covered.x, c.covered.y, kRed)) << c.points.size() << " points";
        EXPECT_TRUE(IsMasking(surface, c.uncovered.x, c.uncovered.y)) << c.points.size() << " points";
    }
    // The whiteboard smooths the same four points with a spline through every point.
    stDRAW_DATA board;
    board.type = DRAW_PEN;
    board.lineColor = kRed;
    board.width = 4;
    CDrawPoly spline(board);
    for (POINT p : {POINT{20, 100}, POINT{60, 20}, POINT{140, 20}, POINT{180, 100}})
        spline.AddPoint(p);
    QImage surface = MaskingSurface();
    DrawOn(surface, spline);
    EXPECT_TRUE(PixelNear(surface, 60, 21, kRed));
}

TEST(DeskStamps, StampsNameTheirPictureUnderTheProgramFolder)
{
    TestFolder folder;
    std::filesystem::create_directories(folder / "skins" / "icon");
    QImage picture(12, 10, QImage::Format_RGB32);
    picture.fill(ToQColor(kTransparentKey));
    for (int x = 2; x < 10; ++x)
        picture.setPixel(x, 5, ToQColor(kBlue).rgb());
    ASSERT_TRUE(picture.save(QString::fromStdString((folder / "skins" / "icon" / "Marking.bmp").string()), "BMP"));
    setenv("VARSK_PROGRAM_DIR", folder.Path().c_str(), 1);

    stDRAW_DATA record = DeskRecord(DRAW_MARK, {50, 60, 50, 60});
    record.imagePath = L"Skins\\icon\\Marking.bmp";
    auto stamp = CreateDrawObject(record);
    EXPECT_EQ(static_cast<CDrawMark&>(*stamp).GetImagePath(), L"Skins\\icon\\Marking.bmp") << "the name is kept";
    EXPECT_EQ(stamp->GetRect(), (RECT{50, 60, 62, 70})) << "sized by its picture";
    QImage surface = MaskingSurface();
    DrawOn(surface, *stamp);
    EXPECT_TRUE(PixelNear(surface, 55, 65, kBlue, 0));
    EXPECT_TRUE(IsMasking(surface, 55, 62)) << "the picture's magenta is left out";

    // A name that leads out of the program folder loads nothing: a zero-size stamp.
    record.imagePath = L"..\\Marking.bmp";
    EXPECT_EQ(CreateDrawObject(record)->GetRect(), (RECT{50, 60, 50, 60}));
    unsetenv("VARSK_PROGRAM_DIR");
}

}  // namespace
