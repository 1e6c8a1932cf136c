#include "media/framewick/AudioCapture.h"

#include <pulse/error.h>
#include <pulse/thread-mainloop.h>
#include <pulse/stream.h>

#include <vector>

#include "media/framewick/StreamClock.h"
#include "platform/ThreadName.h"
#include "platform/ThreadPriority.h"
#include "platform/audio/AudioEndpoints.h"

namespace framewick {

namespace {

void Wake(void* loop) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0); }
void ContextChanged(pa_context*, void* loop) { Wake(loop); }
void StreamChanged(pa_stream*, void* loop) { Wake(loop); }
void Readable(pa_stream*, std::size_t, void* loop) { Wake(loop); }

}  // namespace

// The connection to the server: a main loop thread of the client library, a context
// and the record stream, all used with the main loop's lock held.
struct AudioCapture::Pulse {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    bool broken = false;  // the device was suspended or resumed, or the stream moved

    static void Broken(pa_stream*, void* self)
    {
        auto* pulse = static_cast<Pulse*>(self);
        pulse->broken = true;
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
};

std::unique_ptr<AudioCapture> AudioCapture::Start(const AudioSetup& setup, int device, Sink sink, std::string& error)
{
    const bool gsm = setup.wave.formatTag == kGsmTag;
    pa_sample_spec format{};
    if (gsm) {
        format = {PA_SAMPLE_S16LE, setup.wave.samplesPerSec, 1};
    } else if (setup.wave.bitsPerSample == 16 || setup.wave.bitsPerSample == 8) {
        format = {setup.wave.bitsPerSample == 8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE, setup.wave.samplesPerSec,
                static_cast<std::uint8_t>(setup.wave.channels)};
    }
    if (!pa_sample_spec_valid(&format) || setup.bufferBytes <= 0 ||
        (gsm && setup.bufferBytes < kGsmBlockBytes)) {
        error = "the audio format is not supported";
        return nullptr;
    }
    std::unique_ptr<AudioCapture> capture(new AudioCapture);
    capture->m_setup = setup;
    capture->m_sink = std::move(sink);
    capture->m_pulse = std::make_unique<Pulse>();
    Pulse& pulse = *capture->m_pulse;
    pulse.loop = pa_threaded_mainloop_new();
    if (!pulse.loop) {
        error = pa_strerror(PA_ERR_INTERNAL);
        return nullptr;
    }
    pulse.context = pa_context_new(pa_threaded_mainloop_get_api(pulse.loop), "Framewick");
    if (!pulse.context) {
        error = pa_strerror(PA_ERR_INTERNAL);
        return nullptr;
    }
    pa_context_set_state_callback(pulse.context, ContextChanged, pulse.loop);
    if (pa_context_connect(pulse.context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) {
        error = pulse.Error();
        return nullptr;
    }
    pa_threaded_mainloop_lock(pulse.loop);
    const auto fail = [&] {
        error = pulse.Error();
        pa_threaded_mainloop_unlock(pulse.loop);
        return nullptr;
    };
    if (pa_threaded_mainloop_start(pulse.loop) < 0)
        return fail();
    for (pa_context_state_t s; (s = pa_context_get_state(pulse.context)) != PA_CONTEXT_READY;) {
        if (!PA_CONTEXT_IS_GOOD(s))
            return fail();
        pa_threaded_mainloop_wait(pulse.loop);
    }
    pulse.stream = pa_stream_new(pulse.context, "record", &format, nullptr);
    if (!pulse.stream)
        return fail();
    pa_stream_set_state_callback(pulse.stream, StreamChanged, pulse.loop);
    pa_stream_set_read_callback(pulse.stream, Readable, pulse.loop);
    pa_stream_set_suspended_callback(pulse.stream, Pulse::Broken, &pulse);
    pa_stream_set_moved_callback(pulse.stream, Pulse::Broken, &pulse);
    // The server sends a buffer's worth at a time.
    const std::size_t readBytes =
        gsm ? static_cast<std::size_t>(setup.bufferBytes / kGsmBlockBytes) * kGsmSamplesPerBlock * 2
            : static_cast<std::size_t>(setup.bufferBytes);
    pa_buffer_attr attr{static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1),
                        static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(readBytes)};
    const std::string name = device >= 0 ? platform::AudioDeviceServerName(true, device) : std::string();
    const auto flags = PA_STREAM_ADJUST_LATENCY;
    if (pa_stream_connect_record(pulse.stream, name.empty() ? nullptr : name.c_str(), &attr, flags) < 0)
        return fail();
    for (pa_stream_state_t s; (s = pa_stream_get_state(pulse.stream)) != PA_STREAM_READY;) {
        if (!PA_STREAM_IS_GOOD(s))
            return fail();
        pa_threaded_mainloop_wait(pulse.loop);
    }
    pa_threaded_mainloop_unlock(pulse.loop);
    capture->m_thread = std::thread([c = capture.get()] { c->Run(); });
    return capture;
}

AudioCapture::~AudioCapture()
{
    if (m_thread.joinable()) {
        pa_threaded_mainloop_lock(m_pulse->loop);
        m_stopping = true;
        pa_threaded_mainloop_signal(m_pulse->loop, 0);
        pa_threaded_mainloop_unlock(m_pulse->loop);
        m_thread.join();
    }
}

void AudioCapture::Run()
{
    platform::NameCurrentThread("fw-sound");
    platform::RaiseCurrentThreadPriority();
    pa_threaded_mainloop* loop = m_pulse->loop;
    pa_stream* stream = m_pulse->stream;
    const bool gsm = m_setup.wave.formatTag == kGsmTag;
    const std::size_t blocks = static_cast<std::size_t>(m_setup.bufferBytes / kGsmBlockBytes);
    const std::size_t bufferBytes =
        gsm ? blocks * kGsmSamplesPerBlock * 2 : static_cast<std::size_t>(m_setup.bufferBytes);
    const pa_sample_spec streamFormat = *pa_stream_get_sample_spec(stream);
    const double bytesPerSecond = static_cast<double>(pa_bytes_per_second(&streamFormat));
    const std::uint8_t silence = streamFormat.format == PA_SAMPLE_U8 ? 0x80 : 0;
    StreamClock clock;
    std::uint64_t read = 0;  // the stream's bytes taken from it, holes included
    // What the stream gave that is not handed on yet.
    std::vector<std::uint8_t> pending;
    std::vector<std::uint8_t> pcm(bufferBytes), encoded;
    GsmEncoder encoder;
    pa_threaded_mainloop_lock(loop);
    while (!m_stopping && pa_stream_get_state(stream) == PA_STREAM_READY) {
        const void* data = nullptr;
        std::size_t size = 0;
        if (pa_stream_peek(stream, &data, &size) < 0)
            break;
        if (size == 0) {
            pa_threaded_mainloop_wait(loop);
            continue;
        }
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        if (bytes)
            pending.insert(pending.end(), bytes, bytes + size);
        else
            pending.insert(pending.end(), size, silence);  // a hole: the server has no sound for it
        pa_stream_drop(stream);
        read += size;
        while (pending.size() >= bufferBytes && !m_stopping) {
            if (m_pulse->broken) {
                clock.Restart();
                m_pulse->broken = false;
            }
            // The newest sound the client library has came at the latest now.
            const Clock::time_point now = Clock::now();
            const double received = static_cast<double>(read + pa_stream_readable_size(stream)) / bytesPerSecond;
            const double first = static_cast<double>(read - pending.size()) / bytesPerSecond;
            const Clock::time_point heard = clock.Heard(now, received, first);
            std::copy(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(bufferBytes), pcm.begin());
            pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(bufferBytes));
            pa_threaded_mainloop_unlock(loop);
            if (gsm) {
                encoded.clear();
                encoder.Encode(reinterpret_cast<const std::int16_t*>(pcm.data()), pcm.size() / 2, encoded);
                m_sink(encoded.data(), encoded.size(), heard);
            } else {
                m_sink(pcm.data(), pcm.size(), heard);
            }
            pa_threaded_mainloop_lock(loop);
        }
    }
    pa_threaded_mainloop_unlock(loop);
}

}  // namespace framewick
