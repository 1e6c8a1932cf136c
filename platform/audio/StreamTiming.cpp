#include "platform/audio/StreamTiming.h"

#include <pulse/rtclock.h>
#include <pulse/timeval.h>

#include "platform/audio/StreamClock.h"

namespace platform {

namespace {

using Clock = StreamTiming::Clock;

void TimerFired(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* loop)
{
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
}

}  // namespace

bool StreamTimingRequest::Ask(pa_threaded_mainloop* loop, pa_stream* stream)
{
    GiveUp();
    m_loop = loop;
    m_asked = Clock::now();
    m_answer.reset();
    m_operation = pa_stream_update_timing_info(stream, Answered, this);
    return m_operation != nullptr;
}

bool StreamTimingRequest::Waiting() const
{
    return m_operation && !m_answer && pa_operation_get_state(m_operation) == PA_OPERATION_RUNNING;
}

std::optional<StreamTiming> StreamTimingRequest::Answer() const { return m_answer; }

void StreamTimingRequest::Wait(pa_context* context, pa_stream* stream,
                               const std::function<Clock::time_point()>& deadline)
{
    while (Waiting() && pa_stream_get_state(stream) == PA_STREAM_READY) {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline() - Clock::now());
        if (left.count() <= 0)
            break;
        pa_time_event* timer = pa_context_rttime_new(context, pa_rtclock_now() + left.count(), TimerFired, m_loop);
        pa_threaded_mainloop_wait(m_loop);
        if (timer)
            pa_threaded_mainloop_get_api(m_loop)->time_free(timer);
    }
}

void StreamTimingRequest::GiveUp()
{
    if (!m_operation)
        return;
    if (pa_operation_get_state(m_operation) == PA_OPERATION_RUNNING)
        pa_operation_cancel(m_operation);  // its answer, should it come, calls nothing
    pa_operation_unref(m_operation);
    m_operation = nullptr;
}

void StreamTimingRequest::Answered(pa_stream* stream, int success, void* self)
{
    auto* request = static_cast<StreamTimingRequest*>(self);
    const Clock::time_point processed = Clock::now();
    StreamTiming answer;
    answer.answered = true;
    const pa_timing_info* timing = success ? pa_stream_get_timing_info(stream) : nullptr;
    if (timing)
        answer.made = StreamClock::AnswerMade(request->m_asked, processed,
                                              std::chrono::microseconds(pa_timeval_age(&timing->timestamp)));
    if (timing && !timing->write_index_corrupt && timing->write_index >= 0) {
        // The last sample the server had put in the stream was heard the source's
        // latency before the server made its answer.
        const Clock::time_point made = *answer.made;
        const pa_sample_spec* format = pa_stream_get_sample_spec(stream);
        answer.heard = made - std::chrono::microseconds(timing->source_usec);
        answer.written = static_cast<std::uint64_t>(timing->write_index);
        answer.position = static_cast<double>(timing->write_index) / static_cast<double>(pa_bytes_per_second(format));
    }
    request->m_answer = answer;
    pa_threaded_mainloop_signal(request->m_loop, 0);
}

StreamTiming AskStreamTiming(pa_threaded_mainloop* loop, pa_context* context, pa_stream* stream,
                             const std::function<Clock::time_point()>& deadline)
{
    StreamTimingRequest request;
    if (!request.Ask(loop, stream))
        return {};
    request.Wait(context, stream, deadline);
    return request.Answer().value_or(StreamTiming{});
}

}  // namespace platform
