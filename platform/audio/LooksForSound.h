#pragma once
// Whether a sound server has stopped sending a record stream, as its reader finds out
// by looking for sound. A server that sent nothing for kServerStalled while the reader
// looked, the reader itself running and the device not suspended (which sends nothing
// by design), has stopped: a hung or stopped process; a busy machine delays a server by
// less. The looks count only while they follow each other closely: a reader that was
// held up itself (its process stopped, a busy machine) did not look meanwhile, and the
// server may have sent all along.
//
//     LooksForSound looks(kHeldUp);
//     looks.FoundNothing(Clock::now(), lastSound);  // each look that found no sound
//     if (looks.Stalled()) ...                       // the sound ended with the last that came
//     looks.Reset();                                 // sound came, or the device is suspended
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>

#include "platform/audio/StreamTiming.h"

namespace platform {

class LooksForSound {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr auto kServerStalled = std::chrono::seconds(1);

    // Looks further apart than `heldUp` were not one look after another.
    explicit LooksForSound(Clock::duration heldUp) : m_heldUp(heldUp) {}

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
    // The looks since the last sound found nothing for kServerStalled.
    bool Stalled() const { return m_span && m_span->second - m_span->first >= kServerStalled; }
    // The first look's span and the last's, one look after another; none since sound came.
    std::optional<std::pair<Clock::time_point, Clock::time_point>> Span() const { return m_span; }

private:
    Clock::duration m_heldUp;
    std::optional<std::pair<Clock::time_point, Clock::time_point>> m_span;  // the first look's span, the last's
};

// Whether the sound server stood still while its reader looked for sound, by the
// server's own figures rather than by how long the reader waited, so that a stretch
// without sound is found however short. While nothing comes, the reader keeps one
// question about the stream's timing out to the server; the server answers when it
// runs, and stamps its answer with when it made it. An answer made kStoodStill or more
// after it was asked, the reader looking all that time (it was not held up itself: its
// question may not have left until it ran again), says that the server did nothing
// meanwhile: its device heard nothing for the stream, and what it sends for that time
// once it runs again is made up. A running server answers within a few milliseconds,
// one on a busy machine within its turn on the processor, far below kStoodStill.
//
//     standstill.FoundNothing(loop, stream, now, lastSound);  // each look that found nothing
//     if (auto ranAgain = standstill.SoundCame(looks, wait)) // before looks.Reset()
//         ... the sound is missing from the end of the last that came to *ranAgain
//     standstill.Reset();                                    // the device is suspended
class ServerStandstill {
public:
    using Clock = LooksForSound::Clock;
    static constexpr auto kStoodStill = std::chrono::milliseconds(250);
    // The server sends a record stream's sound in pieces of tens of milliseconds: a look
    // that finds nothing this long after the last asks, no sooner than this after the
    // question before.
    static constexpr auto kAskAfter = std::chrono::milliseconds(60);

    explicit ServerStandstill(Clock::duration heldUp) : m_heldUp(heldUp) {}

    // A look at `now` found nothing, sound having last come at `lastSound`: the question
    // goes out, unless one is out. An answer that came tells whether the server stood
    // still until it made it; then the next look asks again. Main loop's lock held.
    void FoundNothing(pa_threaded_mainloop* loop, pa_stream* stream, Clock::time_point now, Clock::time_point lastSound)
    {
        Collect();
        if (!m_out && now - lastSound >= kAskAfter && (!m_lastAsk || now - *m_lastAsk >= kAskAfter)) {
            m_out = m_request.Ask(loop, stream);
            m_lastAsk = now;
        }
    }
    // Sound came: the moment the server ran again when it stood still since the sound
    // before (the answer it made then), judged by the reader's `looks` since that sound.
    // A question still out is waited for (`wait` waits on the request; the server runs,
    // it just sent sound) when its answer could show a stand-still. The questions are over.
    std::optional<Clock::time_point> SoundCame(const LooksForSound& looks,
                                               const std::function<void(StreamTimingRequest&)>& wait)
    {
        if (m_out && m_request.Waiting() && Clock::now() - m_request.Asked() >= kStoodStill)
            wait(m_request);
        Collect();
        const std::optional<Clock::time_point> ranAgain = m_ranAgain;
        const std::optional<Clock::time_point> firstAsked = m_firstAsked;
        Reset();
        const auto span = looks.Span();
        // The reader looked from before it asked until the server answered.
        if (!ranAgain || !span || !firstAsked || span->first > *firstAsked || span->second + m_heldUp < *ranAgain)
            return std::nullopt;
        return ranAgain;
    }
    void Reset()
    {
        m_request.GiveUp();
        m_out = false;
        m_ranAgain.reset();
        m_firstAsked.reset();
        m_lastAsk.reset();
    }

private:
    // Takes in the answer that came, if any.
    void Collect()
    {
        if (!m_out || m_request.Waiting())
            return;
        m_out = false;
        const std::optional<StreamTiming> answer = m_request.Answer();
        m_request.GiveUp();
        if (!answer || !answer->made)
            return;
        if (*answer->made - m_request.Asked() >= kStoodStill) {
            m_ranAgain = std::max(m_ranAgain.value_or(*answer->made), *answer->made);
            if (!m_firstAsked)
                m_firstAsked = m_request.Asked();
        }
    }

    Clock::duration m_heldUp;
    StreamTimingRequest m_request;
    bool m_out = false;                             // a question is out (or its answer not taken in)
    std::optional<Clock::time_point> m_ranAgain;    // the server ran again, having stood still
    std::optional<Clock::time_point> m_firstAsked;  // the question that found it standing
    std::optional<Clock::time_point> m_lastAsk;
};

}  // namespace platform
