#include "kits/scnlib/SoundReader.h"

#include <pulse/error.h>
#include <pulse/rtclock.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <optional>
#include <vector>

#include "platform/ThreadName.h"
#include "platform/audio/LooksForSound.h"
#include "platform/audio/StreamClock.h"
#include "platform/audio/StreamReadAhead.h"
#include "platform/audio/StreamTiming.h"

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
// A reader that dates a piece this much later than the one before was held up: the
// server is asked how far it recorded before the piece is dated.
constexpr auto kHeldUp = std::chrono::milliseconds(250);
// How much the library's thread takes from the stream ahead of the reader, in backlogs.
constexpr std::size_t kAheadBacklogs = 2;

void Wake(void* loop) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0); }
void ContextChanged(pa_context*, void* loop) { Wake(loop); }
void StreamChanged(pa_stream*, void* loop) { Wake(loop); }
void TimerFired(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* loop) { Wake(loop); }

// The backlog the server keeps; tests shorten it (VARSK_TEST_SOUND_BACKLOG_MS).
Clock::duration Backlog()
{
    const auto test = platform::TestMilliseconds("VARSK_TEST_SOUND_BACKLOG_MS");
    return test ? Clock::duration(*test) : Clock::duration(SoundReader::kBacklog);
}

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
    // The library's thread takes each piece from the stream as it comes (its own buffer,
    // as long as the server's backlog, drops sound without a word while the reader is
    // behind), and asks for the server's count when sound comes again after a hold:
    // while its backlog was full, that count is where its sound restarts.
    std::optional<platform::StreamReadAhead> ahead;
    std::uint64_t taken = 0;  // bytes the reader took from `ahead`
    // Where the stream's sound starts on a clock of its own (its device resumed, the
    // stream moved), in bytes, in order. The server sends what it recorded before the
    // break ahead of the notice, so the bytes received by then are all from before it.
    // A break after a suspend (`resumed`) ends a time the device gave nothing.
    struct Break {
        std::uint64_t at = 0;
        bool resumed = false;
    };
    std::deque<Break> breaks;
    // When the stream began to record: a stream carries nothing the device heard before.
    Clock::time_point opened;
    // The name of the source the stream reads.
    std::string device;

    static void Suspended(pa_stream* stream, void* self)
    {
        if (pa_stream_is_suspended(stream) == 0)
            BrokeOff(stream, self, true);
    }
    static void Moved(pa_stream* stream, void* self) { BrokeOff(stream, self, false); }
    static void BrokeOff(pa_stream* stream, void* self, bool resumed)
    {
        auto* pulse = static_cast<Pulse*>(self);
        pulse->breaks.push_back(Break{pulse->ahead->Received(), resumed});
        Wake(pulse->loop);
    }
    ~Pulse()
    {
        if (loop)
            pa_threaded_mainloop_stop(loop);
        ahead.reset();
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
        pa_stream_set_suspended_callback(pulse->stream, Suspended, pulse.get());
        pa_stream_set_moved_callback(pulse->stream, Moved, pulse.get());
        // The server keeps a backlog of seconds for a reader that is held up, and sends
        // the sound in short pieces.
        const double bytesPerSecond = static_cast<double>(pa_bytes_per_second(&format));
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<std::uint32_t>(bytesPerSecond * std::chrono::duration<double>(Backlog()).count());
        attr.tlength = attr.prebuf = attr.minreq = static_cast<std::uint32_t>(-1);
        attr.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(
            std::chrono::duration_cast<std::chrono::microseconds>(kPiece).count(), &format));
        pulse->ahead.emplace(pulse->loop, pulse->stream, kAheadBacklogs, std::uint8_t{0}, kHeldUp);
        // The source opened is the only one read: should it go (a microphone unplugged),
        // the stream ends with it rather than being moved to the server's default, which
        // may then be the speakers' monitor.
        const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
        if (pa_stream_connect_record(pulse->stream, source.empty() ? nullptr : source.c_str(), &attr, flags) < 0)
            return fail(nullptr);
        for (pa_stream_state_t s; (s = pa_stream_get_state(pulse->stream)) != PA_STREAM_READY;) {
            if (!PA_STREAM_IS_GOOD(s))
                return fail(nullptr);
            if (!pulse->WaitUntil(deadline, stopping))
                return fail("the sound source does not open");
        }
        pulse->opened = Clock::now();
        if (const char* device = pa_stream_get_device_name(pulse->stream))
            pulse->device = device;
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
    // The server's default, once opened, is the source chosen: it is read again by its
    // name, and no other default taken in its place.
    if (source.empty() && !reader->m_pulse->device.empty())
        reader->m_source = reader->m_pulse->device;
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
        // The source chosen, by its name, and no other: while it is gone the recording
        // is without its sound, said so (Notice Lost); once it is back, it is read again.
        std::unique_ptr<Pulse> fresh = Pulse::Open(m_source, format, m_stopping, why);
        if (!fresh)
            continue;
        std::lock_guard lock(m_mutex);
        if (m_stopping)
            return;
        m_pulse = std::move(fresh);
        m_reading = true;
    }
}

bool SoundReader::Suspended()
{
    std::lock_guard lock(m_mutex);
    if (!m_pulse)
        return false;
    pa_threaded_mainloop_lock(m_pulse->loop);
    const bool suspended = m_pulse->Ready() && pa_stream_is_suspended(m_pulse->stream) == 1;
    pa_threaded_mainloop_unlock(m_pulse->loop);
    return suspended;
}

bool SoundReader::Read(Pulse& pulse)
{
    pa_threaded_mainloop* loop = pulse.loop;
    pa_stream* stream = pulse.stream;
    const pa_sample_spec format = *pa_stream_get_sample_spec(stream);
    const double bytesPerSecond = static_cast<double>(pa_bytes_per_second(&format));
    const std::size_t frameBytes = pa_frame_size(&format);
    platform::StreamClock clock;
    std::vector<std::uint8_t> piece;
    bool heardAny = false;
    bool askServer = true;  // the next piece is dated after asking the server how far it recorded
    bool serverSilent = false;
    Clock::time_point heardTo = Clock::now();  // when the end of the sound handed on was heard
    Clock::time_point lastDated = heardTo;
    Clock::time_point lastData = heardTo;  // when sound last came, or the server last answered
    Clock::time_point lastCame = heardTo;  // when sound last came
    // The reader's looks for sound since the last that came (LooksForSound.h): looked for
    // in vain past what the device keeps while its server stands still, the recording
    // goes on without the sound (Notice Lost); should it come after all, it is handed
    // on in its place, and the recording takes what it still has room for.
    platform::LooksForSound looks(kHeldUp, platform::LooksForSound::kDeviceKeeps);
    bool stallSaid = false;
    // The server dropped sound: from `at` (bytes) on, the stream runs on the server's
    // new count, asked for once the reader gets there; until then on the old one, whose
    // first sample was heard at `origin`. The count the server gave when the drop was
    // found (the sample at `position` seconds heard by `heard`) is on the new count too
    // when the server had taken sound again by then (`counted`); an answer is never
    // dated too soon, so the sooner of the two stands. Should the server not answer at
    // the gap, that count stands alone.
    struct Gap {
        std::uint64_t at = 0;
        Clock::time_point origin;
        Clock::time_point heard;
        double position = 0;
        bool counted = false;
    };
    std::optional<Gap> gap;
    std::optional<Clock::time_point> mutedFrom;  // the device resumed: it gave nothing since
    // The device was found suspended, and said so (Notice Silent), while it still gives
    // nothing.
    bool silentSaid = false;
    std::vector<std::pair<Event, std::pair<Clock::time_point, Clock::time_point>>> notices;

    // How long a request for the stream's timing may wait: a stop ends it.
    const auto answerBy = [&] {
        const Clock::time_point by = Clock::now() + kServerAnswer;
        return [this, by] { return m_stopping ? Clock::now() : by; };
    };
    const auto seconds = [&](std::uint64_t bytes) { return static_cast<double>(bytes) / bytesPerSecond; };
    // The server's count of the stream and when it stood there. Tests date it late, as a
    // server whose device is behind on a busy machine does, and, once sound was heard,
    // give the reader its turn late after the answer came (VARSK_TEST_SOUND_ANSWER_LATE_MS),
    // as a busy machine does: the library's thread takes in the sound that comes meanwhile.
    const std::optional<std::chrono::milliseconds> countLate =
        platform::TestMilliseconds("VARSK_TEST_SOUND_COUNT_LATE_MS");
    const auto askCount = [&] {
        platform::StreamTiming timing = platform::AskStreamTiming(loop, pulse.context, stream, answerBy());
        if (timing.heard && countLate)
            *timing.heard += *countLate;
        if (heardAny)
            platform::ComeBackLateInTests(loop, "VARSK_TEST_SOUND_ANSWER_LATE_MS");
        return timing;
    };
    // Asks the server how far it recorded, at `position` (bytes) with the reader back at
    // `back`: a count behind the clock's is sound the server dropped. The sound it kept
    // runs on the old count up to where its count restarted, which the answer asked for
    // as the library's thread came back gives; the sound after it runs on the new count.
    const auto markFromServer = [&](std::uint64_t position, Clock::time_point back) {
        const std::optional<Clock::time_point> origin = clock.Origin();
        const platform::StreamTiming timing = askCount();
        if (!timing.heard)
            return;
        const Clock::time_point serverOrigin = *timing.heard - Span(timing.position);
        // A count dated late is no drop: the server drops only what did not fit its
        // backlog, which the library must have left unread that long to fill.
        if (!origin || serverOrigin - *origin <= platform::kDropSlack || !pulse.ahead->MayHaveDropped(lastDated)) {
            clock.Mark(*timing.heard, timing.position);
            return;
        }
        const platform::StreamReadAhead::KeptEnd kept =
            pulse.ahead->KeptUntil(lastDated, back, serverOrigin, bytesPerSecond, frameBytes, position);
        // A count that moved on since the library came back runs again.
        const bool counted = !kept.cameBack || timing.written > kept.cameBack->written;
        gap = Gap{kept.at, *origin, *timing.heard, timing.position, counted};
        // The old count is kept whatever its marks' age until the gap.
        const Clock::time_point now = Clock::now();
        clock.Restart();
        clock.Mark(now, std::chrono::duration<double>(now - *origin).count());
    };
    // Says the drop of `g` when the new count, whose first sample was heard at
    // `serverOrigin`, runs behind the old one.
    const auto sayDropped = [&](const Gap& g, Clock::time_point serverOrigin) {
        if (const auto dropped = platform::DroppedStretch(g.origin, serverOrigin, Span(seconds(g.at))))
            notices.push_back({Event::Dropped, *dropped});
    };
    // The reader reached where the server's count restarted: the server takes sound
    // again (it sent what it took before), so the count it gives now is the new one.
    const auto countAfterGap = [&](const Gap& g) {
        const platform::StreamTiming timing = askCount();
        clock.Restart();
        if (timing.heard)
            clock.Mark(*timing.heard, timing.position);
        if (g.counted || !timing.heard)
            clock.Mark(g.heard, g.position);
        sayDropped(g, *clock.Origin());
    };
    // Hands on `size` bytes at `position` of the stream.
    const auto handOn = [&](const std::uint8_t* data, std::size_t size, std::uint64_t position) {
        while (!pulse.breaks.empty() && position >= pulse.breaks.front().at) {
            if (pulse.breaks.front().resumed && heardAny)
                mutedFrom = heardTo;
            pulse.breaks.pop_front();
            clock.Restart();
            gap.reset();
            askServer = true;
        }
        if (gap && position >= gap->at) {
            const Gap reached = *gap;
            gap.reset();
            countAfterGap(reached);
        }
        Clock::time_point now = Clock::now();
        if (now - lastDated > kHeldUp) {
            askServer = true;
            if (heardAny && platform::ComeBackLateInTests(loop, "VARSK_TEST_SOUND_LATE_MS"))
                now = Clock::now();
        }
        if (askServer) {
            askServer = false;
            markFromServer(position, now);
        }
        // The newest sound the client library holds came at the latest now: the moment
        // is read with the count, after asking the server, while the library's thread took
        // in the sound that came as the reader waited (a busy machine keeps it waiting
        // long). That sound dated by when the reader came back would set the clock early,
        // and all the sound after it with it.
        lastDated = Clock::now();
        const double received = seconds(pulse.ahead->Received());
        const Clock::time_point heard = clock.Heard(lastDated, received, seconds(position));
        if (mutedFrom && heard > *mutedFrom)
            notices.push_back({Event::Muted, {*mutedFrom, heard}});
        mutedFrom.reset();
        // The sound comes again no sooner than this stream began to record.
        if (!heardAny || stallSaid) {
            const Clock::time_point back = std::max(heard, pulse.opened);
            notices.push_back({Event::Back, {back, back}});
        }
        stallSaid = false;
        heardAny = true;
        heardTo = heard + Span(seconds(size));
        pa_threaded_mainloop_unlock(loop);
        for (const auto& [event, span] : notices)
            if (m_notice)
                m_notice(event, span.first, span.second);
        notices.clear();
        m_sink(data, size, heard);
        pa_threaded_mainloop_lock(loop);
    };

    pa_threaded_mainloop_lock(loop);
    while (!m_stopping && pulse.Ready()) {
        // What waits in the stream past the bound of `ahead` first; a stream that would
        // not give its sound has ended.
        if (!pulse.ahead->TakeIn())
            break;
        std::optional<std::vector<std::uint8_t>> next = pulse.ahead->Take();
        if (!next) {
            // Nothing for a while, the device not suspended: the server is asked whether
            // it is there at all. One that does not answer has stopped: the sound ended
            // with the last that came.
            const bool suspended = pa_stream_is_suspended(stream) == 1;
            if (suspended) {
                looks.Reset();
                // A suspended device gives nothing until it resumes: its sound is missing
                // from the end of the last that came, said now, so that the recording
                // goes on without it rather than waiting for it.
                if (!silentSaid) {
                    silentSaid = true;
                    const Clock::time_point from = heardAny ? heardTo : pulse.opened;
                    pa_threaded_mainloop_unlock(loop);
                    if (m_notice)
                        m_notice(Event::Silent, from, from);
                    pa_threaded_mainloop_lock(loop);
                    continue;
                }
            } else {
                looks.FoundNothing(Clock::now(), lastCame);
            }
            if (!suspended && heardAny && !stallSaid && looks.Stalled()) {
                stallSaid = true;
                pa_threaded_mainloop_unlock(loop);
                if (m_notice)
                    m_notice(Event::Lost, heardTo, heardTo);
                pa_threaded_mainloop_lock(loop);
                continue;
            }
            if (!suspended && Clock::now() - lastData >= kServerSilent) {
                if (!platform::AskStreamTiming(loop, pulse.context, stream, answerBy()).answered) {
                    serverSilent = true;
                    break;
                }
                lastData = Clock::now();
                looks.LookedUntil(lastData);  // waiting for the answer was looking too
                continue;
            }
            pa_time_event* timer = nullptr;
            if (!suspended) {
                // The reader looks often: how long the server sent nothing is known to the
                // look.
                const auto wait = std::chrono::duration_cast<std::chrono::microseconds>(
                    std::min(lastData + kServerSilent, Clock::now() + kLookAtStop) - Clock::now());
                timer = pa_context_rttime_new(pulse.context, pa_rtclock_now() + std::max<pa_usec_t>(1, wait.count()),
                                              TimerFired, loop);
            }
            pa_threaded_mainloop_wait(loop);
            if (timer)
                pa_threaded_mainloop_get_api(loop)->time_free(timer);
            continue;
        }
        // Sound came, however late: it is dated by its place in the stream, where it
        // was captured, and goes on whole. What the stream lacks shows as a gap between
        // the sound that came and that clock, wherever it lies (the recording's).
        silentSaid = false;
        looks.Reset();
        lastData = lastCame = Clock::now();
        const std::uint64_t position = pulse.taken;
        piece = std::move(*next);
        const std::size_t size = piece.size();
        pulse.taken += size;
        // A piece that holds the gap goes on in two, each part on its own count.
        std::size_t done = 0;
        while (done < size && !m_stopping) {
            std::size_t part = size - done;
            if (gap && gap->at > position + done && gap->at < position + size)
                part = static_cast<std::size_t>(gap->at - (position + done));
            handOn(piece.data() + done, part, position + done);
            done += part;
        }
    }
    // The reader ended before it reached where the server's count restarted: the drop
    // is said on the count the server gave when it was found.
    if (gap)
        sayDropped(*gap, gap->heard - Span(gap->position));
    pa_threaded_mainloop_unlock(loop);
    for (const auto& [event, span] : notices)
        if (m_notice)
            m_notice(event, span.first, span.second);
    if (m_stopping && !serverSilent)
        return true;
    if (m_notice)
        m_notice(Event::Lost, heardTo, heardTo);
    return false;
}

}  // namespace scnlib
