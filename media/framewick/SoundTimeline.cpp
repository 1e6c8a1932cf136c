#include "media/framewick/SoundTimeline.h"

#include <algorithm>
#include <cmath>

#include "kits/scnlib/SoundPlacement.h"

namespace framewick {

void SoundTimeline::Start(Clock::time_point at)
{
    m_runs = {Run{at, std::nullopt, Clock::duration::zero()}};
    m_placedBeforeStart = m_placed;
    m_stopped = false;
    m_lastRun.reset();
}

void SoundTimeline::Pause(Clock::time_point at)
{
    if (!m_runs.empty() && !m_runs.back().end)
        m_runs.back().end = std::max(at, m_runs.back().begin);
}

void SoundTimeline::Resume(Clock::time_point at)
{
    if (m_stopped || m_runs.empty() || !m_runs.back().end)
        return;
    const Run& last = m_runs.back();
    m_runs.push_back(Run{std::max(at, *last.end), std::nullopt, last.time + (*last.end - last.begin)});
}

void SoundTimeline::Stop(Clock::time_point at)
{
    Pause(at);
    m_stopped = true;
}

std::optional<SoundTimeline::Clock::time_point> SoundTimeline::End() const
{
    if (m_runs.empty())
        return std::nullopt;
    return m_runs.back().end;
}

SoundTimeline::Clock::duration SoundTimeline::TimeAt(Clock::time_point at) const
{
    for (auto run = m_runs.rbegin(); run != m_runs.rend(); ++run)
        if (run->begin <= at)
            return run->time + (std::min(at, run->end.value_or(at)) - run->begin);
    return Clock::duration::zero();
}

std::uint64_t SoundTimeline::BlocksIn(Clock::duration time) const
{
    const double seconds = std::chrono::duration<double>(time).count();
    return seconds > 0 ? static_cast<std::uint64_t>(std::floor(seconds * m_blocksPerSecond)) : 0;
}

SoundTimeline::Clock::duration SoundTimeline::Span(std::uint64_t blocks) const
{
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(static_cast<double>(blocks) / m_blocksPerSecond));
}

SoundTimeline::Placement SoundTimeline::Place(Clock::time_point heard, std::uint64_t blocks)
{
    Placement p;
    p.at = m_placed;
    if (blocks == 0)
        return p;
    // The first run that the buffer reaches into by half a block at least (the moments
    // of blocks are rounded to the clock's ticks); none: it was all heard while paused
    // or after the stop.
    const Clock::duration halfBlock = Span(1) / 2;
    std::size_t run = 0;
    while (run < m_runs.size() && m_runs[run].end && *m_runs[run].end - heard < halfBlock)
        ++run;
    if (run == m_runs.size()) {
        p.skip = blocks;
        return p;
    }
    const Run& r = m_runs[run];
    if (heard < r.begin) {
        const double early = std::chrono::duration<double>(r.begin - heard).count();
        p.skip = std::min(blocks, static_cast<std::uint64_t>(std::ceil(early * m_blocksPerSecond)));
        if (p.skip == blocks)
            return p;
        heard += Span(p.skip);
    }
    std::uint64_t inRun = blocks - p.skip;
    if (r.end) {
        // The blocks that begin before the run's end are its; the others are placed
        // again, by the run after (or left out).
        const double left = std::chrono::duration<double>(*r.end - heard).count();
        inRun = std::min(inRun, static_cast<std::uint64_t>(std::max(1L, std::lround(left * m_blocksPerSecond))));
        p.rest = blocks - p.skip - inRun;
    }
    const std::uint64_t due = BlocksAt(heard);
    const std::uint64_t jitter = BlocksIn(kSlack);
    // The recording's first sound has none before it to leave a gap: it goes exactly
    // where it was heard (the stream's clock, young yet, may date it a little late).
    const std::optional<std::uint64_t> soundEnd =
        m_lastRun || m_placed > 0 ? std::optional(m_placed) : std::nullopt;
    const scnlib::SoundPlaceOf<std::uint64_t> place =
        scnlib::PlaceSound<std::uint64_t>(soundEnd, due, m_lastRun == run ? jitter : 0);
    std::uint64_t dropped = 0;
    if (!soundEnd) {
        p.silence = place.at;
    } else if (place.gap) {
        p.silence = place.gap->second - place.gap->first;
        if (p.silence > jitter) {
            if (!m_gaps.empty() && m_gaps.back().second == place.gap->first)
                m_gaps.back().second = place.gap->second;
            else
                m_gaps.push_back(*place.gap);
        }
    } else if (place.skip > 0 && m_placedBeforeStart > due) {
        // Sound placed before a start again stands where the time since that start
        // puts what was heard after it: that much of this buffer has no place. No other
        // lead drops heard sound.
        dropped = std::min({inRun, place.skip, m_placedBeforeStart - due});
    }
    p.skip += dropped;
    p.keep = inRun - dropped;
    m_placed += p.silence + p.keep;
    m_lastRun = run;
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

SoundTimeline::Clock::duration SoundTimeline::Together(std::vector<Stretch> stretches)
{
    std::sort(stretches.begin(), stretches.end());
    Clock::duration total{};
    std::optional<Clock::duration> reached;
    for (const auto& [from, to] : stretches) {
        const Clock::duration begin = reached ? std::max(from, *reached) : from;
        if (to > begin)
            total += to - begin;
        reached = reached ? std::max(*reached, to) : to;
    }
    return total;
}

SoundTimeline::Missing SoundTimeline::MissingUpTo(Clock::duration stop, std::uint64_t soundEnd,
                                                  std::vector<Stretch> said) const
{
    std::vector<Stretch> unsaid;
    for (const auto& [from, to] : m_gaps)
        unsaid.emplace_back(Span(from), Span(to));
    if (const Clock::duration end = Span(soundEnd); stop > end + kShortAtEnd)
        unsaid.emplace_back(end, stop);
    Missing missing;
    missing.unsaid = Together(unsaid);
    if (!unsaid.empty())
        missing.firstUnsaid = std::min_element(unsaid.begin(), unsaid.end())->first;
    said.insert(said.end(), unsaid.begin(), unsaid.end());
    missing.all = Together(std::move(said));
    return missing;
}

}  // namespace framewick
