#pragma once
// The capture thread's pacing: a frame is due at every 1/fps of recording time, time
// spent paused does not count, and each frame is grabbed at its own index, so a grab
// that overruns its interval leaves a gap instead of shifting the frames after it.
#include <atomic>
#include <cstdint>
#include <functional>

namespace framewick {

enum class CaptureState : int { Starting = 1, Recording = 2, Paused = 3, ResumePending = 4, Stopping = 5, Stopped = 6 };

inline bool IsState(const std::atomic<int>& state, CaptureState s) { return state.load() == static_cast<int>(s); }

// Time for the pacing loop: the real clock, or a test's fake one.
class PacerClock {
public:
    virtual ~PacerClock() = default;
    virtual std::int64_t NowMs() = 0;
    virtual void SleepMs(int ms) = 0;
};

PacerClock& RealClock();

struct PacingResult {
    std::int64_t frameIndex = 0;
    int framesGrabbed = 0;
};

// Runs until the state becomes Stopping (or Stopped, or `keepGoing` says no). `grab`
// takes the frame of an index and tells whether it was taken. `frameIndex`,
// `framesGrabbed` and `duration` are published as the loop goes.
void RunCapturePacing(std::atomic<int>& state, int fps, PacerClock& clock,
                      const std::function<bool(std::int64_t index)>& grab, const std::function<bool()>& keepGoing,
                      std::atomic<std::int64_t>& frameIndex, std::atomic<int>& framesGrabbed,
                      std::atomic<int>& duration);

}  // namespace framewick
