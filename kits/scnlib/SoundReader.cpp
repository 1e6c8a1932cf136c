#include "kits/scnlib/SoundReader.h"

#include <pulse/error.h>
#include <pulse/rtclock.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <algorithm>
#include <deque>
#include <vector>

#include "platform/ThreadName.h"
#include "platform/audio/StreamClock.h"

namespace scnlib {

namespace {

using Clock = SoundReader::Clock;

// How long one try to connect may take: a server that takes the connection and never
// answers gives up here.
constexpr auto kOpenWait = std::chrono::seconds(3);
// A wait on the server looks at the stop this often.
constexpr auto kLookAtStop = std::chrono::milliseconds(100);
// The server sends the sound in pieces of this length.
constexpr auto kPiece = std::chrono::milliseconds(20);

void Wake(void* loop) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0); }
void ContextChanged(pa_context*, void* loop) { Wake(loop); }
void StreamChanged(pa_stream*, void* loop) { Wake(loop); }
void Readable(pa_stream*, std::size_t, void* loop) { Wake(loop); }
void TimerFired(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* loop) { Wake(loop); }

Clock::duration Span(double seconds)
{
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace

// The connection: a main loop thread of the client library, a context and the record
// stream, used with the main loop's lock held.
struct SoundReader::Pulse {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    std::uint64_t taken = 0;  // bytes taken from the stream, holes included
    // Where the stream's sound starts on a clock of its own (its device resumed, the
    // stream moved), in bytes, in order. The server sends what it recorded before the
    // break ahead of the notice, so the bytes received by then are all from before it.
    std::deque<std::uint64_t> breaks;

    static void Suspended(pa_stream* stream, void* self)
    {
        if (pa_stream_is_suspended(stream) == 0)
            Moved(stream, self);
    }
    static void Moved(pa_stream* stream, void* self)
    {
        auto* pulse = static_cast<Pulse*>(self);
        const std::size_t readable = pa_stream_readable_size(stream);
        pulse->breaks.push_back(pulse->taken + (readable == static_cast<std::size_t>(-1) ? 0 : readable));
        Wake(pulse->loop);
    }

    ~Pulse()
    {
        if (loop)
            pa_threaded_mainloop_stop(loop);
        if (stream)
            pa_stream_unref(stream);
        if (context) {
            pa_context_disconnect(context);
            pa_context_unref(context);
        }
        if (loop)
            pa_threaded_mainloop_free(loop);
    }
    std::string Error() const { return pa_strerror(context ? pa_context_errno(context) : PA_ERR_INTERNAL); }
    bool Ready() const
    {
        return pa_context_get_state(context) == PA_CONTEXT_READY && pa_stream_get_state(stream) == PA_STREAM_READY;
    }

    // Waits on the main loop (its lock held) for an event, at most until `deadline`;
    // false when it passed or the reader is stopping.
    bool WaitUntil(Clock::time_point deadline, const std::atomic<bool>& stopping)
    {
        const Clock::time_point now = Clock::now();
        if (stopping || now >= deadline)
            return false;
        const auto wait = std::chrono::duration_cast<std::chrono::microseconds>(std::min(deadline - now,
                                                                                         Clock::duration(kLookAtStop)));
        pa_time_event* timer =
            pa_context_rttime_new(context, pa_rtclock_now() + std::max<pa_usec_t>(1, wait.count()), TimerFired, loop);
        pa_threaded_mainloop_wait(loop);
        if (timer)
            pa_threaded_mainloop_get_api(loop)->time_free(timer);
        return !stopping;
    }

    // Connects and opens the record stream of `source` (empty: the default one). Null
    // with the reason in `error`. Never starts a server, and gives up after kOpenWait.
    static std::unique_ptr<Pulse> Open(const std::string& source, const pa_sample_spec& format,
                                       const std::atomic<bool>& stopping, std::string& error)
    {
        auto pulse = std::make_unique<Pulse>();
        pulse->loop = pa_threaded_mainloop_new();
        if (!pulse->loop) {
            error = pa_strerror(PA_ERR_INTERNAL);
            return nullptr;
        }
        pulse->context = pa_context_new(pa_threaded_mainloop_get_api(pulse->loop), "ScnLib");
        if (!pulse->context) {
            error = pa_strerror(PA_ERR_INTERNAL);
            return nullptr;
        }
        pa_context_set_state_callback(pulse->context, ContextChanged, pulse->loop);
        if (pa_context_connect(pulse->context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            error = pulse->Error();
            return nullptr;
        }
        pa_threaded_mainloop_lock(pulse->loop);
        const auto fail = [&](const char* why) {
            error = why ? why : pulse->Error();
            pa_threaded_mainloop_unlock(pulse->loop);
            return nullptr;
        };
        if (pa_threaded_mainloop_start(pulse->loop) < 0)
            return fail(nullptr);
        const Clock::time_point deadline = Clock::now() + kOpenWait;
        for (pa_context_state_t s; (s = pa_context_get_state(pulse->context)) != PA_CONTEXT_READY;) {
            if (!PA_CONTEXT_IS_GOOD(s))
                return fail(nullptr);
            if (!pulse->WaitUntil(deadline, stopping))
                return fail("the sound server does not answer");
        }
        pulse->stream = pa_stream_new(pulse->context, "lecture", &format, nullptr);
        if (!pulse->stream)
            return fail(nullptr);
        pa_stream_set_state_callback(pulse->stream, StreamChanged, pulse->loop);
        pa_stream_set_read_callback(pulse->stream, Readable, pulse->loop);
        pa_stream_set_suspended_callback(pulse->stream, Suspended, pulse.get());
        pa_stream_set_moved_callback(pulse->stream, Moved, pulse.get());
        // The server keeps a backlog of seconds for a reader that is held up, and sends
        // the sound in short pieces.
        const double bytesPerSecond = static_cast<double>(pa_bytes_per_second(&format));
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<std::uint32_t>(bytesPerSecond * std::chrono::duration<double>(kBacklog).count());
        attr.tlength = attr.prebuf = attr.minreq = static_cast<std::uint32_t>(-1);
        attr.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(
            std::chrono::duration_cast<std::chrono::microseconds>(kPiece).count(), &format));
        if (pa_stream_connect_record(pulse->stream, source.empty() ? nullptr : source.c_str(), &attr,
                                     PA_STREAM_ADJUST_LATENCY) < 0)
            return fail(nullptr);
        for (pa_stream_state_t s; (s = pa_stream_get_state(pulse->stream)) != PA_STREAM_READY;) {
            if (!PA_STREAM_IS_GOOD(s))
                return fail(nullptr);
            if (!pulse->WaitUntil(deadline, stopping))
                return fail("the sound source does not open");
        }
        pa_threaded_mainloop_unlock(pulse->loop);
        return pulse;
    }
};

std::unique_ptr<SoundReader> SoundReader::Start(const std::string& source, int rate, int channels, Sink sink,
                                                Notice notice, std::string& error)
{
    const pa_sample_spec format{PA_SAMPLE_S16LE, static_cast<std::uint32_t>(rate),
                                static_cast<std::uint8_t>(channels)};
    if (!pa_sample_spec_valid(&format)) {
        error = "the sound format is not supported";
        return nullptr;
    }
    std::unique_ptr<SoundReader> reader(new SoundReader);
    reader->m_source = source;
    reader->m_rate = rate;
    reader->m_channels = channels;
    reader->m_sink = std::move(sink);
    reader->m_notice = std::move(notice);
    reader->m_pulse = Pulse::Open(source, format, reader->m_stopping, error);
    if (!reader->m_pulse)
        return nullptr;
    reader->m_reading = true;
    reader->m_thread = std::thread([r = reader.get()] { r->Run(); });
    return reader;
}

SoundReader::~SoundReader()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        if (m_pulse) {
            pa_threaded_mainloop_lock(m_pulse->loop);
            pa_threaded_mainloop_signal(m_pulse->loop, 0);
            pa_threaded_mainloop_unlock(m_pulse->loop);
        }
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void SoundReader::Run()
{
    platform::NameCurrentThread("scn-sound");
    const pa_sample_spec format{PA_SAMPLE_S16LE, static_cast<std::uint32_t>(m_rate),
                                static_cast<std::uint8_t>(m_channels)};
    for (;;) {
        Pulse* pulse = nullptr;
        {
            std::lock_guard lock(m_mutex);
            pulse = m_pulse.get();
        }
        if (pulse) {
            if (Read(*pulse))
                return;
            m_reading = false;
            std::unique_ptr<Pulse> gone;
            std::lock_guard lock(m_mutex);
            gone = std::move(m_pulse);
        }
        {
            std::unique_lock lock(m_mutex);
            if (m_wake.wait_for(lock, kReconnectEvery, [this] { return m_stopping.load(); }))
                return;
        }
        std::string why;
        std::unique_ptr<Pulse> fresh = Pulse::Open(m_source, format, m_stopping, why);
        // The source chosen is gone (another server, a device unplugged): the default one.
        if (!fresh && !m_source.empty() && !m_stopping)
            fresh = Pulse::Open(std::string(), format, m_stopping, why);
        if (!fresh)
            continue;
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        m_pulse = std::move(fresh);
        m_reading = true;
    }
}

bool SoundReader::Read(Pulse& pulse)
{
    pa_threaded_mainloop* loop = pulse.loop;
    pa_stream* stream = pulse.stream;
    const pa_sample_spec format = *pa_stream_get_sample_spec(stream);
    const double bytesPerSecond = static_cast<double>(pa_bytes_per_second(&format));
    platform::StreamClock clock;
    std::vector<std::uint8_t> piece;
    bool heardAny = false;
    Clock::time_point heardTo = Clock::now();

    pa_threaded_mainloop_lock(loop);
    while (!m_stopping && pulse.Ready()) {
        const void* data = nullptr;
        std::size_t size = 0;
        if (pa_stream_peek(stream, &data, &size) < 0)
            break;
        if (size == 0) {
            pa_threaded_mainloop_wait(loop);
            continue;
        }
        const std::uint64_t position = pulse.taken;
        if (data)
            piece.assign(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
        else
            piece.assign(size, 0);  // a hole: the server has no sound for it
        pa_stream_drop(stream);
        pulse.taken += size;
        while (!pulse.breaks.empty() && position >= pulse.breaks.front()) {
            pulse.breaks.pop_front();
            clock.Restart();
        }
        // The newest sound the client library holds came at the latest now.
        const std::size_t readable = pa_stream_readable_size(stream);
        const double received =
            static_cast<double>(pulse.taken + (readable == static_cast<std::size_t>(-1) ? 0 : readable)) /
            bytesPerSecond;
        const Clock::time_point heard = clock.Heard(Clock::now(), received, static_cast<double>(position) / bytesPerSecond);
        heardTo = heard + Span(static_cast<double>(size) / bytesPerSecond);
        const bool first = !heardAny;
        heardAny = true;
        pa_threaded_mainloop_unlock(loop);
        if (first && m_notice)
            m_notice(false, heard, std::string());
        m_sink(piece.data(), piece.size(), heard);
        pa_threaded_mainloop_lock(loop);
    }
    const std::string why = pulse.Error();
    pa_threaded_mainloop_unlock(loop);
    if (m_stopping)
        return true;
    if (m_notice)
        m_notice(true, heardTo, why);
    return false;
}

}  // namespace scnlib
