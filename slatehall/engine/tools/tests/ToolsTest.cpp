#include <QDir>
#include <QFile>
#include <QPainter>
#include <QThread>

#include <algorithm>
#include <random>
#include <span>

#include "slatehall/engine/canvas/CanvasOutput.h"
#include "slatehall/engine/model/DrawHistoryRecords.h"
#include "slatehall/engine/model/DrawPoly.h"
#include "slatehall/engine/model/DrawRect.h"
#include "slatehall/engine/tools/ObjectTools.h"
#include "platform/ui/Window.h"
#include "slatehall/engine/canvas/WndPointer.h"
#include "tests/ToolsFixture.h"

namespace {

constexpr POINT kEndMarker{boardpkt::kStrokeEndMark, boardpkt::kStrokeEndMark};

std::vector<POINT> StrokePoints(const SentPacket& p)
{
    const auto body = boardpkt::DecodeStroke(p.body);
    EXPECT_TRUE(body.has_value());
    return body ? body->points : std::vector<POINT>{};
}

bool Same(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }

CDrawPoly* LastStroke(CObjectDrawing& drawing)
{
    for (std::size_t i = drawing.GetCount(); i-- > 0;)
        if (auto* poly = dynamic_cast<CDrawPoly*>(drawing.GetAt(i)))
            return poly;
    return nullptr;
}

}  // namespace

using ToolRegistryTest = ToolsFixture;

TEST_F(ToolRegistryTest, ThirtySixToolsInRegistrationOrder)
{
    const std::vector<int> order{4, 43, 5, 7, 6, 8, 9, 29, 30, 31, 32, 33, 34, 35, 36, 38, 39, 40,
                                 42, 10, 11, 12, 13, 14, 15, 18, 1, 2, 37, 3, 24, 27, 28, 41, 44, 45};
    std::vector<int> ids;
    for (const CToolObj* tool : ToolRegistry())
        ids.push_back(tool->GetId());
    EXPECT_EQ(ids, order);
    for (int type : {0, 16, 17, 19, 20, 21, 22, 23, 25, 26})
        EXPECT_EQ(FindTool(type), nullptr) << type;
    for (int type : order)
        ASSERT_NE(FindTool(type), nullptr);
    EXPECT_NE(dynamic_cast<CToolPoly*>(FindTool(DRAW_PEN)), nullptr);
    EXPECT_NE(dynamic_cast<CToolMoveObjGroup*>(FindTool(DRAW_MOVE_GROUP)), nullptr);

    // The settings record follows its type; a type without a tool ignores the mouse.
    Use(DRAW_RECTANGLE);
    EXPECT_EQ(canvas->GetDrawData()->tool, FindTool(DRAW_RECTANGLE));
    Use(DRAW_SCROLL);
    EXPECT_EQ(canvas->GetDrawData()->tool, nullptr);
    const std::size_t before = Drawing().GetCount();
    Drag({100, 100}, {200, 200});
    EXPECT_EQ(Drawing().GetCount(), before);
    EXPECT_TRUE(sent.empty());
}

using StrokeToolTest = ToolsFixture;

TEST_F(StrokeToolTest, PenClickMakesAThreePointStrokeAndOnePacket)
{
    Use(DRAW_PEN);
    canvas->GetDrawData()->lineColor = RGB(0, 0, 255);
    canvas->GetDrawData()->width = 6;
    const POINT p{300, 200};
    Press(p);
    Release(p);

    CDrawPoly* stroke = LastStroke(Drawing());
    ASSERT_NE(stroke, nullptr);
    ASSERT_EQ(stroke->GetPointCount(), 3);
    EXPECT_TRUE(Same(stroke->GetPoints()[0], p));
    EXPECT_TRUE(Same(stroke->GetPoints()[1], POINT{p.x + 1, p.y}));
    EXPECT_TRUE(Same(stroke->GetPoints()[2], p));
    EXPECT_FALSE(stroke->IsDrawing());
    EXPECT_EQ(stroke->GetOwner(), L"teacher");

    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, DRAW_PEN);
    EXPECT_EQ(sent[0].body.size(), 184u);  // 172 + 3 points
    const auto body = boardpkt::DecodeStroke(sent[0].body);
    ASSERT_TRUE(body.has_value());
    EXPECT_EQ(body->owner, L"teacher");
    EXPECT_EQ(body->number, stroke->GetNumber());
    EXPECT_EQ(body->lineColor, RGB(0, 0, 255));
    EXPECT_EQ(body->width, 6);
    ASSERT_EQ(body->points.size(), 3u);
    EXPECT_TRUE(Same(body->points[0], p));
    EXPECT_TRUE(Same(body->points[1], POINT{p.x + 1, p.y}));
    EXPECT_TRUE(Same(body->points[2], kEndMarker));
    // The ink is on the page layer.
    EXPECT_EQ(canvas->Page().PageLayer()->pixel(p.x, p.y) & 0xFFFFFF, 0x0000FFu);
}

TEST_F(StrokeToolTest, ChunksCarryTenPointsJoinedByTheirLastPointAndEndWithTheMarker)
{
    struct Case {
        int project;
        int chunk;
    };
    for (const Case c : {Case{kProjectClassroom, 10}, Case{kProjectSubViews, 19}}) {
        SCOPED_TRACE(c.project);
        GetBoardSettings().project = c.project;
        sent.clear();
        Use(DRAW_HIGHLIGHTER);
        const POINT start{100, 300};
        Press(start);
        std::vector<POINT> moves;
        for (int i = 1; i <= 2 * c.chunk; ++i) {
            moves.push_back({start.x + 5 * i, start.y + (i % 3)});
            Move(moves.back());
        }
        Release(moves.back());

        const auto packets = Sent(DRAW_HIGHLIGHTER);
        ASSERT_EQ(packets.size(), 3u);
        const auto first = StrokePoints(packets[0]);
        const auto second = StrokePoints(packets[1]);
        const auto last = StrokePoints(packets[2]);
        // The two starting points and chunk - 2 moves.
        ASSERT_EQ(static_cast<int>(first.size()), c.chunk);
        EXPECT_TRUE(Same(first[0], start));
        EXPECT_TRUE(Same(first[1], POINT{start.x + 1, start.y}));
        EXPECT_TRUE(Same(first.back(), moves[c.chunk - 3]));
        // The previous chunk's last point, then chunk - 1 new ones.
        ASSERT_EQ(static_cast<int>(second.size()), c.chunk);
        EXPECT_TRUE(Same(second[0], first.back()));
        EXPECT_TRUE(Same(second[1], moves[c.chunk - 2]));
        EXPECT_EQ(packets[1].body.size(), 172u + 4u * c.chunk);
        // The rest and the end marker; the button-up point is not sent again.
        EXPECT_TRUE(Same(last[0], second.back()));
        EXPECT_TRUE(Same(last.back(), kEndMarker));
        EXPECT_TRUE(Same(last[last.size() - 2], moves.back()));
        // The joint, the three moves left and the marker.
        EXPECT_EQ(last.size(), 5u);
    }
}

TEST_F(StrokeToolTest, StrokesArePaddedToThreeNPlusOnePoints)
{
    Use(DRAW_PEN);
    struct Case {
        int moves;
        int points;  // 2 starting points + moves + the button-up point, padded
    };
    for (const Case c : {Case{4, 7}, Case{5, 10}, Case{6, 10}, Case{7, 10}, Case{0, 3}}) {
        SCOPED_TRACE(c.moves);
        const POINT start{200, 500};
        Press(start);
        POINT last = start;
        for (int i = 1; i <= c.moves; ++i) {
            last = {start.x + 7 * i, start.y - 3 * i};
            Move(last);
        }
        const POINT up{last.x + 20, last.y};
        Release(up);
        CDrawPoly* stroke = LastStroke(Drawing());
        ASSERT_NE(stroke, nullptr);
        EXPECT_EQ(stroke->GetPointCount(), c.points);
        if (c.points > 3 + c.moves) {
            EXPECT_TRUE(Same(stroke->GetPoints().back(), up));  // padded with the button-up point
        }
    }
}

TEST_F(StrokeToolTest, ShapeDragAddsTheShapeAndItsRectanglePacket)
{
    Use(DRAW_ELLIPSE);
    canvas->GetDrawData()->lineColor = RGB(10, 20, 30);
    canvas->GetDrawData()->width = 3;
    Drag({400, 300}, {250, 150});
    ASSERT_EQ(Drawing().GetCount(), 1u);
    auto* shape = dynamic_cast<CDrawRect*>(Drawing().GetAt(0));
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->GetKind(), DRAW_ELLIPSE);
    // The first corner follows the pointer; the second stays where the drag began.
    EXPECT_EQ(shape->GetRect(), (RECT{250, 150, 400, 300}));
    const auto packets = Sent(DRAW_ELLIPSE);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].body.size(), boardpkt::kRectBodySize);
    const auto body = boardpkt::DecodeRect(packets[0].body);
    ASSERT_TRUE(body.has_value());
    EXPECT_EQ(body->rect, (RECT{250, 150, 400, 300}));
    EXPECT_EQ(body->lineColor, RGB(10, 20, 30));
    EXPECT_EQ(body->width, 3);
    EXPECT_EQ(body->number, shape->GetNumber());
    EXPECT_EQ(body->owner, L"teacher");
}

TEST_F(StrokeToolTest, EraserPenRestoresThePageImageAndSendsItsStroke)
{
    Use(DRAW_FILLED_RECTANGLE);
    Shape({100, 100, 400, 300}, 1);
    const QImage* layer = canvas->Page().PageLayer();
    ASSERT_EQ(layer->pixel(250, 200) & 0xFFFFFF, 0xC80000u);
    Use(DRAW_ERASER_PEN);
    Drag({120, 200}, {380, 200}, 20);
    EXPECT_EQ(layer->pixel(250, 200) & 0xFFFFFF, canvas->Page().GetPageImage()->pixel(250, 200) & 0xFFFFFF);
    EXPECT_EQ(layer->pixel(250, 260) & 0xFFFFFF, 0xC80000u);  // outside the 20-unit path
    const auto packets = Sent(DRAW_ERASER_PEN);
    ASSERT_FALSE(packets.empty());
    EXPECT_TRUE(Same(StrokePoints(packets.back()).back(), kEndMarker));
}

TEST_F(StrokeToolTest, AreaEraserRestoresTheSameAreaDraggedEitherWay)
{
    for (const bool leftward : {false, true}) {
        SCOPED_TRACE(leftward);
        Use(DRAW_FILLED_RECTANGLE);
        Shape({100, 100, 500, 400}, leftward ? 2 : 1);
        Use(DRAW_ERASER_AREA);
        sent.clear();
        if (leftward)
            Drag({300, 300}, {200, 200});
        else
            Drag({200, 200}, {300, 300});
        const QImage* layer = canvas->Page().PageLayer();
        EXPECT_NE(layer->pixel(250, 250) & 0xFFFFFF, 0xC80000u);
        EXPECT_EQ(layer->pixel(190, 250) & 0xFFFFFF, 0xC80000u);
        EXPECT_EQ(layer->pixel(310, 250) & 0xFFFFFF, 0xC80000u);
        ASSERT_EQ(Sent(DRAW_ERASER_AREA).size(), 1u);
    }
}

TEST_F(StrokeToolTest, ReceivedChunksOfOneOwnerMergeUntilTheEndMarker)
{
    Use(DRAW_PEN);
    const boardpkt::StrokeBody first{0, L"student", 7, 5, {{10, 10}, {20, 10}, {30, 10}, {40, 10}}};
    Receive(DRAW_PEN, boardpkt::EncodeStroke(first));
    ASSERT_EQ(Drawing().GetCount(), 1u);
    // Appended to the open stroke whatever its number.
    Receive(DRAW_PEN, boardpkt::EncodeStroke({0, L"student", 99, 5, {{40, 10}, {50, 20}, kEndMarker}}));
    ASSERT_EQ(Drawing().GetCount(), 1u);
    auto* stroke = dynamic_cast<CDrawPoly*>(Drawing().GetAt(0));
    ASSERT_NE(stroke, nullptr);
    EXPECT_EQ(stroke->GetNumber(), 7);
    EXPECT_EQ(stroke->GetPointCount() % 3, 1);
    // The marker closed it: the next chunk starts a new object.
    Receive(DRAW_PEN, boardpkt::EncodeStroke(first));
    EXPECT_EQ(Drawing().GetCount(), 2u);
}

namespace {

// Strokes of several widths and colours, one cut at the page's edge.
std::vector<boardpkt::StrokeBody> SomeStrokes()
{
    return {
        {RGB(0, 0, 0), L"student", 1, 4, {{60, 60}, {70, 64}, {80, 70}, {95, 90}, {120, 95}, kEndMarker}},
        {RGB(200, 30, 40), L"student", 2, 1, {{30, 200}, {31, 200}, kEndMarker}},
        {RGB(20, 90, 220), L"student", 3, 12, {{300, 40}, {250, 120}, {310, 180}, {260, 260}, kEndMarker}},
        {RGB(0, 120, 0), L"peer", 4, 7, {{2, 3}, {-20, 40}, {15, 90}, kEndMarker}},
        {RGB(0, 0, 0), L"peer", 5, 4, {{100, 100}, {400, 300}, kEndMarker}},
    };
}

}  // namespace

// A received stroke is drawn onto the page once, as it arrives; the page's object for
// it draws it again whenever the page is rebuilt. Both leave the same pixels, whatever
// the stroke's width, colour or place (one at the page's edge is cut there alike).
TEST_F(StrokeToolTest, ReceivedStrokesLeaveThePixelsTheirObjectsReplayTo)
{
    Use(DRAW_PEN);
    const QImage page = canvas->Page().PageLayer()->copy();
    const std::vector<boardpkt::StrokeBody> strokes = SomeStrokes();
    for (const boardpkt::StrokeBody& stroke : strokes)
        Receive(DRAW_PEN, boardpkt::EncodeStroke(stroke));
    ASSERT_EQ(Drawing().GetCount(), strokes.size());
    QImage replayed = page.copy();
    {
        QPainter dc(&replayed);
        Drawing().DrawObjects(dc, &canvas->Page());
    }
    const QImage received = canvas->Page().PageLayer()->copy();
    ASSERT_EQ(received.size(), replayed.size());
    ASSERT_NE(received, page);
    EXPECT_EQ(received, replayed);
}

namespace {

// A pen stroke's page object as the page draws it again: whole, onto `page`.
void DrawWhole(QImage& page, const stDRAW_DATA& settings, std::span<const POINT> points)
{
    CDrawPoly stroke(settings);
    for (const POINT& p : points)
        stroke.AddPoint(p);
    stroke.DrawOnce(page, nullptr);
}

}  // namespace

// The pen puts a stroke's ink on the page as its page object draws it again when the
// page is rebuilt: a stroke whose moves come before the window paints leaves the same
// pixels, whatever its width, colour or length (a click, past a chunk, padded). The
// strokes follow one another with nothing reading the page between them.
TEST_F(StrokeToolTest, PenStrokesLeaveThePixelsTheirObjectsReplayTo)
{
    Use(DRAW_PEN);
    const QImage page = canvas->Page().PageLayer()->copy();
    std::vector<boardpkt::StrokeBody> strokes = SomeStrokes();
    strokes.push_back({RGB(90, 0, 90), L"teacher", 6, 3, {}});
    for (int i = 0; i < 25; ++i)
        strokes.back().points.push_back({420 + 9 * i, 300 + (i * i) % 37});
    strokes.push_back({RGB(0, 0, 0), L"teacher", 7, 5, {{500, 80}}});
    for (const boardpkt::StrokeBody& stroke : strokes) {
        std::vector<POINT> points;
        for (const POINT& p : stroke.points)
            if (!Same(p, kEndMarker) && canvas->Page().PageRect().contains(p.x, p.y))
                points.push_back(p);
        canvas->GetDrawData()->lineColor = stroke.lineColor;
        canvas->GetDrawData()->width = stroke.width;
        Press(points.front());
        for (std::size_t i = 1; i < points.size(); ++i)
            Move(points[i]);
        ReleaseAt(*canvas, points.back());
    }
    ASSERT_EQ(Drawing().GetCount(), strokes.size());
    QImage replayed = page.copy();
    {
        QPainter dc(&replayed);
        Drawing().DrawObjects(dc, &canvas->Page());
    }
    const QImage drawn = canvas->Page().PageLayer()->copy();
    ASSERT_NE(drawn, page);
    EXPECT_EQ(drawn, replayed);
}

// Mid-stroke, whatever reads the page sees every point moved so far, and whatever is
// drawn onto it then lies over that ink: the window's paint, a save of the page, and a
// peer's shape received during the drag.
TEST_F(StrokeToolTest, ReadersDuringAPenStrokeSeeEveryPointMovedSoFar)
{
    Use(DRAW_PEN);
    canvas->GetDrawData()->lineColor = RGB(0, 0, 255);
    canvas->GetDrawData()->width = 6;
    const auto inked = [](QRgb c) { return qBlue(c) > 200 && qRed(c) < 60 && qGreen(c) < 60; };
    Press({100, 100});
    for (int x = 110; x <= 200; x += 10)
        Move({x, 100});
    const QImage shown = canvas->RenderClient();
    const QPoint client = Client({200, 100});
    EXPECT_TRUE(inked(shown.pixel(client.x(), client.y()))) << std::hex << shown.pixel(client.x(), client.y());

    for (int x = 210; x <= 300; x += 10)
        Move({x, 100});
    const QString file = QDir(QString::fromStdString(::testing::TempDir())).filePath("pen-mid-stroke.jpg");
    ASSERT_EQ(SavePageEx(*canvas, file.toStdWString().c_str()), 1);
    const QImage saved(file);
    QFile::remove(file);
    ASSERT_FALSE(saved.isNull());
    for (const int x : {110, 200, 300})
        EXPECT_TRUE(inked(saved.pixel(x, 100))) << x << " " << std::hex << saved.pixel(x, 100);

    for (int x = 310; x <= 400; x += 10)
        Move({x, 100});
    const COLORREF red = RGB(200, 0, 0);
    Receive(DRAW_FILLED_RECTANGLE, boardpkt::EncodeRect({{340, 80, 420, 120}, red, red, 1, L"peer", 1}));
    Move({410, 100});
    Release({410, 100});
    const QImage* layer = canvas->Page().PageLayer();
    EXPECT_EQ(layer->pixel(360, 100) & 0xFFFFFF, 0xC80000u);  // under the shape
    EXPECT_EQ(layer->pixel(350, 100) & 0xFFFFFF, 0xC80000u);
    EXPECT_TRUE(inked(layer->pixel(320, 100)));
}

// The page changes under the pen (a page added and shown by the teacher): the stroke
// ends on the page it was drawn on, every point moved there is kept on that page, even
// when the pen comes back to draw on it before anything showed it again, and the drag
// goes on as a stroke of the new page.
TEST_F(StrokeToolTest, APenStrokeThePageChangesUnderKeepsItsInkOnItsPage)
{
    Use(DRAW_PEN);
    canvas->GetDrawData()->lineColor = RGB(0, 0, 255);
    canvas->GetDrawData()->width = 6;
    auto* list = dynamic_cast<CDlgContentsList*>(canvas->GetContentsList());
    ASSERT_NE(list, nullptr);
    stCONTENT_ITEM* first = canvas->Page().Item();
    Press({100, 200});
    for (int x = 120; x <= 300; x += 20)
        Move({x, 200});
    canvas->AddContentPage(L"Page 002", L"Whiteboard_Page 002", L"Whiteboard", TRUE, FALSE);
    ASSERT_NE(canvas->Page().Item(), first);
    Move({320, 400});
    Move({340, 400});
    Release({360, 400});
    ASSERT_TRUE(Same(LastStroke(Drawing())->GetPoints().front(), POINT{320, 400}));
    for (int row = 0; row < list->GetItemCount(); ++row)
        if (list->GetItem(row) == first)
            list->SelectItem(row, FALSE);
    ASSERT_EQ(canvas->Page().Item(), first);
    Press({500, 500});
    Release({500, 500});
    const QImage* layer = canvas->Page().PageLayer();
    for (const int x : {100, 200, 300})
        EXPECT_EQ(layer->pixel(x, 200) & 0xFFFFFF, 0x0000FFu) << x;
}

// The page rebuilt during a stroke (an undo, a layer made again) draws the stroke under
// way whole, with every point it has: the ink that was waiting is not drawn again over
// it, and the stroke goes on from its last point.
TEST_F(StrokeToolTest, APageRebuiltDuringAPenStrokeDrawsItsInkOnce)
{
    Use(DRAW_PEN);
    canvas->GetDrawData()->lineColor = RGB(30, 30, 30);
    canvas->GetDrawData()->width = 5;
    const stDRAW_DATA settings = *canvas->GetDrawData();
    QImage expected = canvas->Page().PageLayer()->copy();
    std::vector<POINT> points{{100, 300}, {101, 300}};
    Press(points[0]);
    for (int i = 1; i <= 4; ++i) {
        points.push_back({100 + 13 * i, 300 + 7 * (i % 2)});
        Move(points.back());
    }
    canvas->RebuildPageLayer(nullptr);
    DrawWhole(expected, settings, points);
    for (int i = 5; i <= 8; ++i) {
        points.push_back({100 + 13 * i, 300 + 7 * (i % 2)});
        Move(points.back());
    }
    canvas->RenderClient();  // a paint between the moves
    const POINT up{100 + 13 * 10, 290};
    Move({100 + 13 * 9, 310});
    Release(up);

    DrawWhole(expected, settings, std::span<const POINT>(points).subspan(5));
    const POINT rest[] = {points.back(), {100 + 13 * 9, 310}, up};
    DrawWhole(expected, settings, rest);
    EXPECT_EQ(*canvas->Page().PageLayer(), expected);
}

// A student who joins a class under way gets the board's records all at once: queued
// before the board applies any, they are applied in batches. That board is the board
// that took them one at a time, each applied before the next came: the same objects in
// the same order (those kept for undo and those waiting to be baked), the same pixels
// on the page, and, once an undo has rebuilt the page, the same baked buffer and page.
// The lesson is longer than the history and holds a stroke sent in two chunks with
// another owner's stroke between them, and an eraser stroke.
TEST_F(StrokeToolTest, RecordsReceivedAtOnceMakeTheBoardReceivedOneAtATime)
{
    Use(DRAW_PEN);
    struct Record {
        int type;
        boardpkt::Bytes body;
    };
    std::vector<Record> lesson;
    for (const boardpkt::StrokeBody& stroke : SomeStrokes())
        lesson.push_back({DRAW_PEN, boardpkt::EncodeStroke(stroke)});
    const COLORREF colours[] = {RGB(0, 0, 0), RGB(200, 30, 40), RGB(20, 90, 220), RGB(0, 120, 0), RGB(250, 200, 0)};
    std::mt19937 random(129);
    std::uniform_int_distribution<int> x(0, 790);
    std::uniform_int_distribution<int> y(0, 590);
    std::uniform_int_distribution<int> step(-40, 40);
    const int last = 10 + 2 * static_cast<int>(CBoardPage::kHistoryCap) + 40;
    const auto owner = [](int n) { return n % 2 ? L"peer" : L"student"; };
    for (int n = 10; n <= last; ++n) {
        boardpkt::StrokeBody stroke{colours[n % 5], owner(n), n,
                                    static_cast<std::int16_t>(1 + n % 12), {}};
        POINT p{x(random), y(random)};
        for (int i = 0; i < 3 + n % 5; ++i, p = {p.x + step(random), p.y + step(random)})
            stroke.points.push_back(p);
        if (n == 60) {  // sent in two chunks, the second after another owner's stroke
            boardpkt::StrokeBody rest = stroke;
            rest.points = {stroke.points.back(), {stroke.points.back().x + 30, stroke.points.back().y + 5}, kEndMarker};
            lesson.push_back({DRAW_PEN, boardpkt::EncodeStroke(stroke)});
            lesson.push_back({DRAW_PEN, boardpkt::EncodeStroke({RGB(0, 0, 255), L"peer", 9000, 6, {{400, 300}, {420, 310}, kEndMarker}})});
            lesson.push_back({DRAW_PEN, boardpkt::EncodeStroke(rest)});
            continue;
        }
        stroke.points.push_back(kEndMarker);
        lesson.push_back({n == last - 20 ? DRAW_ERASER_PEN : DRAW_PEN, boardpkt::EncodeStroke(stroke)});
    }
    const auto post = [](CViewBoard& board, const Record& record) {
        FindPacketPrototype(record.type)->Receive(board.PacketPort().get(), record.body, 1);
    };
    const auto oneAtATime = [&](CViewBoard& board, const Record& record) {
        post(board, record);
        ASSERT_TRUE(DeliverRecords(board));
    };
    for (const Record& record : lesson)
        oneAtATime(*canvas, record);
    auto joined = MakeTestCanvas(container, L"user-2", L"User Two");
    SetDrawType(joined->GetDrawData(), DRAW_PEN);
    for (const Record& record : lesson)
        post(*joined, record);
    ASSERT_TRUE(DeliverRecords(*joined));

    // Every object the page holds, oldest first: those waiting to be baked, then the history.
    const auto objects = [](CViewBoard& board) {
        std::vector<const CDrawObj*> all;
        for (const auto& waiting : board.Page().Item()->unbaked)
            all.push_back(waiting.get());
        for (std::size_t i = 0; i < board.Page().Drawing()->GetCount(); ++i)
            all.push_back(board.Page().Drawing()->GetAt(i));
        return all;
    };
    const std::vector<const CDrawObj*> one = objects(*canvas);
    const std::vector<const CDrawObj*> all = objects(*joined);
    ASSERT_EQ(one.size(), lesson.size() - 1);  // the two chunks make one stroke
    ASSERT_EQ(all.size(), one.size());
    for (std::size_t i = 0; i < one.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(all[i]->GetKind(), one[i]->GetKind());
        EXPECT_EQ(all[i]->GetOwner(), one[i]->GetOwner());
        EXPECT_EQ(all[i]->GetNumber(), one[i]->GetNumber());
        const auto* a = dynamic_cast<const CDrawPoly*>(one[i]);
        const auto* b = dynamic_cast<const CDrawPoly*>(all[i]);
        ASSERT_TRUE(a && b);
        EXPECT_TRUE(std::ranges::equal(b->GetPoints(), a->GetPoints(), Same));
    }
    EXPECT_TRUE(*joined->Page().PageLayer() == *canvas->Page().PageLayer());

    // The newest stroke undone: the page is rebuilt from its baked buffer.
    const Record undo{DRAW_UNDO, boardpkt::EncodeObjTouch({boardpkt::kTouchUndo, L"teacher", 0, 0, 0, owner(last), last})};
    oneAtATime(*canvas, undo);
    oneAtATime(*joined, undo);
    EXPECT_FALSE(Drawing().GetAt(Drawing().GetCount() - 1)->IsVisible());
    const QImage* bakedOne = canvas->Page().BakedBuffer();
    const QImage* bakedAll = joined->Page().BakedBuffer();
    ASSERT_TRUE(bakedOne && bakedAll);
    EXPECT_TRUE(*bakedAll != *joined->Page().GetPageImage());
    EXPECT_TRUE(*bakedAll == *bakedOne);
    EXPECT_TRUE(*joined->Page().PageLayer() == *canvas->Page().PageLayer());
}

using ObjectToolTest = ToolsFixture;

TEST_F(ObjectToolTest, EraserReleasedOverAnotherObjectErasesThatOne)
{
    CDrawObj* a = Shape({100, 100, 200, 200}, 11, L"alice");
    CDrawObj* b = Shape({400, 100, 500, 200}, 12, L"bob");
    Use(DRAW_ERASER_OBJECT);
    Drag({150, 150}, {450, 150});
    EXPECT_FALSE(a->IsErased());
    EXPECT_TRUE(b->IsErased());
    const auto packets = Sent(DRAW_ERASER_OBJECT);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].body.size(), boardpkt::kObjTouchBodySize);
    const auto body = boardpkt::DecodeObjTouch(packets[0].body);
    ASSERT_TRUE(body.has_value());
    EXPECT_EQ(body->action, 3);
    EXPECT_EQ(body->targetOwner, L"bob");
    EXPECT_EQ(body->targetNumber, 12);
    EXPECT_EQ(body->sender, L"teacher");
    auto* record = dynamic_cast<CDrawEraserObj*>(Drawing().GetAt(Drawing().GetCount() - 1));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetNumber(), body->number);
    EXPECT_EQ(canvas->Page().PageLayer()->pixel(450, 150) & 0xFFFFFF, 0xFFFFFFu);

    // Released over empty page space: nothing erased, nothing sent.
    sent.clear();
    Drag({150, 150}, {700, 500});
    EXPECT_FALSE(a->IsErased());
    EXPECT_TRUE(sent.empty());
}

TEST_F(ObjectToolTest, MoveReleasedOverAnotherObjectMovesTheGrabbedOne)
{
    CDrawObj* a = Shape({100, 100, 200, 200}, 21);
    CDrawObj* b = Shape({400, 100, 500, 200}, 22);
    Use(DRAW_MOVE_OBJECT);
    Drag({150, 150}, {450, 170});
    EXPECT_EQ(a->GetBounds(), (RECT{400, 120, 500, 220}));
    EXPECT_EQ(b->GetBounds(), (RECT{400, 100, 500, 200}));
    const auto packets = Sent(DRAW_MOVE_OBJECT);
    ASSERT_EQ(packets.size(), 1u);
    const auto body = boardpkt::DecodeObjTouch(packets[0].body);
    ASSERT_TRUE(body.has_value());
    EXPECT_EQ(body->action, 4);
    EXPECT_EQ(body->targetNumber, 21);
    EXPECT_EQ(body->dx, 300);
    EXPECT_EQ(body->dy, 20);

    // Released where it started: no record, nothing sent.
    sent.clear();
    const std::size_t count = Drawing().GetCount();
    Drag({450, 170}, {450, 170});
    EXPECT_EQ(Drawing().GetCount(), count);
    EXPECT_TRUE(sent.empty());
}

TEST_F(ObjectToolTest, MarqueeOverSixtyObjectsSelectsTheFiftyNewestAndMovesThem)
{
    std::vector<CDrawObj*> objects;
    for (int i = 0; i < 60; ++i) {
        const LONG x = 20 + (i % 10) * 60;
        const LONG y = 20 + (i / 10) * 60;
        objects.push_back(Shape({x, y, x + 40, y + 40}, 100 + i));
    }
    Use(DRAW_MOVE_GROUP);
    auto* tool = dynamic_cast<CToolMoveObjGroup*>(FindTool(DRAW_MOVE_GROUP));
    Drag({5, 5}, {700, 420});
    ASSERT_TRUE(tool->IsSelectionActive());
    const std::vector<CDrawObj*> selected = tool->SelectedTargets();
    ASSERT_EQ(selected.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(selected[i], objects[59 - i]) << i;  // newest first
    EXPECT_TRUE(sent.empty());

    // The second drag, starting on a selected object, moves the selection.
    Drag({30, 330}, {45, 340});
    EXPECT_FALSE(tool->IsSelectionActive());
    EXPECT_EQ(objects[59]->GetBounds().left, 20 + 9 * 60 + 15);
    EXPECT_EQ(objects[0]->GetBounds().left, 20);  // not selected, not moved
    const auto packets = Sent(DRAW_MOVE_GROUP);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].body.size(), boardpkt::kGroupMoveBodySize);
    const auto body = boardpkt::DecodeGroupMove(packets[0].body);
    ASSERT_TRUE(body.has_value());
    EXPECT_EQ(body->action, 4);
    EXPECT_EQ(body->targets.size(), 50u);
    EXPECT_EQ(body->targets.front(), 159);
    EXPECT_EQ(body->dx, 15);
    EXPECT_EQ(body->dy, 10);
    EXPECT_NE(dynamic_cast<CDrawMoveObjGroup*>(Drawing().GetAt(Drawing().GetCount() - 1)), nullptr);

    // A rubber band that only touches an object selects nothing.
    Drag({25, 25}, {50, 50});
    EXPECT_FALSE(tool->IsSelectionActive());
}

TEST_F(ObjectToolTest, ObjectsThePageDeletesAreNeverReachedThroughAToolOrASelection)
{
    for (int i = 0; i < 5; ++i)
        Shape({50 + 100 * i, 50, 120 + 100 * i, 120}, 300 + i);
    Use(DRAW_MOVE_GROUP);
    auto* group = dynamic_cast<CToolMoveObjGroup*>(FindTool(DRAW_MOVE_GROUP));
    Drag({10, 10}, {600, 200});
    ASSERT_EQ(group->SelectedTargets().size(), 5u);

    // A pen stroke is in progress when a clear page arrives from another board.
    Use(DRAW_PEN);
    Press({300, 400});
    Move({320, 410});
    Receive(DRAW_CLEAR_PAGE, boardpkt::EncodeRect({}));
    for (CDrawObj* target : group->SelectedTargets())
        EXPECT_EQ(target, nullptr);
    Move({340, 420});
    Release({360, 430});  // the deleted stroke is not touched (ASan build checks the memory)
    // Its last chunk still names it and ends it on the other boards.
    const auto pen = Sent(DRAW_PEN);
    ASSERT_EQ(pen.size(), 1u);
    const auto body = boardpkt::DecodeStroke(pen[0].body);
    ASSERT_TRUE(body.has_value());
    EXPECT_EQ(body->owner, L"teacher");
    EXPECT_NE(body->number, 0);
    EXPECT_TRUE(Same(body->points.back(), kEndMarker));

    // Dragging the stale selection moves nothing and still records an empty group.
    Use(DRAW_MOVE_GROUP);
    sent.clear();
    Drag({80, 80}, {120, 100});
    EXPECT_TRUE(Sent(DRAW_MOVE_GROUP).empty());

    // A page trimming its history past 100 objects lets the tool go of them too.
    Use(DRAW_MOVE_GROUP);
    std::vector<CDrawObj*> many;
    for (int i = 0; i < 5; ++i)
        many.push_back(Shape({50 + 100 * i, 600, 120 + 100 * i, 680}, 400 + i));
    Drag({10, 580}, {600, 700});
    ASSERT_EQ(group->SelectedTargets().size(), 5u);
    for (int i = 0; i < 100; ++i)
        Shape({1500, 900, 1510, 910}, 500 + i);
    for (CDrawObj* target : group->SelectedTargets())
        EXPECT_EQ(target, nullptr);
    Drag({80, 640}, {100, 650});
}

TEST_F(ObjectToolTest, PointerToolDrivesItsPacketPrototypeAndReceivedPositionsPlaceTheDot)
{
    Use(DRAW_POINTER);
    auto* prototype = dynamic_cast<CPktPointer*>(canvas->GetDrawData()->packet);
    ASSERT_NE(prototype, nullptr);
    Press({500, 300});
    EXPECT_EQ(prototype->LastBody(), (boardpkt::PointBody{500, 300}));
    for (int i = 1; i <= 6; ++i) {
        Move({500 + i, 300});
        // Every third move with the button down takes the position, in page units.
        EXPECT_EQ(prototype->LastBody().x, i < 3 ? 500 : i < 6 ? 503 : 506) << i;
    }
    Release({506, 300});
    // Only the button-up reaches the outgoing hook; its end position hides the pointer.
    const auto packets = Sent(DRAW_POINTER);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].body.size(), 8u);
    EXPECT_EQ(boardpkt::DecodePoint(packets[0].body),
              (boardpkt::PointBody{boardpkt::kStrokeEndMark, boardpkt::kStrokeEndMark}));

    Receive(DRAW_POINTER, boardpkt::EncodePoint({400, 400}));
    ASSERT_NE(canvas->PointerWindow(), nullptr);
    EXPECT_TRUE(canvas->PointerWindow()->isVisible());
    EXPECT_EQ(canvas->PointerWindow()->pos(), Client({394, 394}));
    Receive(DRAW_POINTER, boardpkt::EncodePoint({0, 0}));  // (-6, -6) lies outside the page
    EXPECT_FALSE(canvas->PointerWindow()->isVisible());
}
