#pragma once
// Where the recorder's sound goes in the file, in blocks of the file's sound format
// (a sample of every channel for PCM, 320 samples for GSM 6.10), against the
// recording's time: the time since the start, paused time not counted.
//
// A buffer is placed by when its first sample was heard, by the sound stream's own
// clock (platform/audio/StreamClock.h), not by when it reached the recorder: a buffer that comes late,
// because the recorder was held up, keeps its place. Whether sound belongs to the
// recording is decided by that moment too: sound heard before a pause or a stop is
// kept however late it comes, sound heard while paused, before the start or after the
// stop is left out. The recording's runs (from the start or a resume to the next pause
// or the stop) are kept for that.
//
// Between buffers the sound runs on sample by sample, as the recording kit places its
// pieces (kits/scnlib/SoundPlacement.h); only where the stream's clock jumps ahead of
// the sound placed so far (sound the server lost, a device that began late or was
// suspended, sound that never came whatever the reason) does silence fill the gap, and
// a gap after the recording's first sound longer than kSlack is kept (Gaps) to be said
// lost, as long as it is, where it lies: no wait and no guess decides it, only the sound
// that came against its clock.
// Where the sound has run ahead of that clock (the clock found to run sooner, a device
// whose clock runs fast) no sound heard is dropped: it goes on where the sound runs,
// and its lead is taken from the next gap's silence. Only sound placed before a start
// again, which took the place of what was heard after that start, makes the sound heard
// then go. The first buffer of each run is placed exactly where nothing placed runs past
// it; later ones are left where the sound runs while it stays within kSlack of their
// time, so that small steps of the clock do not cut the sound up.
#include <chrono>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace framewick {

class SoundTimeline {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr auto kSlack = std::chrono::milliseconds(20);

    // What a buffer puts in the track: `silence`, then `keep` blocks of the buffer from
    // block `skip` on. The `rest` blocks after them were heard past the end of a run:
    // place them again, as a buffer heard that much later (another run may take them).
    struct Placement {
        std::uint64_t at = 0;       // where the silence begins, then the sound
        std::uint64_t silence = 0;  // blocks of silence before the sound
        std::uint64_t skip = 0;     // blocks dropped from the buffer's front
        std::uint64_t keep = 0;     // blocks of the buffer placed after the silence
        std::uint64_t rest = 0;     // blocks after those, not placed yet
    };

    explicit SoundTimeline(double blocksPerSecond = 1) : m_blocksPerSecond(blocksPerSecond) {}

    // The recording's time begins at `at`. Sound placed before (heard before this later
    // start, and already on its way to the file) stays: what follows goes after it, where
    // its time says, so the track never holds one stretch twice.
    void Start(Clock::time_point at);
    void Pause(Clock::time_point at);
    void Resume(Clock::time_point at);
    // The recording's time stands still from `at` on.
    void Stop(Clock::time_point at);

    // A buffer of `blocks` whose first was heard at `heard`.
    Placement Place(Clock::time_point heard, std::uint64_t blocks);
    // Silence that brings the sound placed to `blocks`, where it begins.
    Placement PadTo(std::uint64_t blocks);

    // The recording's time at `at`.
    Clock::duration TimeAt(Clock::time_point at) const;
    std::uint64_t BlocksAt(Clock::time_point at) const { return BlocksIn(TimeAt(at)); }
    std::uint64_t BlocksIn(Clock::duration time) const;
    // Blocks placed so far, silence and sound.
    std::uint64_t Placed() const { return m_placed; }
    // The stretches of the track, in blocks from its start, where the sound that came
    // left a gap before the moment the sound after it was heard (more than kSlack).
    const std::vector<std::pair<std::uint64_t, std::uint64_t>>& Gaps() const { return m_gaps; }
    // The recording's time that `blocks` take.
    Clock::duration Span(std::uint64_t blocks) const;

    // The sound read at the stop ends this much short of it at the most (the last buffer
    // is short, GSM comes in blocks): past it, the sound up to the stop never came.
    static constexpr auto kShortAtEnd = std::chrono::milliseconds(100);
    // Stretches of the recording's time, from and to.
    using Stretch = std::pair<Clock::duration, Clock::duration>;
    // How long `stretches` last together, a moment that two of them hold counted once.
    static Clock::duration Together(std::vector<Stretch> stretches);
    // The recording's time without the source's sound, up to `stop`: the gaps (Gaps),
    // the time from where the sound ends (`soundEnd` blocks, all that came up to the
    // stop) to the stop, and the stretches the reader said (`said`: the server away or
    // stood still, the microphone suspended, what the server dropped).
    struct Missing {
        Clock::duration all{};       // all of it, each moment counted once
        Clock::duration unsaid{};    // the gaps and the end, which the reader did not say
        std::optional<Clock::duration> firstUnsaid;
    };
    Missing MissingUpTo(Clock::duration stop, std::uint64_t soundEnd, std::vector<Stretch> said) const;
    // The moment the recording's time ended (its stop), or where it stands still now
    // (a pause); none while it runs.
    std::optional<Clock::time_point> End() const;

private:
    struct Run {
        Clock::time_point begin;
        std::optional<Clock::time_point> end;
        Clock::duration time{};  // the recording's time at its begin
    };

    double m_blocksPerSecond;
    std::vector<Run> m_runs;  // since the start, in order
    bool m_stopped = false;
    std::uint64_t m_placed = 0;
    std::uint64_t m_placedBeforeStart = 0;  // placed before the last start
    std::optional<std::size_t> m_lastRun;  // the run of the last buffer placed
    std::vector<std::pair<std::uint64_t, std::uint64_t>> m_gaps;
};

}  // namespace framewick
