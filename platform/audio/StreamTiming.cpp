#include "platform/audio/StreamTiming.h"

#include <pulse/rtclock.h>
#include <pulse/timeval.h>

#include "platform/audio/StreamClock.h"

namespace platform {

namespace {

using Clock = StreamTiming::Clock;

struct Request {
    pa_threaded_mainloop* loop = nullptr;
    Clock::time_point asked;
    Clock::time_point made;
    bool answered = false;
    bool good = false;
};

void Answered(pa_stream* stream, int success, void* self)
{
    auto* request = static_cast<Request*>(self);
    const Clock::time_point processed = Clock::now();
    request->made = processed;
    request->good = success != 0;
    if (const pa_timing_info* timing = success ? pa_stream_get_timing_info(stream) : nullptr)
        request->made = StreamClock::AnswerMade(request->asked, processed,
                                                std::chrono::microseconds(pa_timeval_age(&timing->timestamp)));
    request->answered = true;
    pa_threaded_mainloop_signal(request->loop, 0);
}

void TimerFired(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* loop)
{
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
}

}  // namespace

StreamTiming AskStreamTiming(pa_threaded_mainloop* loop, pa_context* context, pa_stream* stream,
                             const std::function<Clock::time_point()>& deadline)
{
    Request request;
    request.loop = loop;
    request.asked = Clock::now();
    StreamTiming result;
    pa_operation* asked = pa_stream_update_timing_info(stream, Answered, &request);
    if (!asked)
        return result;
    for (;;) {
        if (request.answered || pa_operation_get_state(asked) != PA_OPERATION_RUNNING ||
            pa_stream_get_state(stream) != PA_STREAM_READY)
            break;
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline() - Clock::now());
        if (left.count() <= 0)
            break;
        pa_time_event* timer = pa_context_rttime_new(context, pa_rtclock_now() + left.count(), TimerFired, loop);
        pa_threaded_mainloop_wait(loop);
        if (timer)
            pa_threaded_mainloop_get_api(loop)->time_free(timer);
    }
    if (!request.answered)
        pa_operation_cancel(asked);  // its answer, should it come, calls nothing
    pa_operation_unref(asked);
    result.answered = request.answered;
    const pa_timing_info* timing = request.answered && request.good ? pa_stream_get_timing_info(stream) : nullptr;
    if (!timing || timing->write_index_corrupt || timing->write_index < 0)
        return result;
    // The last sample the server had put in the stream was heard the source's latency
    // before the server made its answer.
    const pa_sample_spec* format = pa_stream_get_sample_spec(stream);
    result.heard = request.made - std::chrono::microseconds(timing->source_usec);
    result.position = static_cast<double>(timing->write_index) / static_cast<double>(pa_bytes_per_second(format));
    return result;
}

}  // namespace platform
