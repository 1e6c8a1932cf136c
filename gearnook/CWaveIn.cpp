#include "gearnook/CWaveIn.h"

#include <pulse/simple.h>

#include <chrono>

#include "gearnook/FixedFormatStream.h"
#include "gearnook/WaveFile.h"
#include "media/eyeglen/PulseDevices.h"

namespace {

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
    m_open.Reset();
    m_data = std::thread([this] { DataThread(); });
    m_capture = std::thread([this, source] { CaptureThread(source); });
    if (!m_open.Wait(gearnook::kStreamStartWait)) {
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
    pa_simple* stream = gearnook::OpenFixedFormatStream(true, source);
    m_open.Report(stream != nullptr);
    if (!stream)
        return;
    std::vector<BYTE> buffer(gearnook::kBufferBytes);
    int error = 0;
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
