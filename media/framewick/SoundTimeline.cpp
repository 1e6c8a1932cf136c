#include "media/framewick/SoundTimeline.h"

#include <algorithm>
#include <cmath>

namespace framewick {

void SoundTimeline::Start(Clock::time_point at)
{
    m_start = m_runStart = at;
    m_pausedFor = {};
    m_pausedAt.reset();
    m_stoppedAt.reset();
    m_runPlaced = false;
}

void SoundTimeline::Pause(Clock::time_point at)
{
    if (!m_pausedAt)
        m_pausedAt = at;
}

void SoundTimeline::Resume(Clock::time_point at)
{
    if (!m_pausedAt)
        return;
    m_pausedFor += at - *m_pausedAt;
    m_pausedAt.reset();
    m_runStart = at;
    m_runPlaced = false;
}

void SoundTimeline::Stop(Clock::time_point at)
{
    if (!m_stoppedAt)
        m_stoppedAt = at;
}

SoundTimeline::Clock::duration SoundTimeline::TimeAt(Clock::time_point at) const
{
    if (m_stoppedAt)
        at = std::min(at, *m_stoppedAt);
    if (m_pausedAt)
        at = std::min(at, *m_pausedAt);
    return std::max(Clock::duration::zero(), at - m_start - m_pausedFor);
}

std::uint64_t SoundTimeline::BlocksIn(Clock::duration time) const
{
    const double seconds = std::chrono::duration<double>(time).count();
    return seconds > 0 ? static_cast<std::uint64_t>(std::floor(seconds * m_blocksPerSecond)) : 0;
}

SoundTimeline::Placement SoundTimeline::Place(Clock::time_point heard, std::uint64_t blocks)
{
    Placement p;
    p.at = m_placed;
    if (blocks == 0)
        return p;
    if (heard < m_runStart) {
        const double early = std::chrono::duration<double>(m_runStart - heard).count();
        p.skip = std::min(blocks, static_cast<std::uint64_t>(std::ceil(early * m_blocksPerSecond)));
        if (p.skip == blocks)
            return p;
        heard += std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double>(static_cast<double>(p.skip) / m_blocksPerSecond));
    }
    const auto due = static_cast<std::int64_t>(BlocksAt(heard));
    const auto lead = static_cast<std::int64_t>(m_placed) - due;  // ahead of its time when above 0
    const auto slack = m_runPlaced ? static_cast<std::int64_t>(BlocksIn(kSlack)) : 0;
    if (lead < -slack)
        p.silence = static_cast<std::uint64_t>(-lead);
    else if (lead > slack)
        p.skip = std::min(blocks, p.skip + static_cast<std::uint64_t>(lead));
    p.keep = blocks - p.skip;
    m_placed += p.silence + p.keep;
    m_runPlaced = true;
    return p;
}

SoundTimeline::Placement SoundTimeline::PadTo(std::uint64_t blocks)
{
    Placement p;
    p.at = m_placed;
    if (blocks > m_placed) {
        p.silence = blocks - m_placed;
        m_placed = blocks;
    }
    return p;
}

}  // namespace framewick
