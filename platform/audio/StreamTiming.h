#pragma once
// Asking a PulseAudio server how far it has recorded into a record stream, and when:
// the mark that dates a stream's sound without regard to when the reader got to it
// (StreamClock::Mark). The answer may wait behind the sound sent before it (a reader
// held up with a backlog): it is dated by the server's own timestamp, not by when it
// came.
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <chrono>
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
};

// Asks the server for `stream`'s timing. Called with the main loop's lock held; waits
// for the answer, for the stream or the connection to fail, or until `deadline()`
// (looked at again whenever the loop wakes: a stop may bring it nearer).
StreamTiming AskStreamTiming(pa_threaded_mainloop* loop, pa_context* context, pa_stream* stream,
                             const std::function<StreamTiming::Clock::time_point()>& deadline);

}  // namespace platform
