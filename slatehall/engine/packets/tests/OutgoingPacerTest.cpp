// The sender's queue: a gap after a packet holds the later ones back without delaying
// the sender, order is kept, and a flush hands everything on at once.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <vector>

#include "slatehall/engine/packets/OutgoingPacer.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct Delivered {
    int type;
    Clock::time_point at;
};

struct PacerTest : ::testing::Test {
    std::vector<Delivered> delivered;
    COutgoingPacer pacer{[this](int type, const std::wstring&, boardpkt::ByteView body) {
        EXPECT_EQ(body.size(), 1u);
        delivered.push_back({type, Clock::now()});
    }};
    void Send(int type, std::chrono::milliseconds gap = 0ms) { pacer.Send(type, L"page", boardpkt::Bytes{1}, gap); }
    bool PumpUntil(std::size_t count)
    {
        const auto deadline = Clock::now() + 5s;
        while (delivered.size() < count && Clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return delivered.size() >= count;
    }
};

TEST_F(PacerTest, PacketsWithoutAGapGoAtOnceInOrder)
{
    for (int type = 1; type <= 5; ++type)
        Send(type);
    ASSERT_EQ(delivered.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(delivered[i].type, i + 1);
    EXPECT_EQ(pacer.Waiting(), 0u);
}

TEST_F(PacerTest, AGapHoldsTheNextPacketsBackWithoutWaitingInTheSender)
{
    constexpr auto kGap = 30ms;
    const auto start = Clock::now();
    Send(1, kGap);
    Send(2, kGap);
    Send(3);
    Send(4);
    EXPECT_LT(Clock::now() - start, kGap) << "the sender waited";
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(pacer.Waiting(), 3u);

    ASSERT_TRUE(PumpUntil(4));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(delivered[i].type, i + 1);
    EXPECT_GE(delivered[1].at - delivered[0].at, kGap);
    EXPECT_GE(delivered[2].at - delivered[1].at, kGap);
    EXPECT_EQ(pacer.Waiting(), 0u);

    // Once the gap has passed, a packet goes at once again.
    const auto after = delivered[2].at + kGap;
    while (Clock::now() < after)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    Send(5);
    EXPECT_EQ(delivered.size(), 5u);
}

TEST_F(PacerTest, FlushHandsEverythingOnAtOnce)
{
    Send(1, 10s);
    Send(2, 10s);
    Send(3);
    ASSERT_EQ(delivered.size(), 1u);
    pacer.Flush();
    ASSERT_EQ(delivered.size(), 3u);
    EXPECT_EQ(delivered[1].type, 2);
    EXPECT_EQ(delivered[2].type, 3);
}

}  // namespace
