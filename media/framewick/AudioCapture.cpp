#include "media/framewick/AudioCapture.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <chrono>

#include "platform/ThreadPriority.h"
#include "platform/audio/AudioEndpoints.h"

namespace framewick {

namespace {
// How long a stop waits for the reading thread.
constexpr auto kStopWait = std::chrono::milliseconds(3000);
}  // namespace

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
    if (!pa_sample_spec_valid(&format) || setup.bufferBytes <= 0) {
        error = "the audio format is not supported";
        return nullptr;
    }
    std::unique_ptr<AudioCapture> capture(new AudioCapture);
    capture->m_shared = std::make_shared<Shared>();
    Shared& shared = *capture->m_shared;
    shared.setup = setup;
    shared.sink = std::move(sink);
    // One read a buffer: the PCM bytes of a buffer, or of its GSM blocks.
    const std::size_t readBytes =
        gsm ? static_cast<std::size_t>(setup.bufferBytes / kGsmBlockBytes) * kGsmSamplesPerBlock * 2
            : static_cast<std::size_t>(setup.bufferBytes);
    pa_buffer_attr attr{static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1),
                        static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(readBytes)};
    const std::string name = device >= 0 ? platform::AudioDeviceServerName(true, device) : std::string();
    int code = 0;
    shared.stream = pa_simple_new(nullptr, "Framewick", PA_STREAM_RECORD, name.empty() ? nullptr : name.c_str(),
                                  "record", &format, nullptr, &attr, &code);
    if (!shared.stream) {
        error = pa_strerror(code);
        return nullptr;
    }
    capture->m_thread = std::thread([s = capture->m_shared] { Run(s); });
    return capture;
}

AudioCapture::~AudioCapture()
{
    if (!m_shared || !m_thread.joinable())
        return;
    std::unique_lock lock(m_shared->mutex);
    m_shared->running = false;
    m_shared->sink = nullptr;
    const bool ended = m_shared->ended.wait_for(lock, kStopWait, [&] { return m_shared->done; });
    lock.unlock();
    if (ended)
        m_thread.join();
    else
        m_thread.detach();
}

void AudioCapture::Run(const std::shared_ptr<Shared>& shared)
{
    platform::RaiseCurrentThreadPriority();
    const AudioSetup& setup = shared->setup;
    const bool gsm = setup.wave.formatTag == kGsmTag;
    const std::size_t blocks = static_cast<std::size_t>(setup.bufferBytes / kGsmBlockBytes);
    std::vector<std::uint8_t> pcm(gsm ? blocks * kGsmSamplesPerBlock * 2 : static_cast<std::size_t>(setup.bufferBytes));
    std::vector<std::uint8_t> encoded;
    GsmEncoder encoder;
    auto* stream = static_cast<pa_simple*>(shared->stream);
    // A read returns after one buffer of sound: the loop sees a stop within that time
    // while the device delivers.
    for (;;) {
        int code = 0;
        if (pa_simple_read(stream, pcm.data(), pcm.size(), &code) < 0)
            break;
        if (gsm) {
            encoded.clear();
            encoder.Encode(reinterpret_cast<const std::int16_t*>(pcm.data()), pcm.size() / 2, encoded);
        }
        std::lock_guard lock(shared->mutex);
        if (!shared->running)
            break;
        if (gsm)
            shared->sink(encoded.data(), encoded.size());
        else
            shared->sink(pcm.data(), pcm.size());
    }
    pa_simple_free(stream);
    std::lock_guard lock(shared->mutex);
    shared->done = true;
    shared->ended.notify_all();
}

}  // namespace framewick
