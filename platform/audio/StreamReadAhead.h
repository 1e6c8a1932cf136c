#pragma once
// A record stream's sound moved out of the client library as it comes, on the library's
// own thread (the stream's read callback). The library keeps a buffer of its own, as
// long as the server's backlog, that drops what comes without a word once it is full:
// back from a hold-up, the library reads on everything that waited at the server while
// the reader may still be behind. Held here instead, up to a bound (past it the pieces
// stay in the stream, as before), nothing is lost to it.
//
// It also asks for the server's count the moment sound comes again after a while
// without any, before the library reads on: a server whose backlog for the stream was
// full takes sound again only once the library has read most of what waited, so that
// count is where the sound it takes again starts (StreamTiming.h).
//
// Everything here is used on the main loop's thread or with its lock held.
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "platform/audio/StreamTiming.h"

namespace platform {

class StreamReadAhead {
public:
    using Clock = StreamTiming::Clock;

    // Takes `stream`'s sound as it comes, holding `backlogs` times the server's backlog
    // for the stream at the most (the backlog it settled on); holes in it are filled
    // with `silence`. Sound that comes after `quiet` without any has the server asked
    // for its count. Signals `loop` whenever the stream has sound. Made before the
    // stream is connected, so that it takes the first sound too.
    StreamReadAhead(pa_threaded_mainloop* loop, pa_stream* stream, std::size_t backlogs, std::uint8_t silence,
                    Clock::duration quiet);
    // Stops taking sound and gives up an answer still due; before the stream goes.
    ~StreamReadAhead();
    StreamReadAhead(const StreamReadAhead&) = delete;
    StreamReadAhead& operator=(const StreamReadAhead&) = delete;

    // Moves what the stream holds here, up to the bound; false when the stream would not
    // give its sound (not ready, or failed).
    bool TakeIn();
    // The next piece, none when nothing waits (TakeIn first for what the bound left in
    // the stream).
    std::optional<std::vector<std::uint8_t>> Take();
    // The bytes the library received from the server, holes included.
    std::uint64_t Received() const;
    // The count asked for when sound last came again after a while without any, if it
    // was asked for at `since` or later and answered with a count.
    std::optional<StreamTiming> CameBack(Clock::time_point since) const;

    // Whether the server may have dropped sound of the stream since `since`: it drops
    // only once its backlog for the stream is full, which needs the library to have
    // taken nothing from it for about as long as that backlog. A reader that was only
    // late (a busy machine), its library taking the sound all along, lost nothing there,
    // however the server's count is dated.
    bool MayHaveDropped(Clock::time_point since) const;

    // Where the sound the server kept before it dropped some ends, in bytes of the
    // stream, with the reader at `position` and last there before a hold-up at `since`.
    // The count asked for as the library came back (CameBack) is exactly there. Without
    // it, the server took sound again once the reader made room, near `back`, when the
    // reader came back, on its new count, whose first sample was heard at `serverOrigin`.
    // Whole frames of `frameBytes`, never before `position`.
    struct KeptEnd {
        std::uint64_t at = 0;
        std::optional<StreamTiming> cameBack;
    };
    KeptEnd KeptUntil(Clock::time_point since, Clock::time_point back, Clock::time_point serverOrigin,
                      double bytesPerSecond, std::size_t frameBytes, std::uint64_t position) const;

private:
    static void Readable(pa_stream* stream, std::size_t, void* self);

    pa_threaded_mainloop* m_loop;
    pa_stream* m_stream;
    std::size_t m_backlogs;
    std::uint8_t m_silence;
    Clock::duration m_quiet;
    std::deque<std::vector<std::uint8_t>> m_pieces;
    std::size_t m_bytes = 0;        // in m_pieces
    std::uint64_t m_takenIn = 0;    // bytes moved out of the stream
    Clock::time_point m_lastCame;   // when the stream last had sound
    // The last times the stream had no sound for longer than `quiet`: when each ended
    // and how long it was, the newest last.
    static constexpr std::size_t kQuietsKept = 8;
    std::deque<std::pair<Clock::time_point, Clock::duration>> m_quiets;
    StreamTimingRequest m_cameBack;
};

// The server's count this much behind the stream's clock is sound the server dropped
// (its backlog full); less is the jitter of the two ways of dating.
inline constexpr std::chrono::milliseconds kDropSlack{60};

// The sound a server dropped, as heard: from where the sound it kept, `kept` long, ends
// on the old count, whose first sample was heard at `oldOrigin`, to where the same place
// falls on the new count, whose first sample was heard at `newOrigin`. None when the new
// count runs behind the old one by no more than the slack.
std::optional<std::pair<StreamTiming::Clock::time_point, StreamTiming::Clock::time_point>> DroppedStretch(
    StreamTiming::Clock::time_point oldOrigin, StreamTiming::Clock::time_point newOrigin,
    StreamTiming::Clock::duration kept);

// Tests bring a reader back from a hold-up later than the client library (`variable`,
// in milliseconds), as a busy machine gives the reading thread its turn late: the library
// reads what waited meanwhile and the server takes sound again before the reader dates
// any. Called with `loop`'s lock held, it waits that long with the lock released; whether
// it waited.
bool ComeBackLateInTests(pa_threaded_mainloop* loop, const char* variable);

// A test's setting of `variable`, in milliseconds: tests shorten the backlog a server
// keeps for a reader, to hold the reader past it within a short hold, or bring the reader
// back from a hold-up later than the library, as a busy machine gives its thread its turn
// late. None when unset or not above zero.
std::optional<std::chrono::milliseconds> TestMilliseconds(const char* variable);

}  // namespace platform
