#include "media/framewick/CapturePacer.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace framewick {

namespace {

constexpr int kStepMs = 10;

class SteadyClock : public PacerClock {
public:
    std::int64_t NowMs() override
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    void SleepMs(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

}  // namespace

PacerClock& RealClock()
{
    static SteadyClock clock;
    return clock;
}

void RunCapturePacing(std::atomic<int>& state, int fps, PacerClock& clock,
                      const std::function<bool(std::int64_t)>& grab, const std::function<bool()>& keepGoing,
                      std::atomic<std::int64_t>& frameIndex, std::atomic<int>& framesGrabbed,
                      std::atomic<int>& duration)
{
    fps = fps > 0 ? fps : 1;
    frameIndex = 0;
    framesGrabbed = 0;
    std::int64_t start = clock.NowMs();
    std::int64_t lastGrabbed = -1;
    state = static_cast<int>(CaptureState::Recording);
    while (!IsState(state, CaptureState::Stopping) && !IsState(state, CaptureState::Stopped) && keepGoing()) {
        if (IsState(state, CaptureState::Paused)) {
            const std::int64_t pausedAt = clock.NowMs();
            while (IsState(state, CaptureState::Paused))
                clock.SleepMs(kStepMs);
            start += clock.NowMs() - pausedAt;
            continue;
        }
        const std::int64_t index = (clock.NowMs() - start) * fps / 1000;
        frameIndex = index;
        duration = static_cast<int>(index / fps);
        if (index == 0 || index > lastGrabbed) {
            if (grab(index)) {
                lastGrabbed = index;
                ++framesGrabbed;
            }
        }
        // The next frame is due at a time fixed from the start, not a wait counted from
        // this grab: sleeps that overrun (a busy machine) then cost no frames, and a grab
        // that fails waits for the next frame instead of retrying at once.
        const std::int64_t due = start + (index + 1) * 1000 / fps;
        for (std::int64_t left = due - clock.NowMs(); left > 0 && IsState(state, CaptureState::Recording);
             left = due - clock.NowMs())
            clock.SleepMs(static_cast<int>(std::min<std::int64_t>(left, kStepMs)));
    }
    duration = static_cast<int>(frameIndex.load() / fps);
}

}  // namespace framewick
