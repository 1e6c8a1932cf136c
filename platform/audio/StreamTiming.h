#pragma once
// Asking a PulseAudio server how far it has recorded into a record stream, and when:
// the mark that dates a stream's sound without regard to when the reader got to it
// (StreamClock::Mark). The answer may wait behind the sound sent before it (a reader
// held up with a backlog): it is dated by the server's own timestamp, not by when it
// came.
//
// The server's count is the bytes it took into the stream: while its backlog for the
// stream is full it drops what the source records and the count stands still, so a
// count asked for then is exactly where the sound the server takes again will start.
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace platform {

struct StreamTiming {
    using Clock = std::chrono::steady_clock;
    // The server answered at all (a stopped or hung server does not).
    bool answered = false;
    // The stream's sample at `position` seconds had been heard by `heard`; none when the
    // answer gave no usable count.
    std::optional<Clock::time_point> heard;
    double position = 0;
    // The server's count in bytes (`position` is it in seconds); with `heard`.
    std::uint64_t written = 0;
    // When the server made its answer, by its own timestamp (no sooner than asked).
    std::optional<Clock::time_point> made;
};

// A request for a stream's timing that does not wait for its answer: made on the main
// loop's thread (in a stream callback) or with its lock held. The answer is taken in on
// the main loop's thread, which is then signalled. Asking again, or ending the request,
// gives up an answer still due.
class StreamTimingRequest {
public:
    StreamTimingRequest() = default;
    ~StreamTimingRequest() { GiveUp(); }
    StreamTimingRequest(const StreamTimingRequest&) = delete;
    StreamTimingRequest& operator=(const StreamTimingRequest&) = delete;

    // Sends the request; false when it could not be sent (the stream is not ready).
    bool Ask(pa_threaded_mainloop* loop, pa_stream* stream);
    // Whether a request was sent and is neither answered nor given up.
    bool Waiting() const;
    // The answer (main loop's lock held); none until it came.
    std::optional<StreamTiming> Answer() const;
    // When the request was sent.
    StreamTiming::Clock::time_point Asked() const { return m_asked; }
    // Waits (main loop's lock held) for the answer, for the stream or the connection to
    // fail, or until `deadline()` (looked at again whenever the loop wakes).
    void Wait(pa_context* context, pa_stream* stream,
              const std::function<StreamTiming::Clock::time_point()>& deadline);
    void GiveUp();

private:
    static void Answered(pa_stream* stream, int success, void* self);

    pa_threaded_mainloop* m_loop = nullptr;
    pa_operation* m_operation = nullptr;
    StreamTiming::Clock::time_point m_asked;
    std::optional<StreamTiming> m_answer;
};

// Asks the server for `stream`'s timing. Called with the main loop's lock held; waits
// for the answer, for the stream or the connection to fail, or until `deadline()`
// (looked at again whenever the loop wakes: a stop may bring it nearer).
StreamTiming AskStreamTiming(pa_threaded_mainloop* loop, pa_context* context, pa_stream* stream,
                             const std::function<StreamTiming::Clock::time_point()>& deadline);

}  // namespace platform
