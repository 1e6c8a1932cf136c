#pragma once
// What the recorder's sound tests share: a second reader of a microphone that nothing
// holds up, the clicks of a sound, and the check that sound and picture end together.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "media/framewick/AudioCapture.h"
#include "platform/audio/AudioEndpoints.h"
#include "testing/Clicks.h"

namespace soundcheck {

constexpr unsigned kPcm = 2;
constexpr unsigned kGsm = 0;

using Clock = std::chrono::steady_clock;
constexpr double kFrame = 0.1;  // at the 10 frames a second the tests record

inline double Seconds(Clock::time_point t) { return std::chrono::duration<double>(t.time_since_epoch()).count(); }

// A second reader of a microphone (the default one, or input `device`) beside a
// recording, that nothing holds up, through the recorder's own reading code: a copy of
// what it heard, with when each buffer came and when the reading code dates it.
class MicrophoneCopy {
public:
    explicit MicrophoneCopy(int device = -1)
    {
        std::string why;
        // Its threads run ahead of busy work where they may (a real-time priority, for
        // root, which the threads it starts take on): a reader that is itself late on a
        // machine kept busy would date the sound late.
        std::thread([&] {
            const sched_param priority{10};
            ::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &priority);
            m_reader = framewick::AudioCapture::Start(
                framewick::FixedAudio(kPcm), device,
                [this](const std::uint8_t* data, std::size_t size, Clock::time_point heard) {
                    Arrived(data, size, heard);
                },
                why);
        }).join();
        if (!m_reader)
            ADD_FAILURE() << "the second reader did not start: " << why;
    }
    bool Running() const { return m_reader != nullptr; }
    // Sound that comes from now on is not kept.
    void StopCounting()
    {
        std::lock_guard lock(m_mutex);
        m_counting = false;
    }
    double SecondsHeard() const
    {
        std::lock_guard lock(m_mutex);
        return static_cast<double>(m_samples.size()) / kRate;
    }
    std::vector<std::int16_t> Samples() const
    {
        std::lock_guard lock(m_mutex);
        return m_samples;
    }
    // When the copy's sound at `seconds` into it was heard (steady clock, seconds), by
    // its arrivals: the soonest any buffer came after its sound, among those since the
    // last break before it.
    double HeardAt(double seconds) const
    {
        std::lock_guard lock(m_mutex);
        if (m_came.empty())
            return 0;
        const auto at = std::min(m_came.size() - 1, static_cast<std::size_t>(seconds / kBuffer));
        std::size_t first = at, last = at + 1;
        while (first > 0 && !Breaks(first))
            --first;
        while (last < m_came.size() && !Breaks(last))
            ++last;
        return *std::min_element(m_came.begin() + static_cast<std::ptrdiff_t>(first),
                                 m_came.begin() + static_cast<std::ptrdiff_t>(last)) +
               seconds;
    }
    // Where the copy's sound resumed after the longest break in its stream (the
    // microphone gave nothing for a while), in seconds into the copy; 0 without one.
    double ResumedAt() const
    {
        std::lock_guard lock(m_mutex);
        std::size_t longest = 0;
        for (std::size_t i = 1; i < m_came.size(); ++i)
            if (Breaks(i) && (longest == 0 || m_came[i] - m_came[i - 1] > m_came[longest] - m_came[longest - 1]))
                longest = i;
        return static_cast<double>(longest) * kBuffer;
    }
    // The same by the reading code's dating of the buffers: the median over them.
    double DatedAt(double seconds) const
    {
        std::lock_guard lock(m_mutex);
        if (m_heard.empty())
            return 0;
        std::vector<double> starts = m_heard;
        std::nth_element(starts.begin(), starts.begin() + static_cast<std::ptrdiff_t>(starts.size() / 2), starts.end());
        return starts[starts.size() / 2] + seconds;
    }

private:
    static constexpr double kRate = 8000;
    static constexpr double kBuffer = 0.06;  // the reader's buffers

    // Buffer `i` came a quarter of a second or more later against its sound than the
    // one before: the stream broke off before it. (When the reader itself was held up
    // that long, the buffers after it come promptly again, so the soonest from there
    // on still gives the stream's time.)
    bool Breaks(std::size_t i) const { return m_came[i] - m_came[i - 1] > 0.25; }

    void Arrived(const std::uint8_t* data, std::size_t size, Clock::time_point heard)
    {
        const double now = Seconds(Clock::now());
        std::lock_guard lock(m_mutex);
        if (!m_counting)
            return;
        m_heard.push_back(Seconds(heard) - static_cast<double>(m_samples.size()) / kRate);
        const auto* samples = reinterpret_cast<const std::int16_t*>(data);
        m_samples.insert(m_samples.end(), samples, samples + size / 2);
        m_came.push_back(now - static_cast<double>(m_samples.size()) / kRate);
    }

    mutable std::mutex m_mutex;
    bool m_counting = true;
    std::vector<std::int16_t> m_samples;
    std::vector<double> m_heard;  // each buffer's moment less the copy before it, in seconds
    std::vector<double> m_came;   // each arrival less the copy up to it, in seconds
    std::unique_ptr<framewick::AudioCapture> m_reader;  // last: it stops first
};

// Sound and picture end together: the stop writes the sound heard up to it, and fills
// the picture's last frame up with silence. The sound may run past the moment it was
// heard by the recorder's slack (20 ms), and GSM comes in blocks of 7 ms.
inline void ExpectSoundInStep(double soundSeconds, double videoSeconds)
{
    EXPECT_NEAR(soundSeconds, videoSeconds, 0.03) << "the sound against the picture, in seconds";
}

using ::Clicks;

// The position of the input the server calls `name` in the audio inputs; -1 when none.
inline int InputNamed(const std::string& name)
{
    const platform::AudioEndpoints endpoints = platform::QueryAudioEndpoints();
    for (std::size_t i = 0; i < endpoints.inputs.size(); ++i)
        if (endpoints.inputs[i].serverName == name)
            return static_cast<int>(i);
    return -1;
}

}  // namespace soundcheck
