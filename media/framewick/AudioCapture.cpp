#include "media/framewick/AudioCapture.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include "platform/ThreadPriority.h"
#include "platform/audio/AudioEndpoints.h"

namespace framewick {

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
    capture->m_setup = setup;
    capture->m_sink = std::move(sink);
    // One read a buffer: the PCM bytes of a buffer, or of its GSM blocks.
    const std::size_t readBytes =
        gsm ? static_cast<std::size_t>(setup.bufferBytes / kGsmBlockBytes) * kGsmSamplesPerBlock * 2
            : static_cast<std::size_t>(setup.bufferBytes);
    pa_buffer_attr attr{static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(-1),
                        static_cast<std::uint32_t>(-1), static_cast<std::uint32_t>(readBytes)};
    const std::string name = device >= 0 ? platform::AudioDeviceServerName(true, device) : std::string();
    int code = 0;
    capture->m_stream = pa_simple_new(nullptr, "Framewick", PA_STREAM_RECORD, name.empty() ? nullptr : name.c_str(),
                                      "record", &format, nullptr, &attr, &code);
    if (!capture->m_stream) {
        error = pa_strerror(code);
        return nullptr;
    }
    capture->m_thread = std::thread([c = capture.get()] { c->Run(); });
    return capture;
}

AudioCapture::~AudioCapture()
{
    m_running = false;
    if (m_thread.joinable())
        m_thread.join();
    if (m_stream)
        pa_simple_free(static_cast<pa_simple*>(m_stream));
}

void AudioCapture::Run()
{
    platform::RaiseCurrentThreadPriority();
    const bool gsm = m_setup.wave.formatTag == kGsmTag;
    const std::size_t blocks = static_cast<std::size_t>(m_setup.bufferBytes / kGsmBlockBytes);
    std::vector<std::uint8_t> pcm(gsm ? blocks * kGsmSamplesPerBlock * 2 : static_cast<std::size_t>(m_setup.bufferBytes));
    std::vector<std::uint8_t> encoded;
    GsmEncoder encoder;
    // A read returns after one buffer of sound: the loop sees a stop within that time.
    while (m_running) {
        int code = 0;
        if (pa_simple_read(static_cast<pa_simple*>(m_stream), pcm.data(), pcm.size(), &code) < 0)
            break;
        if (!gsm) {
            m_sink(pcm.data(), pcm.size());
            continue;
        }
        encoded.clear();
        encoder.Encode(reinterpret_cast<const std::int16_t*>(pcm.data()), pcm.size() / 2, encoded);
        m_sink(encoded.data(), encoded.size());
    }
}

}  // namespace framewick
