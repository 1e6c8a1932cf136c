// Bodies of every type fed to the receive entry reach the board their sender id names
// and are applied to its current page; drawings are checked by sampled pixels.
#include <gtest/gtest.h>

#include <QImage>

#include "PacketTestSupport.h"
#include "slatehall/engine/model/DrawObj.h"
#include "slatehall/engine/model/DrawTypes.h"
#include "slatehall/engine/model/ObjectDrawing.h"
#include "slatehall/engine/packets/BoardPackets.h"
#include "slatehall/engine/packets/PacketReceiver.h"
#include "testing/ReviewPictures.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kWhite = RGB(255, 255, 255);

bool Near(COLORREF a, COLORREF b, int tolerance = 60)
{
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
           std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

boardpkt::Bytes Utf16(const std::wstring& text)
{
    boardpkt::Bytes out;
    for (const wchar_t c : text) {
        out.push_back(static_cast<std::uint8_t>(c & 0xFF));
        out.push_back(static_cast<std::uint8_t>((c >> 8) & 0xFF));
    }
    return out;
}

class ReceiveApply : public ::testing::Test {
protected:
    void SetUp() override
    {
        teacher = container.AddBoard(L"T_" + std::to_wstring(++s_run));
        student = container.AddBoard(L"S_" + std::to_wstring(s_run));
        receiver = std::make_unique<CBoardPacketReceiver>(container);
        SetActivePacketReceiver(receiver.get());
    }
    void TearDown() override
    {
        SetActivePacketReceiver(nullptr);
        receiver.reset();
    }
    // Feeds one packet through the entry and waits until the board has taken `taken` records.
    void Feed(const std::shared_ptr<TestCanvas>& board, int type, const boardpkt::Bytes& body, std::size_t taken)
    {
        auto text = ServerPacketText(board->boardId, type, body);
        ASSERT_EQ(ServerPacketReceivedEntry(text.data(), Chars(text)), 1);
        ASSERT_TRUE(WaitUntil([&] { return board->TakenCount() >= taken; })) << type;
    }

    TestContainer container;
    std::shared_ptr<TestCanvas> teacher;
    std::shared_ptr<TestCanvas> student;
    std::unique_ptr<CBoardPacketReceiver> receiver;
    static inline int s_run = 0;
};

}  // namespace

TEST_F(ReceiveApply, DrawingBodiesAreDrawnOnTheNamedBoard)
{
    // A red rectangle outline, a filled blue rectangle and a red pen stroke.
    Feed(student, DRAW_RECTANGLE, boardpkt::EncodeRect({{20, 20, 80, 80}, kRed, kWhite, 3, L"t", 1}), 1);
    Feed(student, DRAW_FILLED_RECTANGLE, boardpkt::EncodeRect({{100, 20, 160, 80}, kBlue, kBlue, 1, L"t", 2}), 2);
    Feed(student, DRAW_PEN,
         boardpkt::EncodeStroke({kRed, L"t", 3, 6, {{20, 150}, {100, 150}, {180, 150},
                                                   {boardpkt::kStrokeEndMark, boardpkt::kStrokeEndMark}}}),
         3);
    EXPECT_EQ(teacher->TakenCount(), 0u);
    const QImage page = student->Render();
    SaveForReview(page, "packets-received-drawing.png");
    EXPECT_TRUE(Near(PixelAt(page, 20, 50), kRed));     // left edge of the outline
    EXPECT_TRUE(Near(PixelAt(page, 50, 50), kWhite));   // inside the outline
    EXPECT_TRUE(Near(PixelAt(page, 130, 50), kBlue));   // filled rectangle
    EXPECT_TRUE(Near(PixelAt(page, 60, 150), kRed));    // the stroke
    EXPECT_TRUE(Near(PixelAt(page, 60, 170), kWhite));
    EXPECT_TRUE(Near(PixelAt(teacher->Render(), 130, 50), kWhite));

    // Undo (action 1) hides the rectangle; erase (action 3) erases the stroke; move
    // (action 4) shifts the filled rectangle.
    Feed(student, DRAW_UNDO, boardpkt::EncodeObjTouch({1, L"t", 0, 0, 0, L"t", 1}), 4);
    Feed(student, DRAW_ERASER_OBJECT, boardpkt::EncodeObjTouch({3, L"t", 50, 0, 0, L"t", 3}), 5);
    Feed(student, DRAW_MOVE_OBJECT, boardpkt::EncodeObjTouch({4, L"t", 51, 0, 40, L"t", 2}), 6);
    const QImage after = student->Render();
    SaveForReview(after, "packets-received-touches.png");
    EXPECT_TRUE(Near(PixelAt(after, 20, 50), kWhite));
    EXPECT_TRUE(Near(PixelAt(after, 60, 150), kWhite));
    EXPECT_TRUE(Near(PixelAt(after, 130, 30), kWhite));
    EXPECT_TRUE(Near(PixelAt(after, 130, 100), kBlue));
    const auto taken = student->Taken();
    EXPECT_EQ(taken[3], TypedRecord(ObjectTouchRecord{DRAW_UNDO, {1, L"t", 0, 0, 0, L"t", 1}}));
    EXPECT_EQ(taken[4], TypedRecord(ObjectTouchRecord{DRAW_ERASER_OBJECT, {3, L"t", 50, 0, 0, L"t", 3}}));

    // Clear page empties it.
    Feed(student, DRAW_CLEAR_PAGE, boardpkt::EncodeRect({}), 7);
    EXPECT_EQ(student->Page()->GetCount(), 0u);
}

TEST_F(ReceiveApply, TextBodyDrawsItsText)
{
    LOGFONTW font{};
    font.lfHeight = -24;
    font.lfWeight = 700;
    const std::u16string face = u"DejaVu Sans";
    std::copy(face.begin(), face.end(), font.lfFaceName);
    Feed(teacher, DRAW_TEXT, boardpkt::EncodeText({10, 10, 190, 60}, font, 18, kBlue, L"t", 9, L"WWWWWW"), 1);
    const boardpkt::TextBody text = std::get<TextRecord>(teacher->Taken()[0]).body;
    EXPECT_EQ(text.text, L"WWWWWW");
    EXPECT_EQ(text.color, kBlue);
    EXPECT_EQ(text.font.lfHeight, -24);
    const QImage page = teacher->Render();
    SaveForReview(page, "packets-received-text.png");
    int blue = 0;
    for (int y = 10; y < 60; ++y)
        for (int x = 10; x < 190; ++x)
            blue += Near(PixelAt(page, x, y), kBlue, 80) ? 1 : 0;
    EXPECT_GT(blue, 50);
}

// Every other type: the record the canvas is handed carries the body's fields.
TEST_F(ReceiveApply, EveryTypeReachesTheCanvasWithItsFields)
{
    std::size_t n = 0;
    for (const int type :
         {DRAW_MARK, DRAW_CHECK, DRAW_SCREEN_CAPTURE, DRAW_SCREEN_CAPTURE_ALT, DRAW_CAPTURE_NEW_PAGE}) {
        const boardpkt::ImageBody picture{30, 40, L"o", 5 + type, L"p" + std::to_wstring(type) + L".png"};
        Feed(teacher, type, boardpkt::EncodeImage(picture), ++n);
        EXPECT_EQ(teacher->Taken().back(), TypedRecord(PictureRecord{type, picture}));
    }
    for (const int type : {4, 5, 6, 7, 8, 9, 14, 29, 30, 31, 32, 33, 34, 35, 36, 38, 39, 40, 42, 43}) {
        const boardpkt::RectBody shape{{1, 2, 50, 60}, kRed, kBlue, 2, L"o", 100 + type};
        Feed(teacher, type, boardpkt::EncodeRect(shape), ++n);
        EXPECT_EQ(teacher->Taken().back(), TypedRecord(ShapeRecord{type, shape})) << type;
    }
    for (const int type : {DRAW_HIGHLIGHTER, DRAW_ERASER_PEN}) {
        const boardpkt::StrokeBody stroke{kRed, L"o", 200 + type, 8, {{1, 1}, {5, 5}}};
        Feed(teacher, type, boardpkt::EncodeStroke(stroke), ++n);
        EXPECT_EQ(teacher->Taken().back(), TypedRecord(StrokeRecord{type, stroke}));
    }
    Feed(teacher, DRAW_SCROLL, boardpkt::EncodePoint({7, 8}), ++n);
    EXPECT_EQ(teacher->Taken().back(), TypedRecord(ScrollRecord{7, 8}));
    Feed(teacher, DRAW_POINTER, boardpkt::EncodePoint({9, 10}), ++n);
    EXPECT_EQ(teacher->Taken().back(), TypedRecord(PointerRecord{9, 10}));
    Feed(teacher, DRAW_ZOOM, boardpkt::EncodeInt(150), ++n);
    EXPECT_EQ(teacher->Taken().back(), TypedRecord(ZoomRecord{150}));
    Feed(teacher, DRAW_POINTER_MODE, boardpkt::EncodeInt(3), ++n);
    EXPECT_EQ(teacher->Taken().back(), TypedRecord(PointerModeRecord{3}));
    Feed(teacher, DRAW_REDO, boardpkt::EncodeObjTouch({2, L"s", 0, 0, 0, L"o", 104}), ++n);
    EXPECT_EQ(teacher->Taken().back(), TypedRecord(ObjectTouchRecord{DRAW_REDO, {2, L"s", 0, 0, 0, L"o", 104}}));
    Feed(teacher, DRAW_MOVE_GROUP, boardpkt::EncodeGroupMove({4, L"s", 9, 3, 4, L"o", {104, 105}}), ++n);
    EXPECT_EQ(teacher->Taken().back(), TypedRecord(GroupMoveRecord{{4, L"s", 9, 3, 4, L"o", {104, 105}}}));
    Feed(teacher, DRAW_CONTENT, Utf16(boardpkt::FormatContentText({1, L"Whiteboard", L"Page 001", L"wb_1.jpg"})), ++n);
    EXPECT_EQ(teacher->Taken().back(), TypedRecord(ContentRecord{1, L"Whiteboard", L"Page 001", L"wb_1.jpg"}));

    // Change view is taken and ignored; a content text with an empty field and a
    // group move that is not a move are ignored; none of them reaches the canvas.
    for (auto [type, body] : std::vector<std::pair<int, boardpkt::Bytes>>{
             {DRAW_CHANGE_VIEW, boardpkt::EncodeInt(1)},
             {DRAW_CONTENT, Utf16(L"1\x01Image\x01page\x01")},
             {DRAW_MOVE_GROUP, boardpkt::EncodeGroupMove({3, L"s", 9, 3, 4, L"o", {1}})},
             {DRAW_PEN, boardpkt::EncodeStroke({kRed, L"o", 1, 1, {}})},
             {DRAW_PEN, boardpkt::Bytes(100, 0)}}) {
        auto text = ServerPacketText(teacher->boardId, type, body);
        ServerPacketReceivedEntry(text.data(), Chars(text));
    }
    Feed(teacher, DRAW_ZOOM, boardpkt::EncodeInt(77), ++n);  // a marker behind them
    EXPECT_EQ(teacher->TakenCount(), n);
    // No scrolling into view went with server packets (authority 0).
    for (const auto& d : teacher->Taken())
        EXPECT_FALSE(std::holds_alternative<ShowRectRecord>(d));
}

TEST_F(ReceiveApply, WebTypesAndUnknownBoardsReachOnlyTheWebView)
{
    auto url = ServerPacketText(teacher->boardId, DRAW_WEB_URL, boardpkt::EncodeWebUrl(L"http://example.test/a"));
    auto scroll = ServerPacketText(L"nobody", DRAW_WEB_SCROLL, boardpkt::EncodeWebScroll({3, 4, L"pg"}));
    auto rect = ServerPacketText(L"nobody", DRAW_RECTANGLE, boardpkt::EncodeRect({{1, 1, 5, 5}, 0, 0, 1, L"o", 1}));
    for (auto* t : {&url, &scroll, &rect})
        ASSERT_EQ(ServerPacketReceivedEntry(t->data(), Chars(*t)), 1);
    ASSERT_TRUE(WaitUntil([&] { return container.web->Taken().size() == 2 && receiver->AppliedCount() == 3; }));
    const auto web = container.web->Taken();
    EXPECT_EQ(web[0], TypedRecord(WebPageRecord{L"http://example.test/a"}));
    EXPECT_EQ(web[1], TypedRecord(WebScrollRecord{3, 4, L"pg"}));
    EXPECT_EQ(teacher->TakenCount(), 0u);
    EXPECT_EQ(student->TakenCount(), 0u);
}

TEST_F(ReceiveApply, LocalRecordsWithAuthorityScrollIntoView)
{
    auto rect = MakeBoardPacket(DRAW_RECTANGLE, 2, student->CurrentPageKey(),
                                boardpkt::EncodeRect({{10, 20, 30, 40}, kRed, 0, 1, L"o", 1}));
    ASSERT_TRUE(rect);
    EXPECT_EQ(DispatchReceivedPacket("LOCAL", {}, student, &*rect), 1);
    auto stroke = MakeBoardPacket(DRAW_PEN, 2, student->CurrentPageKey(),
                                  boardpkt::EncodeStroke({kRed, L"o", 2, 1, {{1, 1}, {50, 60}, {70, 80}}}));
    EXPECT_EQ(DispatchReceivedPacket("LOCAL", {}, student, &*stroke), 1);
    auto once = MakeBoardPacket(DRAW_RECTANGLE, 1, student->CurrentPageKey(),
                                boardpkt::EncodeRect({{10, 20, 30, 40}, kRed, 0, 1, L"o", 3}));
    EXPECT_EQ(DispatchReceivedPacket("LOCAL", {}, student, &*once), 1);
    const auto taken = student->Taken();
    ASSERT_EQ(taken.size(), 5u);
    EXPECT_EQ(taken[0], TypedRecord(ShowRectRecord{{10, 20, 30, 40}}));
    EXPECT_EQ(taken[1], TypedRecord(ShapeRecord{DRAW_RECTANGLE, {{10, 20, 30, 40}, kRed, 0, 1, L"o", 1}}));
    // Around the second-to-last point.
    EXPECT_EQ(taken[2], TypedRecord(ShowRectRecord{{40, 50, 60, 70}}));
    EXPECT_TRUE(std::holds_alternative<StrokeRecord>(taken[3]));
    // Authority 1: no scrolling.
    EXPECT_EQ(taken[4], TypedRecord(ShapeRecord{DRAW_RECTANGLE, {{10, 20, 30, 40}, kRed, 0, 1, L"o", 3}}));
}

TEST_F(ReceiveApply, BoardRemovedWhileItsPacketsQueueIsNeverTouchedAfterwards)
{
    std::weak_ptr<TestCanvas> weak = student;
    auto text = ServerPacketText(student->boardId, DRAW_ZOOM, boardpkt::EncodeInt(5));
    container.RemoveBoard(student->boardId);
    student.reset();
    EXPECT_TRUE(weak.expired());
    ASSERT_EQ(ServerPacketReceivedEntry(text.data(), Chars(text)), 1);
    ASSERT_TRUE(WaitUntil([&] { return receiver->AppliedCount() == 1; }));
    EXPECT_EQ(teacher->TakenCount(), 0u);
}
