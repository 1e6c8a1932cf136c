#pragma once
// When the samples of a sound stream were heard, from the stream's own position. A
// sound server delivers the samples at the device's pace, holes included, so the
// stream's position, against the moment a sample reached the reader, gives the moment
// every sample was heard. A sample reaches the reader no sooner than it was heard, but
// may come later (the reader held up, a busy machine): the soonest any sample came,
// against its position, marks the stream's clock, and sound that comes late keeps the
// time its position gives it. The mark is the soonest over the last kWindow, so that
// when the stream has lost sound the server did not report (its buffer overran), and
// every sample comes later from then on, the mark follows once the window has passed.
// A break the server reports (the device suspended, the stream moved) starts the clock
// afresh.
//
// Arrivals are not the only marks: the server tells, when asked, how far it had
// recorded into the stream at a moment (Mark). That mark does not depend on when the
// reader got to the sound, so after a fresh start or a long hold-up, when every
// arrival is late, the sound that was only late still keeps its time.
#include <algorithm>
#include <chrono>
#include <deque>
#include <optional>

namespace platform {

class StreamClock {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr auto kWindow = std::chrono::seconds(10);

    // The moment the stream's sample at `position` seconds was heard, when by `now`
    // the reader had received `received` seconds of the stream.
    Clock::time_point Heard(Clock::time_point now, double received, double position);
    // The stream's sample at `position` seconds had been heard by `at`.
    void Mark(Clock::time_point at, double position);
    void Restart() { m_marks.clear(); }
    // When the stream's first sample was heard by the soonest mark kept (none kept after
    // a restart), whatever their age.
    std::optional<Clock::time_point> Origin() const
    {
        return m_marks.empty() ? std::nullopt : std::optional<Clock::time_point>(m_marks.front().origin);
    }

    // When the server made an answer that was processed here at `processed`, `age`
    // after the server's own timestamp of it: an answer may wait behind the sound sent
    // before it. No sooner than it was `asked` for, whatever a stepped wall clock says.
    static Clock::time_point AnswerMade(Clock::time_point asked, Clock::time_point processed, Clock::duration age)
    {
        return processed - std::min(age, processed - asked);
    }

private:
    struct Entry {
        Clock::time_point at;      // when it was taken
        Clock::time_point origin;  // when the stream's first sample was heard, by it
    };
    // The marks of the window that no later one undercuts: their origins rise, the
    // first is the soonest.
    std::deque<Entry> m_marks;
};

}  // namespace platform
