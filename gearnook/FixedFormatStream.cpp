#include "gearnook/FixedFormatStream.h"

#include <pulse/simple.h>

#include "gearnook/WaveFile.h"

namespace gearnook {
namespace {

constexpr std::uint32_t kServerChooses = static_cast<std::uint32_t>(-1);
constexpr std::uint32_t kPlaybackAhead = 4 * kBufferBytes;

}  // namespace

pa_simple* OpenFixedFormatStream(bool record, const std::string& device)
{
    const pa_sample_spec format{PA_SAMPLE_S16LE, kSampleRate, 1};
    pa_buffer_attr attr{kServerChooses, kServerChooses, kServerChooses, kServerChooses, kServerChooses};
    if (record)
        attr.fragsize = kBufferBytes;
    else
        attr.tlength = kPlaybackAhead;
    int error = 0;
    return pa_simple_new(nullptr, "Gearnook", record ? PA_STREAM_RECORD : PA_STREAM_PLAYBACK, device.c_str(),
                         record ? "microphone test" : "speaker test", &format, nullptr, &attr, &error);
}

void StreamOpen::Reset()
{
    std::lock_guard lock(m_mutex);
    m_result = 0;
}

void StreamOpen::Report(bool opened)
{
    {
        std::lock_guard lock(m_mutex);
        m_result = opened ? 1 : -1;
    }
    m_answered.notify_all();
}

bool StreamOpen::Wait(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    return m_answered.wait_for(lock, limit, [this] { return m_result != 0; }) && m_result > 0;
}

}  // namespace gearnook
