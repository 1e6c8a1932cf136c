// The prototype registry, the outgoing hook and the parked-packet queue.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "PacketTestSupport.h"
#include "platform/Clock.h"
#include "platform/Sync.h"
#include "slatehall/engine/model/DrawTypes.h"
#include "slatehall/engine/model/ObjectDrawing.h"
#include "slatehall/engine/packets/BoardPackets.h"

namespace {

stBOARD_PKT Record(int type, const std::wstring& pageKey, const boardpkt::Bytes& body, int flag = 0)
{
    auto record = MakeBoardPacket(type, flag, pageKey, body);
    EXPECT_TRUE(record);
    return *record;
}

boardpkt::Bytes RectBody(int left)
{
    return boardpkt::EncodeRect({{left, 10, left + 20, 30}, RGB(255, 0, 0), 0, 3, L"teacher", left});
}

class ParkedQueueTest : public ::testing::Test {
protected:
    // A board id of its own per run: pages stay in the page store.
    static std::wstring BoardId()
    {
        static int run = 0;
        return L"Park" + std::to_wstring(++run);
    }

    void TearDown() override
    {
        StopPacketWorker();
        platform::SetClockOffset(std::chrono::milliseconds(0));
    }
};

}  // namespace

TEST(PacketRegistry, OnePrototypePerTypeInLoadOrder)
{
    const std::vector<int> order = {19, 3, 44, 1, 2, 37, 11, 12, 18, 4, 43, 5, 7, 6, 8, 9, 13, 14, 15, 16, 17, 22,
                                    20, 21, 23, 24, 25, 26, 27, 28, 41, 29, 30, 31, 32, 33, 34, 35, 36, 38, 39, 40, 42};
    std::vector<int> types;
    for (CPkt* p : PacketPrototypes())
        types.push_back(p->GetType());
    EXPECT_EQ(types, order);
    for (const int type : {0, 10, 45, -1, 46})
        EXPECT_EQ(FindPacketPrototype(type), nullptr) << type;
    ASSERT_NE(FindPacketPrototype(22), nullptr);
    EXPECT_EQ(FindPacketPrototype(22)->GetType(), 22);
    EXPECT_EQ(FindPacketPrototype(3)->GetState(), 0);
}

TEST(PacketRegistry, OutgoingHookKeepsDrawingPacketsLocal)
{
    std::vector<std::pair<int, std::wstring>> seen;
    SetOutgoingPacketObserver([&](int type, const std::wstring& key, boardpkt::ByteView body) {
        seen.emplace_back(type, key);
        EXPECT_FALSE(body.empty());
    });
    SetBoardPacketHost({});
    EXPECT_FALSE(PostLocalPacket(DRAW_PEN, boardpkt::Bytes(180, 0)));  // no container
    SetBoardPacketHost({[] { return true; }, [] { return std::wstring(L"B"); }, [] { return std::wstring(L"p1"); }});
    EXPECT_FALSE(PostLocalPacket(DRAW_PEN, {}));
    EXPECT_TRUE(PostLocalPacket(DRAW_PEN, boardpkt::Bytes(180, 0)));
    EXPECT_TRUE(CPktPoly::Post({{1, 2}, {3, 4}}, L"me", DRAW_PEN, 0, 3, 7));
    EXPECT_TRUE(PostLocalPacket(DRAW_WEB_SCROLL, boardpkt::EncodeWebScroll({1, 2, L""})));
    EXPECT_TRUE(CPktRect::PostClearPage());
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], (std::pair<int, std::wstring>{DRAW_PEN, L"p1"}));
    EXPECT_EQ(seen[2], (std::pair<int, std::wstring>{DRAW_WEB_SCROLL, L""}));  // web packets have no page
    EXPECT_EQ(seen[3].first, DRAW_CLEAR_PAGE);
    SetOutgoingPacketObserver(nullptr);
    SetBoardPacketHost({});
}

// A pen's chunks are held back for the chunk pause only for someone who takes them: with
// no observer, a fast board's strokes would keep every chunk waiting in memory.
TEST(PacketRegistry, ChunksPostedWithNobodyObservingAreNotHeld)
{
    SetOutgoingPacketObserver(nullptr);
    SetBoardPacketHost({[] { return true; }, [] { return std::wstring(L"B"); }, [] { return std::wstring(L"p1"); }});
    for (int i = 0; i < 200; ++i)
        EXPECT_TRUE(CPktPoly::Post({{1, 2}, {3, 4}}, L"me", DRAW_PEN, 0, 3, i, std::chrono::milliseconds(500)));
    EXPECT_EQ(OutgoingPacketsWaiting(), 0u);

    // Observed, the chunks after the first still wait for their turn.
    std::vector<int> seen;
    SetOutgoingPacketObserver([&](int type, const std::wstring&, boardpkt::ByteView) { seen.push_back(type); });
    for (int i = 0; i < 3; ++i)  // the last leaves no gap behind for the tests after it
        EXPECT_TRUE(
            CPktPoly::Post({{1, 2}, {3, 4}}, L"me", DRAW_PEN, 0, 3, i, std::chrono::milliseconds(i < 2 ? 500 : 0)));
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(OutgoingPacketsWaiting(), 2u);
    FlushOutgoingPackets();
    EXPECT_EQ(seen, (std::vector<int>{DRAW_PEN, DRAW_PEN, DRAW_PEN}));
    SetOutgoingPacketObserver(nullptr);
    SetBoardPacketHost({});
}

TEST(PacketRegistry, ServerPacketsByTypeField)
{
    auto canvas = std::make_shared<TestCanvas>(L"R", L"p");
    auto body = [](const std::wstring& head, const boardpkt::Bytes& rest) {
        std::vector<BYTE> out;
        for (const wchar_t c : head) {
            out.push_back(static_cast<BYTE>(c & 0xFF));
            out.push_back(static_cast<BYTE>(c >> 8));
        }
        out.insert(out.end(), rest.begin(), rest.end());
        return out;
    };
    const auto point = boardpkt::EncodePoint({5, 6});
    EXPECT_EQ(ApplyServerPacket(body(L"22\x01", boardpkt::EncodeWebUrl(L"u")), canvas.get()), 0);
    EXPECT_EQ(ApplyServerPacket(body(L"10\x01", point), canvas.get()), 0);
    EXPECT_EQ(ApplyServerPacket(body(L"x\x01", point), canvas.get()), 0);
    EXPECT_EQ(ApplyServerPacket(body(L"", {}), canvas.get()), 0);
    EXPECT_EQ(canvas->TakenCount(), 0u);
    EXPECT_EQ(ApplyServerPacket(body(L"\x01" L"16\x01", point), canvas.get()), 1);
    ASSERT_EQ(canvas->TakenCount(), 1u);
    EXPECT_EQ(canvas->Taken()[0], TypedRecord(ScrollRecord{5, 6}));
}

TEST_F(ParkedQueueTest, RecordForAnotherPageWaitsForItsPage)
{
    auto canvas = std::make_shared<TestCanvas>(BoardId(), L"page-A");
    EXPECT_EQ(QueueReceivedPacket(canvas, Record(DRAW_RECTANGLE, L"page-B", RectBody(10), 1)), 0);
    EXPECT_EQ(QueueReceivedPacket(canvas, Record(DRAW_RECTANGLE, L"page-B", RectBody(20), 1)), 0);
    EXPECT_EQ(GetParkedPacketCount(), 2);  // keys within one millisecond still differ
    EXPECT_TRUE(IsPacketWorkerRunning());
    EXPECT_EQ(canvas->TakenCount(), 0u);

    canvas->ShowPage(L"page-B");
    // The worker's next pass (every 100 ms) applies both and ends.
    ASSERT_TRUE(WaitUntil([&] { return canvas->TakenCount() == 2 && !IsPacketWorkerRunning(); }, 2000));
    const auto taken = canvas->Taken();
    const auto left = [](const TypedRecord& record) { return std::get<ShapeRecord>(record).body.rect.left; };
    EXPECT_EQ(left(taken[0]) + left(taken[1]), 30);
    EXPECT_EQ(GetParkedPacketCount(), 0);
    EXPECT_EQ(canvas->Page()->GetCount(), 2u);

    // The current page's records are applied at once; content records are never parked.
    EXPECT_EQ(QueueReceivedPacket(canvas, Record(DRAW_RECTANGLE, L"page-B", RectBody(30))), 1);
    const std::wstring content = boardpkt::FormatContentText({1, L"Image", L"p.png", L"f.jpg"});
    const std::u16string units(content.begin(), content.end());
    boardpkt::Bytes contentBody;
    for (const char16_t c : units) {
        contentBody.push_back(static_cast<std::uint8_t>(c & 0xFF));
        contentBody.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    EXPECT_EQ(QueueReceivedPacket(canvas, Record(DRAW_CONTENT, L"elsewhere", contentBody)), 1);
    EXPECT_EQ(GetParkedPacketCount(), 0);
    EXPECT_EQ(canvas->Taken().back(), TypedRecord(ContentRecord{1, L"Image", L"p.png", L"f.jpg"}));
    EXPECT_EQ(QueueReceivedPacket(canvas, Record(DRAW_WEB_URL, L"page-B", boardpkt::EncodeWebUrl(L"u"))), 0);
}

TEST_F(ParkedQueueTest, RecordWhosePageNeverReturnsIsDroppedAfterSixtySeconds)
{
    auto canvas = std::make_shared<TestCanvas>(BoardId(), L"page-A");
    QueueReceivedPacket(canvas, Record(DRAW_RECTANGLE, L"page-gone", RectBody(1)));
    EXPECT_EQ(FlushPacketQueue(), 1);
    platform::SetClockOffset(std::chrono::milliseconds(59000));
    EXPECT_EQ(FlushPacketQueue(), 1);
    platform::SetClockOffset(std::chrono::milliseconds(60001));
    EXPECT_EQ(FlushPacketQueue(), 0);
    EXPECT_EQ(canvas->TakenCount(), 0u);
    ASSERT_TRUE(WaitUntil([] { return !IsPacketWorkerRunning(); }, 2000));
}

TEST_F(ParkedQueueTest, AtMostAThousandRecordsOldestGoFirst)
{
    // Parking starts the worker, whose passes may run alongside this test's: the
    // records come out whole and in order either way.
    auto canvas = std::make_shared<TestCanvas>(BoardId(), L"page-A");
    for (int i = 0; i < 1003; ++i) {
        stBOARD_PKT record = Record(DRAW_SCROLL, L"page-B", boardpkt::EncodePoint({i, 0}));
        QueueReceivedPacket(canvas, record);
    }
    EXPECT_EQ(FlushPacketQueue(), 1000);
    canvas->ShowPage(L"page-B");
    EXPECT_EQ(FlushPacketQueue(), 0);
    const auto taken = canvas->Taken();
    ASSERT_EQ(taken.size(), 1000u);
    // The three oldest went; the rest are applied in the order they arrived.
    for (std::size_t i = 0; i < taken.size(); ++i)
        ASSERT_EQ(taken[i], TypedRecord(ScrollRecord{static_cast<int>(i) + 3, 0})) << "record " << i;
}

// The page turns while a pass is looking at the parked records: the page's records go
// all in one pass, oldest first, never the newer ones ahead of the older.
TEST_F(ParkedQueueTest, PageTurnedDuringAPassKeepsTheOrder)
{
    class TurningCanvas : public TestCanvas {
    public:
        using TestCanvas::TestCanvas;
        mutable std::atomic<int> asksLeft{-1};  // the page turns when this reaches 0
        std::wstring CurrentPageKey() const override
        {
            if (asksLeft.fetch_sub(1) == 0)
                const_cast<TurningCanvas*>(this)->ShowPage(L"page-B");
            return TestCanvas::CurrentPageKey();
        }
    };
    auto canvas = std::make_shared<TurningCanvas>(BoardId(), L"page-A");
    for (int i = 0; i < 50; ++i)
        QueueReceivedPacket(canvas, Record(DRAW_SCROLL, L"page-B", boardpkt::EncodePoint({i, 0})));
    // The page turns on the second question from here on, whichever pass (this test's
    // or the worker's) asks it.
    canvas->asksLeft = 1;
    FlushPacketQueue();
    FlushPacketQueue();
    const auto taken = canvas->Taken();
    ASSERT_EQ(taken.size(), 50u);
    for (std::size_t i = 0; i < taken.size(); ++i)
        ASSERT_EQ(taken[i], TypedRecord(ScrollRecord{static_cast<int>(i), 0})) << "record " << i;
}

// A record for the page on screen arrives while a pass is still handing that page's
// parked records to the canvas: it goes after all of them.
TEST_F(ParkedQueueTest, RecordForTheShownPageWaitsForAPassUnderWay)
{
    class SlowCanvas : public TestCanvas {
    public:
        using TestCanvas::TestCanvas;
        platform::Event handing{true, false};
        platform::Event arrived{true, false};
        void PostRecord(CanvasRecord record) override
        {
            if (!handing.IsSet()) {
                handing.Set();
                // Long enough for the new record to overtake, if it can.
                arrived.Wait(1000);
            }
            TestCanvas::PostRecord(std::move(record));
        }
    };
    auto canvas = std::make_shared<SlowCanvas>(BoardId(), L"page-A");
    for (int i = 0; i < 5; ++i)
        QueueReceivedPacket(canvas, Record(DRAW_SCROLL, L"page-B", boardpkt::EncodePoint({i, 0})));
    canvas->ShowPage(L"page-B");
    // This pass or the worker's hands the parked records over.
    std::thread pass([] { FlushPacketQueue(); });
    ASSERT_TRUE(canvas->handing.Wait(10000));
    std::thread receive([&] {
        QueueReceivedPacket(canvas, Record(DRAW_SCROLL, L"page-B", boardpkt::EncodePoint({5, 0})));
        canvas->arrived.Set();
    });
    receive.join();
    pass.join();
    const auto taken = canvas->Taken();
    ASSERT_EQ(taken.size(), 6u);
    for (std::size_t i = 0; i < taken.size(); ++i)
        EXPECT_EQ(taken[i], TypedRecord(ScrollRecord{static_cast<int>(i), 0})) << "record " << i;
}

// A canvas that parks a packet itself while taking a record (as the user-interface
// thread may while the flush hands it records): the flush must not hold its lock then.
TEST_F(ParkedQueueTest, FlushAppliesWithoutHoldingItsLock)
{
    class ReentrantCanvas : public TestCanvas {
    public:
        using TestCanvas::TestCanvas;
        std::shared_ptr<IPacketCanvas> self;
        int countSeen = -1;
        void PostRecord(CanvasRecord record) override
        {
            countSeen = GetParkedPacketCount();
            TestCanvas::PostRecord(std::move(record));
        }
    };
    auto canvas = std::make_shared<ReentrantCanvas>(BoardId(), L"page-A");
    QueueReceivedPacket(canvas, Record(DRAW_RECTANGLE, L"page-B", RectBody(5)));
    canvas->ShowPage(L"page-B");
    std::thread flusher([] { FlushPacketQueue(); });
    flusher.join();
    EXPECT_EQ(canvas->countSeen, 0);
    EXPECT_EQ(canvas->TakenCount(), 1u);
}

TEST(PacketRegistry, LocalRecordsRefuseKeysAndBodiesThatDoNotFit)
{
    EXPECT_FALSE(MakeBoardPacket(DRAW_PEN, 0, std::wstring(128, L'k'), boardpkt::Bytes(10, 0)));
    EXPECT_TRUE(MakeBoardPacket(DRAW_PEN, 0, std::wstring(127, L'k'), boardpkt::Bytes(10, 0)));
    EXPECT_FALSE(MakeBoardPacket(DRAW_SCREEN_CAPTURE, 0, L"k", boardpkt::Bytes(569, 0)));
}

TEST(PacketRegistry, PointerHooksBuildEveryThirdMoveAndSendOnRelease)
{
    auto* pointer = dynamic_cast<CPktPointer*>(FindPacketPrototype(DRAW_POINTER));
    ASSERT_NE(pointer, nullptr);
    std::vector<boardpkt::Bytes> sent;
    SetOutgoingPacketObserver([&](int type, const std::wstring&, boardpkt::ByteView body) {
        EXPECT_EQ(type, DRAW_POINTER);
        sent.emplace_back(body.begin(), body.end());
    });
    SetBoardPacketHost({[] { return true; }, [] { return std::wstring(L"B"); }, [] { return std::wstring(L"p"); }});
    constexpr UINT kLeft = 0x0001;
    pointer->OnPointerDown(kLeft, {5, 6});
    EXPECT_EQ(pointer->LastBody(), (boardpkt::PointBody{5, 6}));
    pointer->OnPointerMove(0, {7, 7});  // no button: nothing
    pointer->OnPointerMove(kLeft, {8, 8});
    pointer->OnPointerMove(kLeft, {9, 9});
    EXPECT_EQ(pointer->LastBody(), (boardpkt::PointBody{5, 6}));
    pointer->OnPointerMove(kLeft, {10, 10});
    EXPECT_EQ(pointer->LastBody(), (boardpkt::PointBody{10, 10}));
    EXPECT_TRUE(sent.empty());
    pointer->OnPointerUp(0, {10, 10});
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(boardpkt::DecodePoint(sent[0]), (boardpkt::PointBody{boardpkt::kStrokeEndMark, boardpkt::kStrokeEndMark}));
    SetOutgoingPacketObserver(nullptr);
    SetBoardPacketHost({});
}
