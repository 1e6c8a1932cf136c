#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/PktBuffData.h"

namespace {

using common::CPktBuffData;
using common::RingLimits;
using common::RingPush;

struct Text {
    std::string text;
    std::unique_ptr<std::vector<char>> big;  // an entry that owns memory
};

RingPush PushText(CPktBuffData<Text>& ring, const std::string& text)
{
    return ring.Push(text.size(), [&](Text& entry) { entry.text = text; });
}

std::string PopText(CPktBuffData<Text>& ring)
{
    std::string out = "<empty>";
    ring.Pop([&](Text& entry) { out = std::move(entry.text); });
    return out;
}

TEST(PktBuffData, KeepsArrivalOrderWhileGrowingAndReusingNodes)
{
    // Pushes and pops interleaved so that the ring grows while its read cursor sits in
    // the middle of the circle: a new node must go in behind the newest entry.
    CPktBuffData<Text> ring;
    int pushed = 0;
    int popped = 0;
    for (int round = 0; round < 6; ++round) {
        for (int i = 0; i < 5 + round; ++i)
            ASSERT_EQ(PushText(ring, std::to_string(pushed++)), RingPush::Taken);
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(PopText(ring), std::to_string(popped++));
    }
    EXPECT_EQ(ring.Count(), static_cast<std::size_t>(pushed - popped));
    while (popped < pushed)
        ASSERT_EQ(PopText(ring), std::to_string(popped++));
    EXPECT_FALSE(ring.HasEntry());
    EXPECT_EQ(ring.Bytes(), 0u);
    EXPECT_EQ(PopText(ring), "<empty>");
}

TEST(PktBuffData, RefusesAtEitherBoundAndTakesAgainOnceDrained)
{
    struct Case {
        RingLimits limits;
        std::vector<std::string> taken;  // pushed in order, all taken
        std::string refused;             // the next push, refused
    } cases[] = {
        {{3, 1000, 64}, {"a", "b", "c"}, "d"},
        {{100, 10, 64}, {"12345", "6789"}, "ab"},
        {{100, 10, 64}, {"1234567890"}, "x"},
        {{100, 4, 64}, {}, "12345"},
    };
    for (const auto& c : cases) {
        CPktBuffData<Text> ring(c.limits);
        for (const auto& text : c.taken)
            ASSERT_EQ(PushText(ring, text), RingPush::Taken) << text;
        EXPECT_EQ(PushText(ring, c.refused), RingPush::Full) << c.refused;
        // A refused push changes nothing: what was taken comes out whole, in order.
        EXPECT_EQ(ring.Count(), c.taken.size());
        for (const auto& text : c.taken)
            EXPECT_EQ(PopText(ring), text);
        if (c.refused.size() <= c.limits.maxBytes) {
            EXPECT_EQ(PushText(ring, c.refused), RingPush::Taken);
        }
    }
}

TEST(PktBuffData, GivesBackIdleNodesWhenItRunsEmpty)
{
    CPktBuffData<Text> ring(RingLimits{1000, 1 << 20, 4});
    for (int i = 0; i < 50; ++i)
        ring.Push(1, [&](Text& entry) { entry.big = std::make_unique<std::vector<char>>(4096); });
    EXPECT_EQ(ring.NodeCount(), 50u);
    for (int i = 0; i < 49; ++i)
        ring.Pop([](Text&) {});
    EXPECT_EQ(ring.NodeCount(), 50u);  // not empty yet: every node stays
    ring.Pop([](Text&) {});
    EXPECT_EQ(ring.NodeCount(), 4u);
    // The kept nodes still form a working ring.
    for (int i = 0; i < 10; ++i)
        PushText(ring, std::to_string(i));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(PopText(ring), std::to_string(i));
    ring.Clear();
    EXPECT_EQ(ring.NodeCount(), 1u);
}

TEST(PktBuffData, OldestStaysInPlaceUntilReleased)
{
    CPktBuffData<Text> ring;
    PushText(ring, "first");
    const Text* oldest = ring.Oldest();
    ASSERT_NE(oldest, nullptr);
    // Pushes while the oldest is being written out neither move nor overwrite it.
    for (int i = 0; i < 20; ++i)
        PushText(ring, std::to_string(i));
    EXPECT_EQ(ring.Oldest(), oldest);
    EXPECT_EQ(oldest->text, "first");
    ring.ReleaseOldest();
    EXPECT_EQ(ring.Oldest()->text, "0");
}

TEST(PktBuffData, ConsumerSleepsUntilAPushOrItsStop)
{
    CPktBuffData<Text> ring;
    std::atomic<bool> stop{false};
    std::vector<std::string> received;
    std::thread consumer([&] {
        while (ring.WaitForEntry([&] { return stop.load(); }))
            received.push_back(PopText(ring));
    });
    for (int i = 0; i < 1000; ++i)
        PushText(ring, std::to_string(i));
    // The consumer takes everything, then sleeps; the stop wakes it.
    while (ring.HasEntry())
        std::this_thread::yield();
    stop = true;
    ring.WakeWaiters();
    consumer.join();
    ASSERT_EQ(received.size(), 1000u);
    for (int i = 0; i < 1000; ++i)
        EXPECT_EQ(received[static_cast<std::size_t>(i)], std::to_string(i));
}

TEST(PktBlockRing, CopiesBlocksOfOneToCapacityBytes)
{
    common::CPktBlockRing<8> ring;
    const char data[9] = "abcdefgh";
    EXPECT_FALSE(ring.Push(data, 0));
    EXPECT_FALSE(ring.Push(data, 9));
    EXPECT_FALSE(ring.Push(nullptr, 3));
    EXPECT_TRUE(ring.Push(data, 8));
    EXPECT_TRUE(ring.Push(data + 5, 3));
    EXPECT_EQ(ring.Count(), 2);
    char out[8] = {};
    int length = 0;
    ASSERT_TRUE(ring.Pop(out, length));
    EXPECT_EQ(std::string(out, static_cast<std::size_t>(length)), "abcdefgh");
    ASSERT_TRUE(ring.Pop(out, length));
    EXPECT_EQ(std::string(out, static_cast<std::size_t>(length)), "fgh");
    EXPECT_FALSE(ring.Pop(out, length));
    EXPECT_FALSE(ring.OldestUsed());

    // Taken by swapping buffers: the block comes out whole, and the node that gets the
    // old buffer in exchange carries later blocks just as well.
    std::vector<char> block(5, 'x');
    for (const std::string text : {"ab", "cdefgh", "i"}) {
        ASSERT_TRUE(ring.Push(text.data(), static_cast<int>(text.size())));
        ASSERT_TRUE(ring.Pop(block));
        EXPECT_EQ(std::string(block.begin(), block.end()), text);
    }
    EXPECT_FALSE(ring.Pop(block));
    EXPECT_EQ(std::string(block.begin(), block.end()), "i");
}

}  // namespace
