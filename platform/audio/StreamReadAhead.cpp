#include "platform/audio/StreamReadAhead.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace platform {

StreamReadAhead::StreamReadAhead(pa_threaded_mainloop* loop, pa_stream* stream, std::size_t backlogs,
                                 std::uint8_t silence, Clock::duration quiet)
    : m_loop(loop),
      m_stream(stream),
      m_backlogs(backlogs),
      m_silence(silence),
      m_quiet(quiet),
      m_lastCame(Clock::now())
{
    pa_stream_set_read_callback(m_stream, Readable, this);
}

StreamReadAhead::~StreamReadAhead()
{
    pa_stream_set_read_callback(m_stream, nullptr, nullptr);
    m_cameBack.GiveUp();
}

void StreamReadAhead::Readable(pa_stream* stream, std::size_t, void* self)
{
    auto* ahead = static_cast<StreamReadAhead*>(self);
    const Clock::time_point now = Clock::now();
    if (now - ahead->m_lastCame > ahead->m_quiet) {
        ahead->m_cameBack.Ask(ahead->m_loop, stream);
        ahead->m_quiets.emplace_back(now, now - ahead->m_lastCame);
        if (ahead->m_quiets.size() > kQuietsKept)
            ahead->m_quiets.pop_front();
    }
    ahead->m_lastCame = now;
    ahead->TakeIn();  // a stream that fails is the reader's to find
    pa_threaded_mainloop_signal(ahead->m_loop, 0);
}

bool StreamReadAhead::TakeIn()
{
    // A stream that is not ready has neither a backlog nor sound to give.
    const pa_buffer_attr* backlog = pa_stream_get_buffer_attr(m_stream);
    if (!backlog)
        return false;
    const std::size_t most = static_cast<std::size_t>(backlog->maxlength) * m_backlogs;
    while (m_bytes < most) {
        const void* data = nullptr;
        std::size_t size = 0;
        if (pa_stream_peek(m_stream, &data, &size) < 0)
            return false;
        if (size == 0)
            return true;
        if (data)
            m_pieces.emplace_back(static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
        else
            m_pieces.emplace_back(size, m_silence);  // a hole: the server has no sound for it
        pa_stream_drop(m_stream);
        m_bytes += size;
        m_takenIn += size;
    }
    return true;
}

std::optional<std::vector<std::uint8_t>> StreamReadAhead::Take()
{
    if (m_pieces.empty())
        return std::nullopt;
    std::vector<std::uint8_t> piece = std::move(m_pieces.front());
    m_pieces.pop_front();
    m_bytes -= piece.size();
    return piece;
}

std::uint64_t StreamReadAhead::Received() const
{
    const std::size_t readable = pa_stream_readable_size(m_stream);
    return m_takenIn + (readable == static_cast<std::size_t>(-1) ? 0 : readable);
}

std::optional<StreamTiming> StreamReadAhead::CameBack(Clock::time_point since) const
{
    std::optional<StreamTiming> answer = m_cameBack.Asked() >= since ? m_cameBack.Answer() : std::nullopt;
    return answer && answer->heard ? answer : std::nullopt;
}

bool StreamReadAhead::MayHaveDropped(Clock::time_point since) const
{
    const pa_buffer_attr* attr = pa_stream_get_buffer_attr(m_stream);
    const pa_sample_spec* format = pa_stream_get_sample_spec(m_stream);
    if (!attr || !format)
        return true;  // nothing known of the backlog: the server's count alone decides
    const auto backlog = std::chrono::microseconds(pa_bytes_to_usec(attr->maxlength, format));
    // Half the backlog leaves room for what waited in the socket and the library's
    // own buffer besides the server's.
    return std::any_of(m_quiets.begin(), m_quiets.end(),
                       [&](const auto& quiet) { return quiet.first >= since && quiet.second >= backlog / 2; });
}

StreamReadAhead::KeptEnd StreamReadAhead::KeptUntil(Clock::time_point since, Clock::time_point back,
                                                    Clock::time_point serverOrigin, double bytesPerSecond,
                                                    std::size_t frameBytes, std::uint64_t position) const
{
    KeptEnd end{0, CameBack(since)};
    if (end.cameBack) {
        end.at = end.cameBack->written;
    } else {
        const double resumedAt = std::chrono::duration<double>(back - serverOrigin).count();
        end.at = static_cast<std::uint64_t>(std::max(0.0, resumedAt) * bytesPerSecond);
    }
    end.at = std::max<std::uint64_t>(end.at / frameBytes * frameBytes, position);
    return end;
}

std::optional<std::pair<StreamTiming::Clock::time_point, StreamTiming::Clock::time_point>> DroppedStretch(
    StreamTiming::Clock::time_point oldOrigin, StreamTiming::Clock::time_point newOrigin,
    StreamTiming::Clock::duration kept)
{
    if (newOrigin - oldOrigin <= kDropSlack)
        return std::nullopt;
    return std::pair(oldOrigin + kept, newOrigin + kept);
}

bool ComeBackLateInTests(pa_threaded_mainloop* loop, const char* variable)
{
    const std::optional<std::chrono::milliseconds> late = TestMilliseconds(variable);
    if (!late)
        return false;
    pa_threaded_mainloop_unlock(loop);
    std::this_thread::sleep_for(*late);
    pa_threaded_mainloop_lock(loop);
    return true;
}

std::optional<std::chrono::milliseconds> TestMilliseconds(const char* variable)
{
    const char* value = std::getenv(variable);
    const long ms = value ? std::strtol(value, nullptr, 10) : 0;
    return ms > 0 ? std::optional(std::chrono::milliseconds(ms)) : std::nullopt;
}

}  // namespace platform
