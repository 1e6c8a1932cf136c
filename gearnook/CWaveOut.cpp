#include "gearnook/CWaveOut.h"

#include <pulse/simple.h>

#include <algorithm>
#include <cstring>

#include "media/eyeglen/PulseDevices.h"

CWaveOut::CWaveOut() = default;

CWaveOut::~CWaveOut()
{
    Stop();
}

BOOL CWaveOut::Start(UINT deviceId)
{
    Stop();
    const std::string sink = eyeglen::AudioDeviceServerName(false, static_cast<int>(deviceId));
    if (sink.empty())
        return FALSE;
    {
        std::lock_guard lock(m_mutex);
        m_stop = false;
        m_next = 0;
        m_loop = false;
        m_order.clear();
        for (Slot& slot : m_slots)
            slot.queued = false;
    }
    m_open.Reset();
    m_thread = std::thread([this, sink] { PlaybackThread(sink); });
    if (!m_open.Wait(gearnook::kStreamStartWait)) {
        Stop();
        return FALSE;
    }
    m_running = true;
    return TRUE;
}

void CWaveOut::Stop()
{
    m_running = false;
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_loop = false;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void CWaveOut::Play(const BYTE* data, int bytes)
{
    if (!m_running || !data)
        return;
    std::lock_guard lock(m_mutex);
    Slot& slot = m_slots[static_cast<std::size_t>(m_next)];
    if (bytes != gearnook::kBufferBytes || slot.queued)
        return;
    std::memcpy(slot.data.data(), data, gearnook::kBufferBytes);
    slot.queued = true;
    m_order.push_back(m_next);
    m_next = (m_next + 1) % kSlots;
    m_wake.notify_all();
}

void CWaveOut::PlaybackLoop(bool loop)
{
    if (!m_running)
        return;
    std::lock_guard lock(m_mutex);
    m_loop = loop && m_loopSound && !m_loopSound->empty();
    m_wake.notify_all();
}

int CWaveOut::NextSlot() const
{
    std::lock_guard lock(m_mutex);
    return m_next;
}

bool CWaveOut::IsLoopQueued() const
{
    std::lock_guard lock(m_mutex);
    return m_loop;
}

void CWaveOut::PlaybackThread(std::string sink)
{
    pa_simple* stream = gearnook::OpenFixedFormatStream(false, sink);
    m_open.Report(stream != nullptr);
    if (!stream)
        return;
    int error = 0;
    std::size_t loopAt = 0;
    std::array<BYTE, gearnook::kBufferBytes> chunk{};
    for (;;) {
        std::size_t bytes = 0;
        int slot = -1;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || m_loop || !m_order.empty(); });
            if (m_stop)
                break;
            if (m_loop) {
                // The sample, one buffer at a time, so that a break takes effect at once.
                const std::vector<BYTE>& sound = *m_loopSound;
                loopAt %= sound.size();
                bytes = std::min(chunk.size(), sound.size() - loopAt);
                std::memcpy(chunk.data(), sound.data() + loopAt, bytes);
                loopAt += bytes;
            } else {
                loopAt = 0;
                slot = m_order.front();
                m_order.pop_front();
                chunk = m_slots[static_cast<std::size_t>(slot)].data;
                bytes = chunk.size();
            }
        }
        const bool written = pa_simple_write(stream, chunk.data(), bytes, &error) >= 0;
        if (slot >= 0) {
            std::lock_guard lock(m_mutex);
            m_slots[static_cast<std::size_t>(slot)].queued = false;
        }
        if (!written) {
            // The device went away: playback ends by itself.
            m_running = false;
            break;
        }
    }
    pa_simple_free(stream);
}
