#include "gearnook/CWaveIn.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <chrono>

#include "gearnook/WaveFile.h"
#include "media/eyeglen/PulseDevices.h"

namespace {

constexpr auto kStartWait = std::chrono::milliseconds(5000);
constexpr std::size_t kQueuedBuffers = 4;

}  // namespace

CWaveIn::CWaveIn(CodecLib_transport* transport, CodecLib_error* errors) : m_transport(transport), m_errors(errors) {}

CWaveIn::~CWaveIn()
{
    Stop();
}

BOOL CWaveIn::Start(UINT deviceId)
{
    Stop();
    const std::string source = eyeglen::AudioDeviceServerName(true, static_cast<int>(deviceId));
    if (source.empty())
        return FALSE;
    m_deviceId = static_cast<int>(deviceId);
    m_stop = false;
    m_openResult = 0;
    m_data = std::thread([this] { DataThread(); });
    m_capture = std::thread([this, source] { CaptureThread(source); });
    std::unique_lock lock(m_mutex);
    const bool answered = m_wake.wait_for(lock, kStartWait, [this] { return m_openResult != 0; });
    const bool open = answered && m_openResult > 0;
    lock.unlock();
    if (!open) {
        Stop();
        return FALSE;
    }
    m_running = true;
    return TRUE;
}

void CWaveIn::Stop()
{
    m_running = false;
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_queue.clear();
    }
    m_wake.notify_all();
    // The capture thread notices within one buffer (20 ms) or when its read fails.
    if (m_capture.joinable())
        m_capture.join();
    if (m_data.joinable())
        m_data.join();
    m_deviceId = -1;
}

void CWaveIn::CaptureThread(std::string source)
{
    const pa_sample_spec spec{PA_SAMPLE_S16LE, gearnook::kSampleRate, 1};
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.fragsize = gearnook::kBufferBytes;
    int error = 0;
    pa_simple* stream = pa_simple_new(nullptr, "Gearnook", PA_STREAM_RECORD, source.c_str(), "microphone test", &spec,
                                      nullptr, &attr, &error);
    {
        std::lock_guard lock(m_mutex);
        m_openResult = stream ? 1 : -1;
    }
    m_wake.notify_all();
    if (!stream)
        return;
    std::vector<BYTE> buffer(gearnook::kBufferBytes);
    while (!m_stop) {
        if (pa_simple_read(stream, buffer.data(), buffer.size(), &error) < 0) {
            // The device went away: the capture ends by itself.
            m_running = false;
            break;
        }
        std::lock_guard lock(m_mutex);
        if (m_queue.size() < kQueuedBuffers)
            m_queue.push_back(buffer);
        m_wake.notify_all();
    }
    pa_simple_free(stream);
}

void CWaveIn::DataThread()
{
    for (;;) {
        std::vector<BYTE> buffer;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            if (m_stop)
                return;
            buffer = std::move(m_queue.front());
            m_queue.pop_front();
        }
        if (m_running && m_transport)
            m_transport->OnWaveData(buffer.data(), static_cast<int>(buffer.size()),
                                    gearnook::PeakLevel(buffer.data(), static_cast<int>(buffer.size()),
                                                        gearnook::kBitsPerSample));
    }
}
