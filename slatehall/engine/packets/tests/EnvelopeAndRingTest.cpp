// The envelope text and the receive ring: sizes that go to a node or to a queued copy,
// order, growth, and the board id field.
#include <gtest/gtest.h>

#include <thread>

#include "PacketTestSupport.h"
#include "slatehall/engine/model/DrawTypes.h"
#include "slatehall/engine/packets/BoardPacketEnvelope.h"
#include "slatehall/engine/packets/BoardPackets.h"
#include "slatehall/engine/packets/PacketReceiver.h"

namespace {

std::vector<BYTE> TextOf(const std::u16string& text)
{
    std::vector<BYTE> out;
    for (const char16_t c : text) {
        out.push_back(static_cast<BYTE>(c & 0xFF));
        out.push_back(static_cast<BYTE>(c >> 8));
    }
    return out;
}

// A container without boards.
class NoBoards : public IBoardPacketTarget {
public:
    std::shared_ptr<IPacketCanvas> FindBoardCanvas(std::wstring_view) override { return nullptr; }
    std::shared_ptr<IPacketWebView> SharedWebView() override { return nullptr; }
};

}  // namespace

TEST(Envelope, TextAndLength)
{
    const std::wstring text = FormatBoardPacketText(L"LUMORAPLUS4_COMMON_WB", DRAW_CONTENT, L"abc");
    EXPECT_EQ(text, L"LUMORAPLUS4_COMMON_WB\x01" L"19\x01" L"abc");
    EXPECT_EQ(text.size(), 28u);
    EXPECT_EQ(FormatBoardPacketText(L"b", 4, L"").size(), 4u);
}

// Sizes decide where a received body goes: whole packets of at most 830 bytes into a
// node with their body, larger ones as a queued copy with a size-0 node.
TEST(ReceiveRing, SmallAndLargePacketsBySize)
{
    struct Case {
        int payloadChars;
        int expectedNodeSize;
        std::size_t expectedBody;
    };
    // "ID1", U+0001, "4", U+0001 is 6 characters; the body is everything after "ID1" U+0001.
    const std::vector<Case> cases = {{400, 804, 804}, {409, 822, 822}, {410, 0, 824}, {415, 0, 834}};
    for (const Case& c : cases) {
        NoBoards target;
        CBoardPacketReceiver receiver(target, false);
        auto text = TextOf(u"ID1\x01" u"4\x01" + std::u16string(static_cast<std::size_t>(c.payloadChars), u'p'));
        EXPECT_EQ(receiver.ServerPacketReceived(text.data(), Chars(text)), 1);
        CBoardPacketRing& ring = receiver.Ring();
        CBoardPacketRing::Packet packet;
        ASSERT_TRUE(ring.PopServerPacket(packet));
        EXPECT_EQ(packet.size, c.expectedNodeSize) << c.payloadChars;
        EXPECT_EQ(packet.body.size(), c.expectedBody) << c.payloadChars;
        EXPECT_EQ(packet.tag, kServerPacketTag);
        EXPECT_EQ(packet.sender, u"ID1");
    }
}

// The entry itself: routed by the id, in arrival order, a large body never replaced by
// the next large one, the oversized and id-less texts dropped.
TEST(ReceiveRing, EntrySplitsRoutesAndKeepsLargeBodies)
{
    TestContainer container;
    auto board = container.AddBoard(L"ID1");
    CBoardPacketReceiver receiver(container);
    SetActivePacketReceiver(&receiver);

    auto pointer = [](int x) { return ServerPacketText(L"ID1", DRAW_POINTER, boardpkt::EncodePoint({x, 1})); };
    // Two large picture bodies back to back (over 830 bytes each), then small ones.
    auto big = [](const std::wstring& path) {
        return ServerPacketText(L"ID1", DRAW_MARK, boardpkt::EncodeImage({0, 0, L"o", 1, path}));
    };
    std::vector<std::vector<BYTE>> texts = {big(std::wstring(340, L'a')), big(std::wstring(340, L'b')), pointer(1),
                                            pointer(2), pointer(3)};
    ASSERT_GT(texts[0].size(), kSmallPacketMaxBytes);
    for (auto& t : texts)
        EXPECT_EQ(ServerPacketReceivedEntry(t.data(), Chars(t)), 1);

    // Leading separators before the id.
    std::vector<BYTE> leading = TextOf(u"\x01\x01");
    const auto p4 = pointer(4);
    leading.insert(leading.end(), p4.begin(), p4.end());
    EXPECT_EQ(ServerPacketReceivedEntry(leading.data(), Chars(leading)), 1);

    // No id: refused; 38400 bytes or more: taken and dropped.
    std::vector<BYTE> noId = TextOf(u"\x01\x01\x01");
    EXPECT_EQ(ServerPacketReceivedEntry(noId.data(), Chars(noId)), 0);
    std::vector<BYTE> huge = ServerPacketText(L"ID1", DRAW_POINTER, boardpkt::Bytes(38400, 1));
    EXPECT_EQ(ServerPacketReceivedEntry(huge.data(), Chars(huge)), 1);

    ASSERT_TRUE(WaitUntil([&] { return board->TakenCount() == 6; }));
    const auto taken = board->Taken();
    EXPECT_EQ(std::get<PictureRecord>(taken[0]).body.path, std::wstring(340, L'a'));
    EXPECT_EQ(std::get<PictureRecord>(taken[1]).body.path, std::wstring(340, L'b'));
    for (int i = 2; i < 6; ++i)
        EXPECT_EQ(taken[static_cast<std::size_t>(i)], TypedRecord(PointerRecord{i - 1, 1}));
    SetActivePacketReceiver(nullptr);
    EXPECT_EQ(ServerPacketReceivedEntry(leading.data(), Chars(leading)), 0);  // no container
}

TEST(ReceiveRing, FullRingGrowsByOneNodeAndLosesNothing)
{
    using Push = CBoardPacketRing::Push;
    CBoardPacketRing ring;
    const std::uint8_t body[4] = {1, 2, 3, 4};
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(ring.PushServerPacket(u"A", body, i + 1), Push::Taken);
    EXPECT_EQ(ring.NodeCount(), 3u);
    CBoardPacketRing::Packet packet;
    ASSERT_TRUE(ring.PopServerPacket(packet));
    EXPECT_EQ(packet.size, 1);
    // One node free again: the next push reuses it, the one after adds a node.
    ASSERT_EQ(ring.PushServerPacket(u"A", body, 4), Push::Taken);
    EXPECT_EQ(ring.NodeCount(), 3u);
    ASSERT_EQ(ring.PushServerPacket(u"A", body, 1), Push::Taken);
    EXPECT_EQ(ring.NodeCount(), 4u);
    std::vector<int> sizes;
    while (ring.PopServerPacket(packet))
        sizes.push_back(packet.size);
    EXPECT_EQ(sizes, (std::vector<int>{2, 3, 4, 1}));
    EXPECT_EQ(ring.PushServerPacket(u"A", body, 1001), Push::TooLarge);  // bodies over 1000 bytes are dropped
}

// A flood fills the ring to its bound and no further; once it has drained, the ring
// gives back its nodes but a few, and takes packets again.
TEST(ReceiveRing, BoundedByPacketsAndBytesAndShrinksWhenEmpty)
{
    using Push = CBoardPacketRing::Push;
    CBoardPacketRing ring;
    const std::uint8_t body[8] = {};
    // Pushed a little past the bound at most, so that a ring without one fails here.
    std::size_t taken = 0;
    while (taken <= kRingMaxPackets && ring.PushServerPacket(u"A", body, 8) == Push::Taken)
        ++taken;
    ASSERT_EQ(taken, kRingMaxPackets) << "the ring took more packets than its bound";
    EXPECT_EQ(ring.PacketCount(), kRingMaxPackets);
    EXPECT_EQ(ring.NodeCount(), kRingMaxPackets);
    CBoardPacketRing::Packet packet;
    ASSERT_TRUE(ring.PopServerPacket(packet));
    EXPECT_EQ(ring.PushServerPacket(u"A", body, 8), Push::Taken);  // room for one again
    std::size_t popped = 0;
    while (ring.PopServerPacket(packet))
        ++popped;
    EXPECT_EQ(popped, kRingMaxPackets);
    EXPECT_EQ(ring.NodeCount(), kRingIdleNodes);
    EXPECT_EQ(ring.QueuedBytes(), 0u);

    // Large bodies count with their bytes.
    const std::size_t bigBody = kBigPacketLimitBytes - 2;
    std::size_t bigTaken = 0;
    while (bigTaken <= kRingMaxBytes / bigBody &&
           ring.PushServerPacket(u"A", nullptr, 0, std::make_unique<std::vector<std::uint8_t>>(bigBody, 7)) ==
               Push::Taken)
        ++bigTaken;
    ASSERT_EQ(bigTaken, kRingMaxBytes / bigBody) << "the ring took more bytes than its bound";
    EXPECT_LE(ring.QueuedBytes(), kRingMaxBytes);
    while (ring.PopServerPacket(packet))
        EXPECT_EQ(packet.body.size(), bigBody);
    EXPECT_EQ(ring.QueuedBytes(), 0u);
    // The nodes kept go round again without growing.
    for (std::size_t i = 0; i < kRingIdleNodes; ++i)
        ASSERT_EQ(ring.PushServerPacket(u"A", body, 8), Push::Taken);
    EXPECT_EQ(ring.NodeCount(), kRingIdleNodes);
}

TEST(ReceiveRing, ProducersOnManyThreadsLoseNothing)
{
    TestContainer container;
    auto board = container.AddBoard(L"B");
    CBoardPacketReceiver receiver(container);
    std::vector<std::thread> producers;
    for (int t = 0; t < 4; ++t) {
        producers.emplace_back([&receiver, t] {
            for (int i = 0; i < 250; ++i) {
                auto text = ServerPacketText(L"B", DRAW_SCROLL, boardpkt::EncodePoint({t, i}));
                receiver.ServerPacketReceived(text.data(), Chars(text));
            }
        });
    }
    for (auto& p : producers)
        p.join();
    ASSERT_TRUE(WaitUntil([&] { return board->TakenCount() == 1000; }));
    // Each producer's packets arrive in its own order.
    std::vector<int> next(4, 0);
    for (const TypedRecord& d : board->Taken()) {
        const auto& point = std::get<ScrollRecord>(d);
        ASSERT_EQ(point.y, next[static_cast<std::size_t>(point.x)]);
        ++next[static_cast<std::size_t>(point.x)];
    }
}

TEST(ReceiveRing, StoppedReceiverTakesButDropsAndAppliesNothing)
{
    TestContainer container;
    auto board = container.AddBoard(L"B");
    CBoardPacketReceiver receiver(container);
    receiver.StopWorkers();
    auto text = ServerPacketText(L"B", DRAW_SCROLL, boardpkt::EncodePoint({1, 1}));
    EXPECT_EQ(receiver.ServerPacketReceived(text.data(), Chars(text)), 1);
    EXPECT_EQ(receiver.ProcessReceivedPacket(), 0);
    EXPECT_EQ(board->TakenCount(), 0u);
    EXPECT_FALSE(receiver.Ring().HasPacket());
}
