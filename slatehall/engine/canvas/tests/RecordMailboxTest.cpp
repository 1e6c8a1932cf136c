// The record queue between the packet workers and a window: arrival order, one wake-up
// per batch, drains that nest (a record whose handler runs the event loop), a window
// that is gone, and records from many threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "slatehall/engine/canvas/RecordMailbox.h"

namespace {

// Records told apart by a number they carry (as a zoom value).
CanvasRecord Numbered(int number)
{
    CanvasRecord record;
    record.typed = ZoomRecord{number};
    return record;
}

int NumberOf(const CanvasRecord& record) { return std::get<ZoomRecord>(record.typed).zoom; }

}  // namespace

TEST(RecordMailbox, RecordsComeOutInOrderWithOneWakeUpPerBatch)
{
    int wakes = 0;
    CRecordMailbox mailbox([&] { return ++wakes, true; });
    for (int i = 0; i < 600; ++i)
        mailbox.Push(Numbered(i));
    EXPECT_EQ(wakes, 1);
    EXPECT_EQ(mailbox.Size(), 600u);
    std::vector<int> seen;
    const auto apply = [&](CanvasRecord& r) { seen.push_back(NumberOf(r)); };
    // A drain takes one batch and asks for the next while records are left.
    mailbox.Drain(apply);
    EXPECT_EQ(seen.size(), CRecordMailbox::kDrainBatch);
    EXPECT_EQ(wakes, 2);
    while (mailbox.Size() > 0)
        mailbox.Drain(apply);
    ASSERT_EQ(seen.size(), 600u);
    for (int i = 0; i < 600; ++i)
        EXPECT_EQ(seen[static_cast<std::size_t>(i)], i);
}

// A record's handler may run the event loop (a content deletion waits that way); the
// drain that starts there leaves the records to the one running, and no record is
// left waiting without a wake-up afterwards.
TEST(RecordMailbox, NestedDrainKeepsOrderAndLosesNoWakeUp)
{
    int wakes = 0;
    CRecordMailbox mailbox([&] { return ++wakes, true; });
    std::vector<int> seen;
    std::function<void(CanvasRecord&)> apply = [&](CanvasRecord& r) {
        seen.push_back(NumberOf(r));
        if (NumberOf(r) == 1) {
            mailbox.Push(Numbered(2));
            mailbox.Drain(apply);  // the nested event loop handles the wake-up
        }
    };
    mailbox.Push(Numbered(1));
    mailbox.Drain(apply);
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    const int before = wakes;
    mailbox.Push(Numbered(3));
    EXPECT_EQ(wakes, before + 1) << "a record waits without a wake-up";
    mailbox.Drain(apply);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
}

TEST(RecordMailbox, NothingWaitsForAWindowThatIsGone)
{
    CRecordMailbox mailbox([] { return false; });
    mailbox.Push(Numbered(1));
    EXPECT_EQ(mailbox.Size(), 0u);
}

TEST(RecordMailbox, ProducersOnManyThreadsLoseNothing)
{
    std::atomic<int> wakes{0};
    CRecordMailbox mailbox([&] { return ++wakes, true; });
    std::vector<std::thread> producers;
    std::atomic<int> finished{0};
    for (int t = 0; t < 4; ++t)
        producers.emplace_back([&mailbox, &finished, t] {
            for (int i = 0; i < 500; ++i)
                mailbox.Push(Numbered(t * 1000 + i));
            ++finished;
        });
    std::vector<int> next(4, 0);
    std::size_t taken = 0;
    const auto apply = [&](CanvasRecord& r) {
        const int producer = NumberOf(r) / 1000;
        EXPECT_EQ(NumberOf(r) % 1000, next[static_cast<std::size_t>(producer)]++);
        ++taken;
    };
    // Drained while the producers push, until they are done and nothing is left (or a
    // drain stops taking what is there).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (taken < 2000 && !(finished == 4 && mailbox.Size() == 0) && std::chrono::steady_clock::now() < deadline)
        mailbox.Drain(apply);
    for (auto& p : producers)
        p.join();
    mailbox.Drain(apply);
    EXPECT_EQ(taken, 2000u) << "records lost, or left in the mailbox by every drain";
    EXPECT_EQ(mailbox.Size(), 0u);
}
