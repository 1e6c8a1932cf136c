#include "platform/audio/StreamClock.h"

#include <gtest/gtest.h>

#include <chrono>

using platform::StreamClock;

namespace {

// Moments as seconds from an hour into the steady clock.
using Steady = std::chrono::steady_clock;
Steady::time_point At(double seconds)
{
    return Steady::time_point(std::chrono::hours(1)) +
           std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(seconds));
}
double SecondsOf(Steady::time_point t)
{
    return std::chrono::duration<double>(t - Steady::time_point(std::chrono::hours(1))).count();
}

}  // namespace

// A stream of 60 ms buffers whose sound at `p` seconds into it was heard at p; each
// buffer reaches the reader 5 ms after its last sample was heard unless it is held up.
constexpr double kBuffer = 0.06;
constexpr double kPipe = 0.005;

TEST(StreamClock, SoundThatComesLateKeepsTheTimeOfItsPosition)
{
    StreamClock clock;
    int i = 0;
    for (; i < 50; ++i) {
        const double end = kBuffer * (i + 1);
        EXPECT_NEAR(SecondsOf(clock.Heard(At(end + kPipe), end, end - kBuffer)), end - kBuffer + kPipe, 1e-6) << i;
    }
    // The reader is held up from 3.0 s to 3.9 s; then it reads the 15 buffers it
    // missed at once, with all of the stream up to then received...
    for (; i < 65; ++i) {
        const double start = kBuffer * i;
        EXPECT_NEAR(SecondsOf(clock.Heard(At(3.9 + 0.001 * (i - 50)), 3.9 - kPipe, start)), start + kPipe, 1e-6) << i;
    }
    // ... or held up again, while the stream trickles in behind the buffer it reads.
    for (; i < 80; ++i) {
        const double start = kBuffer * i;
        EXPECT_NEAR(SecondsOf(clock.Heard(At(6.0), start + kBuffer, start)), start + kPipe, 1e-6) << i;
    }
}

// From 2 s on every sample comes 0.5 s later than its position says: the stream lost
// sound the server did not report. The clock keeps its mark until that mark has left
// the window, then takes the new one.
TEST(StreamClock, SoundLostUnreportedMovesTheClockOnceTheWindowHasPassed)
{
    StreamClock clock;
    const double window = std::chrono::duration<double>(StreamClock::kWindow).count();
    double lastSoon = 0;
    for (int i = 0; kBuffer * i < 2 + window + 1; ++i) {
        const double end = kBuffer * (i + 1);
        const double late = end > 2 ? 0.5 : 0;
        const double now = end + kPipe + late;
        if (late == 0)
            lastSoon = now;
        const double expected = end - kBuffer + kPipe + (now > lastSoon + window ? 0.5 : 0);
        EXPECT_NEAR(SecondsOf(clock.Heard(At(now), end, end - kBuffer)), expected, 1e-6) << now;
    }
}

// A break the server reports (the device suspended for 1.5 s): the clock starts
// afresh from the next buffer, however much later it comes.
TEST(StreamClock, ARestartTakesTheNextMark)
{
    StreamClock clock;
    for (int i = 0; i < 20; ++i) {
        const double end = kBuffer * (i + 1);
        clock.Heard(At(end + kPipe), end, end - kBuffer);
    }
    clock.Restart();
    const double end = kBuffer * 21;
    EXPECT_NEAR(SecondsOf(clock.Heard(At(end + 1.5 + kPipe), end, end - kBuffer)), end - kBuffer + 1.5 + kPipe, 1e-6);
}

// A restart while the reader is held up: every arrival after it is late, as the reader
// gets only what the client library had when it runs again. The server's count of what
// it recorded dates the sound as it was heard; a late answer moves nothing.
TEST(StreamClock, TheServersCountDatesLateSoundAfterARestart)
{
    StreamClock clock;
    for (int i = 0; i < 20; ++i) {
        const double end = kBuffer * (i + 1);
        clock.Heard(At(end + kPipe), end, end - kBuffer);
    }
    clock.Restart();
    // From here the stream's sound at p was heard at 1.5 + p. The reader runs again at
    // 4.0 s, when the server has recorded 2.5 s of the stream but the reader has 1.5 s.
    clock.Mark(At(4.0), 2.5);
    EXPECT_NEAR(SecondsOf(clock.Heard(At(4.0), 1.5, 1.2)), 2.7, 1e-6);
    clock.Mark(At(5.0), 2.6);  // an answer that came late
    EXPECT_NEAR(SecondsOf(clock.Heard(At(5.0), 1.56, 1.26)), 2.76, 1e-6);
}

// The server's answer to a request for the stream's timing is dated by its own
// timestamp: one that waited 0.1 s behind a backlog of sound was made 0.1 s before it
// came; a wall clock that stepped back or ahead cannot date it before the request.
TEST(StreamClock, TheServersAnswerIsDatedByItsOwnTimestamp)
{
    const struct {
        double asked, processed, age, made;
    } answers[] = {{1.0, 1.2, 0.1, 1.1}, {1.0, 1.2, 0.0, 1.2}, {1.0, 1.2, 3600.0, 1.0}};
    for (const auto& a : answers)
        EXPECT_NEAR(SecondsOf(StreamClock::AnswerMade(
                        At(a.asked), At(a.processed),
                        std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(a.age)))),
                    a.made, 1e-6)
            << a.age;
}
