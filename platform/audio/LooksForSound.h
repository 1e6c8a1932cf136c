#pragma once
// Whether a reader has looked for its record stream's sound in vain for long: a server
// that sent nothing for `stalledAfter` while the reader looked, the reader itself running
// and the device not suspended (which sends nothing by design), has stopped: a hung or
// stopped process; a busy machine delays a server by less. The looks count only while they follow each other closely: a reader that was
// held up itself (its process stopped, a busy machine) did not look meanwhile, and the
// server may have sent all along. A device keeps what it captures while its server
// stands still, up to kDeviceKeeps, and the server sends it once it runs again: a reader
// that keeps sound that comes late waits that long before it goes on without it.
//
//     LooksForSound looks(kHeldUp, LooksForSound::kDeviceKeeps);
//     looks.FoundNothing(Clock::now(), lastSound);  // each look that found no sound
//     if (looks.Stalled()) ...                       // the sound ended with the last that came
//     looks.Reset();                                 // sound came, or the device is suspended
#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

namespace platform {

class LooksForSound {
public:
    using Clock = std::chrono::steady_clock;
    // A sound card's buffer behind PulseAudio's device source.
    static constexpr auto kDeviceKeeps = std::chrono::seconds(2);

    // Looks further apart than `heldUp` were not one look after another.
    LooksForSound(Clock::duration heldUp, Clock::duration stalledAfter)
        : m_heldUp(heldUp), m_stalledAfter(stalledAfter)
    {
    }

    // A look at `t` found nothing, the reader having last found sound at `lastSound`: it
    // goes on the span of the looks before it, or begins where the reader last found
    // sound, unless the reader itself was held up in between.
    void FoundNothing(Clock::time_point t, Clock::time_point lastSound)
    {
        if (m_span && t - m_span->second <= m_heldUp)
            m_span->second = t;
        else
            m_span = std::pair{t - lastSound <= m_heldUp ? lastSound : t, t};
    }
    // Waiting for the server until `t` was looking too.
    void LookedUntil(Clock::time_point t)
    {
        if (m_span)
            m_span->second = t;
    }
    // Sound came, or the device is suspended: the looks begin again.
    void Reset() { m_span.reset(); }
    // The looks since the last sound found nothing for as long as a stalled server's.
    bool Stalled() const { return m_span && m_span->second - m_span->first >= m_stalledAfter; }
    // The first look's span and the last's, one look after another; none since sound came.
    std::optional<std::pair<Clock::time_point, Clock::time_point>> Span() const { return m_span; }

private:
    Clock::duration m_heldUp;
    Clock::duration m_stalledAfter;
    std::optional<std::pair<Clock::time_point, Clock::time_point>> m_span;  // the first look's span, the last's
};

}  // namespace platform
