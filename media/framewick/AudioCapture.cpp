#include "media/framewick/AudioCapture.h"

#include <pulse/error.h>
#include <pulse/rtclock.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <algorithm>
#include <deque>
#include <thread>
#include <vector>

#include "platform/ThreadName.h"
#include "platform/ThreadPriority.h"
#include "platform/audio/AudioEndpoints.h"
#include "platform/audio/StreamClock.h"
#include "platform/audio/StreamReadAhead.h"
#include "platform/audio/StreamTiming.h"

namespace framewick {

namespace {

using Clock = AudioCapture::Clock;

// A reader that wakes this much later than the last time it dated sound was held up:
// what it finds waiting is dated by the server's count, not by its late arrival.
constexpr auto kHeldUp = std::chrono::milliseconds(250);
// How long connecting again may take; it looks this often whether the reader is
// stopped meanwhile.
constexpr auto kOpenWait = std::chrono::seconds(3);
constexpr auto kLookAtTheStop = std::chrono::milliseconds(50);
// A stream that gives nothing this long, its device not suspended, has its server
// asked for its timing; a server that does not answer within kServerAnswer has
// stopped (a hung or stopped process), as good as gone. The answer may wait behind
// a backlog of sound (a reader that was held up), which takes a while on a busy machine.
constexpr auto kServerSilent = std::chrono::seconds(2);
constexpr auto kServerAnswer = std::chrono::seconds(3);
// Looking for sound, the reader looks this often whether its device was suspended.
constexpr auto kLookForSuspend = std::chrono::milliseconds(100);
// How much is taken from the stream ahead of the reader, in the server's backlogs.
constexpr std::size_t kAheadBacklogs = 2;

void Wake(void* loop) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0); }
void ContextChanged(pa_context*, void* loop) { Wake(loop); }
void StreamChanged(pa_stream*, void* loop) { Wake(loop); }
void TimerFired(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* loop) { Wake(loop); }

// The backlog the server keeps for a reader that is held up: tests shorten it
// (VARSK_FRAMEWICK_SOUND_BACKLOG_MS); else the server keeps the most it can.
std::optional<std::chrono::milliseconds> TestBacklog()
{
    return platform::TestMilliseconds("VARSK_FRAMEWICK_SOUND_BACKLOG_MS");
}

Clock::duration Seconds(double seconds)
{
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// The stream's format for a setup, and the bytes the server sends at a time (a buffer's
// worth); an invalid format when the setup has none the server takes.
struct StreamShape {
    pa_sample_spec format{};
    std::size_t bufferBytes = 0;
};

StreamShape ShapeOf(const AudioSetup& setup)
{
    StreamShape shape;
    const bool gsm = setup.wave.formatTag == kGsmTag;
    if (gsm) {
        shape.format = {PA_SAMPLE_S16LE, setup.wave.samplesPerSec, 1};
        shape.bufferBytes = static_cast<std::size_t>(setup.bufferBytes / kGsmBlockBytes) * kGsmSamplesPerBlock * 2;
    } else if (setup.wave.bitsPerSample == 16 || setup.wave.bitsPerSample == 8) {
        shape.format = {setup.wave.bitsPerSample == 8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE, setup.wave.samplesPerSec,
                        static_cast<std::uint8_t>(setup.wave.channels)};
        shape.bufferBytes = static_cast<std::size_t>(std::max(0, setup.bufferBytes));
    }
    return shape;
}

}  // namespace

// The connection to the server: a main loop thread of the client library, a context
// and the record stream, all used with the main loop's lock held.
struct AudioCapture::Pulse {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    // The stream's sound as the library's thread takes it (the reader is behind it).
    std::unique_ptr<platform::StreamReadAhead> ahead;
    std::uint64_t taken = 0;  // the stream's bytes the reader has taken, holes included
    // Where the stream's sound starts again after a break (its device resumed, the
    // stream moved), in bytes, in order: the sound before it was heard on the stream's
    // old clock, however late it is read, and the sound after it on a clock of its own.
    // The server sends the sound it recorded before the break ahead of the notice, so
    // the bytes received by then are all from before it. A device being suspended is
    // no break: the sound recorded up to it still comes, and keeps its time. A break
    // where the device resumed (`resumed`) ends a time it gave nothing.
    struct Break {
        std::uint64_t at = 0;
        bool resumed = false;
    };
    std::deque<Break> breaks;
    // When the stream began to record: a stream carries nothing the device heard before.
    Clock::time_point opened;
    static void Suspended(pa_stream* stream, void* self)
    {
        if (pa_stream_is_suspended(stream) == 0)
            BrokeOff(self, true);
    }
    static void Moved(pa_stream*, void* self) { BrokeOff(self, false); }
    static void BrokeOff(void* self, bool resumed)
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
    bool Ready() const { return pa_stream_get_state(stream) == PA_STREAM_READY; }

    // Connects to the server and opens the record stream of input `device` (empty: the
    // default one), reading. Null with the server's reason in `error` when it cannot.
    // Connecting again (`again`), no server is started and the wait for it is bounded:
    // a server that accepts and never answers does not hold the reader, nor its stop,
    // which `stopAsked` tells of.
    static std::unique_ptr<Pulse> Open(const StreamShape& shape, const std::string& device, bool again,
                                       std::string& error, const std::function<bool()>& stopAsked = {})
    {
        auto pulse = std::make_unique<Pulse>();
        pulse->loop = pa_threaded_mainloop_new();
        if (!pulse->loop) {
            error = pa_strerror(PA_ERR_INTERNAL);
            return nullptr;
        }
        pulse->context = pa_context_new(pa_threaded_mainloop_get_api(pulse->loop), "Framewick");
        if (!pulse->context) {
            error = pa_strerror(PA_ERR_INTERNAL);
            return nullptr;
        }
        pa_context_set_state_callback(pulse->context, ContextChanged, pulse->loop);
        if (pa_context_connect(pulse->context, nullptr, again ? PA_CONTEXT_NOAUTOSPAWN : PA_CONTEXT_NOFLAGS, nullptr) <
            0) {
            error = pulse->Error();
            return nullptr;
        }
        pa_threaded_mainloop_lock(pulse->loop);
        const auto fail = [&] {
            if (error.empty())
                error = pulse->Error();
            pa_threaded_mainloop_unlock(pulse->loop);
            return nullptr;
        };
        if (pa_threaded_mainloop_start(pulse->loop) < 0)
            return fail();
        const Clock::time_point deadline = Clock::now() + kOpenWait;
        const auto wait = [&] {
            if (!again) {
                pa_threaded_mainloop_wait(pulse->loop);
                return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
            if (left.count() <= 0 || (stopAsked && stopAsked())) {
                error = left.count() <= 0 ? "the sound server did not answer" : "stopped";
                return false;
            }
            const auto slice = std::min<std::chrono::microseconds>(left, kLookAtTheStop);
            pa_time_event* timer = pa_context_rttime_new(pulse->context, pa_rtclock_now() + slice.count(), TimerFired,
                                                         pulse->loop);
            pa_threaded_mainloop_wait(pulse->loop);
            if (timer)
                pa_threaded_mainloop_get_api(pulse->loop)->time_free(timer);
            return true;
        };
        for (pa_context_state_t s; (s = pa_context_get_state(pulse->context)) != PA_CONTEXT_READY;) {
            if (!PA_CONTEXT_IS_GOOD(s) || !wait())
                return fail();
        }
        pulse->stream = pa_stream_new(pulse->context, "record", &shape.format, nullptr);
        if (!pulse->stream)
            return fail();
        pa_stream_set_state_callback(pulse->stream, StreamChanged, pulse->loop);
        pulse->ahead = std::make_unique<platform::StreamReadAhead>(
            pulse->loop, pulse->stream, kAheadBacklogs, shape.format.format == PA_SAMPLE_U8 ? 0x80 : 0, kHeldUp);
        pa_stream_set_suspended_callback(pulse->stream, Suspended, pulse.get());
        pa_stream_set_moved_callback(pulse->stream, Moved, pulse.get());
        // The server sends a buffer's worth at a time.
        pa_buffer_attr attr{static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1),
                            static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1),
                            static_cast<std::uint32_t>(shape.bufferBytes)};
        if (const auto backlog = TestBacklog())
            attr.maxlength = static_cast<std::uint32_t>(pa_usec_to_bytes(
                std::chrono::duration_cast<std::chrono::microseconds>(*backlog).count(), &shape.format));
        // The input opened is the only one read: should it go (a microphone unplugged), the
        // stream ends with it rather than being moved to the server's default, which may
        // then be the speakers' monitor.
        if (pa_stream_connect_record(pulse->stream, device.empty() ? nullptr : device.c_str(), &attr,
                                     static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE)) < 0)
            return fail();
        for (pa_stream_state_t s; (s = pa_stream_get_state(pulse->stream)) != PA_STREAM_READY;) {
            if (!PA_STREAM_IS_GOOD(s) || !wait())
                return fail();
        }
        pulse->opened = Clock::now();
        pa_threaded_mainloop_unlock(pulse->loop);
        return pulse;
    }

    template <typename Deadline>
    platform::StreamTiming AskTiming(Deadline deadline)
    {
        return platform::AskStreamTiming(loop, context, stream, deadline);
    }
};

std::unique_ptr<AudioCapture> AudioCapture::Start(const AudioSetup& setup, int device, Sink sink, std::string& error,
                                                  Notice notice, Dropped dropped)
{
    const StreamShape shape = ShapeOf(setup);
    const bool gsm = setup.wave.formatTag == kGsmTag;
    if (!pa_sample_spec_valid(&shape.format) || setup.bufferBytes <= 0 ||
        (gsm && setup.bufferBytes < kGsmBlockBytes)) {
        error = "the audio format is not supported";
        return nullptr;
    }
    std::unique_ptr<AudioCapture> capture(new AudioCapture);
    capture->m_setup = setup;
    capture->m_sink = std::move(sink);
    capture->m_notice = std::move(notice);
    capture->m_dropped = std::move(dropped);
    capture->m_device = device >= 0 ? platform::AudioDeviceServerName(true, device) : std::string();
    capture->m_pulse = Pulse::Open(shape, capture->m_device, false, error);
    if (!capture->m_pulse)
        return nullptr;
    // The server's default, once opened, is the input chosen: it is read again by its
    // name, and no other default taken in its place.
    if (capture->m_device.empty()) {
        pa_threaded_mainloop_lock(capture->m_pulse->loop);
        if (const char* name = pa_stream_get_device_name(capture->m_pulse->stream))
            capture->m_device = name;
        pa_threaded_mainloop_unlock(capture->m_pulse->loop);
    }
    capture->m_thread = std::thread([c = capture.get()] { c->Run(); });
    return capture;
}

void AudioCapture::Stop(std::optional<Finishing> finishing)
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        if (m_pulse)
            pa_threaded_mainloop_lock(m_pulse->loop);
        if (finishing)
            m_finishing = finishing;
        else
            m_stopping = true;
        m_ending = true;
        if (m_pulse) {
            pa_threaded_mainloop_signal(m_pulse->loop, 0);
            pa_threaded_mainloop_unlock(m_pulse->loop);
        }
    }
    m_wake.notify_all();
    m_thread.join();
}

void AudioCapture::Finish(Clock::time_point until, Clock::duration idle) { Stop(Finishing{until, idle}); }

AudioCapture::~AudioCapture() { Stop(std::nullopt); }

void AudioCapture::Run()
{
    platform::NameCurrentThread("fw-sound");
    platform::RaiseCurrentThreadPriority();
    const StreamShape shape = ShapeOf(m_setup);
    for (;;) {
        Pulse* pulse = nullptr;
        {
            std::lock_guard lock(m_mutex);
            pulse = m_pulse.get();
        }
        if (pulse) {
            bool heardAny = false;
            if (Read(*pulse, heardAny) == Ended::Stopped)
                return;
            std::unique_ptr<Pulse> gone;
            std::lock_guard lock(m_mutex);
            gone = std::move(m_pulse);
        }
        // Gone: connect again until it works or the reader is stopped.
        {
            std::unique_lock lock(m_mutex);
            if (m_wake.wait_for(lock, kReconnectEvery, [this] { return m_stopping || m_finishing; }))
                return;
        }
        std::string why;
        // Never start a server of our own here: the one the recording used is wanted.
        // Each try, and the wait in it, ends when the reader is stopped.
        const auto stopAsked = [this] { return m_ending.load(); };
        // The input chosen, by its name, and no other: while it is gone the recording is
        // without its sound; once it is back, it is read again.
        std::unique_ptr<Pulse> fresh = Pulse::Open(shape, m_device, true, why, stopAsked);
        if (!fresh)
            continue;
        std::lock_guard lock(m_mutex);
        if (m_stopping || m_finishing)
            return;
        m_pulse = std::move(fresh);
    }
}

AudioCapture::Ended AudioCapture::Read(Pulse& pulse, bool& heardAny)
{
    pa_threaded_mainloop* loop = pulse.loop;
    pa_stream* stream = pulse.stream;
    const bool gsm = m_setup.wave.formatTag == kGsmTag;
    const std::size_t bufferBytes = ShapeOf(m_setup).bufferBytes;
    const pa_sample_spec streamFormat = *pa_stream_get_sample_spec(stream);
    const double bytesPerSecond = static_cast<double>(pa_bytes_per_second(&streamFormat));
    const std::size_t frameBytes = pa_frame_size(&streamFormat);
    // GSM is encoded in whole blocks of samples.
    const std::size_t unitBytes = gsm ? kGsmSamplesPerBlock * 2 : frameBytes;
    const std::uint8_t silence = streamFormat.format == PA_SAMPLE_U8 ? 0x80 : 0;
    platform::StreamClock clock;
    std::uint64_t& read = pulse.taken;  // the stream's bytes the reader took, holes included
    // What the stream gave that is not handed on yet.
    std::vector<std::uint8_t> pending;
    std::vector<std::uint8_t> pcm, encoded;
    GsmEncoder encoder;
    bool askServer = true;  // the next dating asks the server how far it recorded first
    Clock::time_point lastDated = Clock::now();
    Clock::time_point lastData = lastDated;  // when sound last came (or the finishing was asked)
    Clock::time_point lastSound = lastDated;  // when sound last came
    Clock::time_point heardTo{};  // when the end of the sound handed on was heard
    bool finished = false;
    bool serverSilent = false;  // the server stopped sending and answering
    std::optional<Clock::time_point> finishingSince;
    // The server dropped sound (its backlog full while the reader was held up): from
    // `at` (bytes) on, the stream runs on the server's count again, asked for once the
    // reader gets there; the count it gave when the drop was found (the sample at
    // `position` seconds heard by `heard`) stands in should it not answer then.
    struct Gap {
        std::uint64_t at = 0;
        Clock::time_point heard;
        double position = 0;
        Clock::time_point origin;  // where the old count's first sample was heard
    };
    std::optional<Gap> gap;
    // The device was found suspended, and its sound said lost from the end of the last
    // that came, while it still gives nothing: the recording goes on without its sound
    // meanwhile, and the loss runs until the first sound after the device resumed.
    bool silentSaid = false;
    // The device resumed (or the stream moved while it was said silent): it gave
    // nothing from here to the first sound after the break, which ends the loss. Said
    // also when the reader never saw the device suspended (it was held up meanwhile).
    std::optional<Clock::time_point> mutedFrom;

    // When the reader first saw that it is finishing.
    const auto finishingFrom = [&] {
        if (!finishingSince)
            finishingSince = Clock::now();
        return *finishingSince;
    };
    // How long a request for the stream's timing asked now may wait: a stop waits no
    // longer than it waits for sound.
    const auto answerBy = [&] {
        Clock::time_point by = Clock::now() + kServerAnswer;
        return [&, by] { return m_finishing ? std::min(by, finishingFrom() + m_finishing->idle) : by; };
    };

    // Asks the server how far it recorded, at `position` (bytes) with the reader back at
    // `back` from a hold-up or a fresh start: a count behind the clock's is sound the
    // server dropped. The sound it kept runs on the old count up to where the server's
    // count restarted, which the count asked for as the library's thread came back
    // gives; the sound after it runs on the new count.
    const auto markFromServer = [&](std::uint64_t position, Clock::time_point back) {
        const std::optional<Clock::time_point> origin = clock.Origin();
        const platform::StreamTiming timing = pulse.AskTiming(answerBy());
        if (!timing.heard)
            return;
        const Clock::time_point serverOrigin = *timing.heard - Seconds(timing.position);
        // A count dated late is no drop: the server drops only what did not fit its
        // backlog, which the library must have left unread that long to fill.
        if (!origin || gap || serverOrigin - *origin <= platform::kDropSlack ||
            !pulse.ahead->MayHaveDropped(lastDated)) {
            clock.Mark(*timing.heard, timing.position);
            return;
        }
        const std::uint64_t at =
            pulse.ahead->KeptUntil(lastDated, back, serverOrigin, bytesPerSecond, frameBytes, position).at;
        gap = Gap{at, *timing.heard, timing.position, *origin};
        // The old count is kept whatever its marks' age until the gap.
        const Clock::time_point now = Clock::now();
        clock.Restart();
        clock.Mark(now, std::chrono::duration<double>(now - *origin).count());
    };

    // The moment the sample at `position` bytes was heard.
    const auto date = [&](std::uint64_t position) {
        while (!pulse.breaks.empty() && position >= pulse.breaks.front().at) {
            if (heardAny && (pulse.breaks.front().resumed || silentSaid))
                mutedFrom = heardTo;
            pulse.breaks.pop_front();
            clock.Restart();
            askServer = true;
        }
        // The reader reached where the server's count restarted: the server takes sound
        // again (it sent what it took before), so the count it gives now is the new one.
        if (gap && position >= gap->at) {
            const platform::StreamTiming timing = pulse.AskTiming(answerBy());
            clock.Restart();
            if (timing.heard)
                clock.Mark(*timing.heard, timing.position);
            else
                clock.Mark(gap->heard, gap->position);
            // The new count runs behind the old one by what the server dropped.
            const Gap reached = *gap;
            gap.reset();
            const auto dropped =
                platform::DroppedStretch(reached.origin, clock.Origin().value_or(reached.origin),
                                         Seconds(static_cast<double>(reached.at) / bytesPerSecond));
            if (dropped && m_dropped) {
                pa_threaded_mainloop_unlock(loop);
                m_dropped(dropped->first, dropped->second);
                pa_threaded_mainloop_lock(loop);
            }
        }
        if (Clock::now() - lastDated > kHeldUp) {
            askServer = true;
            if (heardAny)
                platform::ComeBackLateInTests(loop, "VARSK_FRAMEWICK_SOUND_LATE_MS");
        }
        if (askServer && !serverSilent) {
            askServer = false;
            markFromServer(position, Clock::now());
        }
        lastDated = Clock::now();
        // The newest sound the client library received came at the latest now.
        const double received = static_cast<double>(pulse.ahead->Received()) / bytesPerSecond;
        return clock.Heard(lastDated, received, static_cast<double>(position) / bytesPerSecond);
    };
    // The first sound after the device resumed, heard at `heard`: the device gave
    // nothing from the end of the sound before the break until then.
    const auto sayResumed = [&](Clock::time_point heard) {
        if (!mutedFrom)
            return;
        const Clock::time_point from = *mutedFrom;
        mutedFrom.reset();
        if ((silentSaid || heard > from) && m_notice) {
            pa_threaded_mainloop_unlock(loop);
            if (!silentSaid)
                m_notice(true, from, "the microphone was suspended");
            m_notice(false, std::max(heard, from), std::string());
            pa_threaded_mainloop_lock(loop);
        }
        silentSaid = false;
    };
    // Hands on the first `bytes` of the pending sound (whole units, filled up with
    // silence), heard at `heard`.
    const auto handOn = [&](std::size_t bytes, Clock::time_point heard) {
        pcm.assign(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(bytes));
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(bytes));
        pcm.resize((pcm.size() + unitBytes - 1) / unitBytes * unitBytes, silence);
        heardTo = heard + Seconds(static_cast<double>(bytes) / bytesPerSecond);
        if (!heardAny && m_notice) {
            // The sound comes again no sooner than this stream began to record: a server
            // that stood still may send what its device made up meanwhile all at once,
            // which the stream's clock dates back into the time it stood still.
            pa_threaded_mainloop_unlock(loop);
            m_notice(false, std::max(heard, pulse.opened), std::string());
            pa_threaded_mainloop_lock(loop);
            silentSaid = false;
        }
        heardAny = true;
        pa_threaded_mainloop_unlock(loop);
        if (gsm) {
            encoded.clear();
            encoder.Encode(reinterpret_cast<const std::int16_t*>(pcm.data()), pcm.size() / 2, encoded);
            m_sink(encoded.data(), encoded.size(), heard);
        } else {
            m_sink(pcm.data(), pcm.size(), heard);
        }
        pa_threaded_mainloop_lock(loop);
    };
    // How much of the pending sound, `most` at the most, goes before the next break or
    // the gap.
    const auto upToBreak = [&](std::size_t most) {
        const std::uint64_t first = read - pending.size();
        std::uint64_t upTo = first + most;
        if (!pulse.breaks.empty() && pulse.breaks.front().at > first)
            upTo = std::min(upTo, pulse.breaks.front().at);
        if (gap && gap->at > first)
            upTo = std::min(upTo, gap->at);
        return static_cast<std::size_t>(upTo - first);
    };
    // Hands on the pending sound in buffers, each dated by its first sample; the one
    // before a break or the gap ends there, short, so that no buffer is dated on both
    // clocks.
    const auto handOnBuffers = [&] {
        while (!pending.empty() && !m_stopping && !finished) {
            const std::size_t bytes = upToBreak(bufferBytes);
            if (pending.size() < bytes)
                return;
            const Clock::time_point heard = date(read - pending.size());
            sayResumed(heard);
            // Finishing: sound heard after the moment asked for is not wanted.
            if (m_finishing && heard >= m_finishing->until) {
                finished = true;
                pending.clear();
            } else {
                handOn(bytes, heard);
            }
        }
    };
    // Finishing: whether the sound heard up to the moment asked for has all been read,
    // or the stream has nothing more to give; else when to look again.
    const auto readEnough = [&](Clock::time_point& lookAgain) {
        const Finishing& f = *m_finishing;
        if (pa_stream_is_suspended(stream) == 1)
            return true;
        if (Clock::now() - lastSound >= kServerSilent && !pulse.AskTiming(answerBy()).answered) {
            serverSilent = true;  // the sound stopped when the server did
            return true;
        }
        if (date(read) >= f.until)
            return true;
        lookAgain = lastData + f.idle;
        return Clock::now() >= lookAgain;
    };

    pa_threaded_mainloop_lock(loop);
    bool sawFinishing = false;
    while (!m_stopping && !finished && pulse.Ready()) {
        if (m_finishing && !sawFinishing) {
            sawFinishing = true;
            lastData = finishingFrom();  // the wait for sound counts from the asking
        }
        if (!pulse.ahead->TakeIn())  // what waits in the stream past the read-ahead's bound
            break;
        std::optional<std::vector<std::uint8_t>> piece = pulse.ahead->Take();
        if (!piece) {
            // A break that came with no sound after it yet: the sound before it goes now,
            // on its own clock.
            handOnBuffers();
            if (finished)
                break;
            Clock::time_point lookAgain{};
            if (m_finishing && readEnough(lookAgain)) {
                finished = true;
                break;
            }
            const bool suspended = pa_stream_is_suspended(stream) == 1;
            if (suspended) {
                // A suspended device gives nothing until it resumes: its sound is missing
                // from the end of the last that came, said now, so that the recording
                // goes on without it and says so, at the stop and after a kill alike.
                if (!silentSaid) {
                    silentSaid = true;
                    const Clock::time_point end =
                        heardAny ? heardTo + Seconds(static_cast<double>(pending.size()) / bytesPerSecond)
                                 : pulse.opened;
                    pa_threaded_mainloop_unlock(loop);
                    if (m_notice)
                        m_notice(true, end, "the microphone was suspended");
                    pa_threaded_mainloop_lock(loop);
                    continue;
                }
            }
            // Nothing for a while, the device not suspended: the server is asked whether
            // it is there at all.
            if (!m_finishing && !suspended && Clock::now() - lastData >= kServerSilent) {
                if (!pulse.AskTiming(answerBy()).answered) {
                    if (m_finishing)
                        continue;  // the stop came meanwhile: it decides
                    serverSilent = true;
                    break;
                }
                lastData = Clock::now();
                continue;
            }
            if (!m_finishing && !suspended)
                lookAgain = lastData + kServerSilent;
            // The reader looks often while the device runs: a device suspended meanwhile
            // sends nothing to wake it, and is said as soon as it is seen.
            if (!suspended)
                lookAgain = std::min(lookAgain, Clock::now() + kLookForSuspend);
            pa_time_event* timer = nullptr;
            if (m_finishing || !suspended) {
                const auto wait = std::chrono::duration_cast<std::chrono::microseconds>(lookAgain - Clock::now());
                timer = pa_context_rttime_new(pulse.context, pa_rtclock_now() + std::max<pa_usec_t>(1, wait.count()),
                                              TimerFired, loop);
            }
            pa_threaded_mainloop_wait(loop);
            if (timer)
                pa_threaded_mainloop_get_api(loop)->time_free(timer);
            continue;
        }
        // Sound came, however late: it is dated by its place in the stream, where it was
        // captured, and placed there whole (SoundTimeline).
        lastData = lastSound = Clock::now();
        pending.insert(pending.end(), piece->begin(), piece->end());
        read += piece->size();
        handOnBuffers();
    }
    const bool lost = !m_stopping && !finished && !m_finishing;
    // What was read and not handed on yet was heard too (up to the stop asked for, or
    // before the server went away).
    while (!m_stopping && !pending.empty() && (m_finishing || lost)) {
        const std::size_t bytes = upToBreak(pending.size());
        const Clock::time_point heard = date(read - pending.size());
        sayResumed(heard);
        handOn(bytes, heard);
    }
    std::string why = serverSilent ? "the sound server stopped answering" : pulse.Error();
    pa_threaded_mainloop_unlock(loop);
    // A server that stopped answering is gone, at the stop too: the sound ended with
    // the last that came.
    if ((lost || serverSilent) && !m_stopping && m_notice)
        m_notice(true, heardAny ? heardTo : Clock::now(), why);
    return lost ? Ended::Lost : Ended::Stopped;
}

}  // namespace framewick
