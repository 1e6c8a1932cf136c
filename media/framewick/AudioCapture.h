#pragma once
// The recorder's sound: a thread that reads the microphone from PulseAudio in buffers
// of the setup's size (GSM 6.10 encoded in WAV49 blocks) and hands each buffer on with
// the moment its first sample was heard.
//
// That moment comes from the stream's own position (platform/audio/StreamClock.h), not from when the
// buffer was read: the server keeps the sound while the reader is held up (a busy
// machine, a stalled process), and what came late keeps its place. A hole the server
// reports in the stream is silence in the buffers, in its place. Where the device
// comes back from being suspended, or the stream moves, the sound after that point has
// a clock of its own, which the server's count of what it recorded starts; the sound
// before it keeps the clock it was heard on, however late it is read.
//
// A device that is suspended sends nothing, its server running: its sound is said lost
// (Notice) as soon as the reader finds it suspended, from the end of the last that
// came, so that the recording goes on without it and counts it, at the stop and after a
// kill alike; it is back with the first sound after the device resumed. A suspend the
// reader never saw (it was held up meanwhile) is said where that sound comes.
//
// When the sound server goes away the reader says so (Notice) and connects again, as
// often as kReconnectEvery, until it reads again (a restarted server; the device
// chosen, by its name, or the default one as it was when the recording started, and no
// other: a device unplugged ends its stream rather than moving it to another) or it is
// stopped, which ends a try at once; the sound after a new connection has a clock of its own. A server that sends
// nothing for a while, its device not suspended, and does not answer when asked has
// stopped (a hung or stopped process): it is as good as gone, at the stop too.
//
// Sound that comes late (a server that stood still while its device kept what it
// captured, or made up silence for the time) is dated by its place in the stream all the
// same and placed there whole (SoundTimeline): nothing waits for it or guesses at it, and
// only what never comes is missing.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "media/framewick/AudioFormats.h"

namespace framewick {

class AudioCapture {
public:
    using Clock = std::chrono::steady_clock;
    using Sink = std::function<void(const std::uint8_t* data, std::size_t size, Clock::time_point heard)>;
    // The sound stopped (`lost`: the server went away or stopped answering, or the device
    // was suspended; `at` the moment the last sound read was heard) or came again (`at` the moment its first
    // sound was heard, or came after the server stopped sending), with the server's
    // words. Called on the reading thread, between buffers.
    using Notice = std::function<void(bool lost, Clock::time_point at, const std::string& why)>;
    // The server dropped the sound heard from `from` to `to`: the reader was held up past
    // the backlog it keeps. Called on the reading thread, before the sound after it.
    using Dropped = std::function<void(Clock::time_point from, Clock::time_point to)>;
    static constexpr auto kReconnectEvery = std::chrono::milliseconds(500);

    // Opens the input (`device` a position in the audio inputs; below 0 the default)
    // and starts reading; null with the server's reason in `error` when it cannot.
    static std::unique_ptr<AudioCapture> Start(const AudioSetup& setup, int device, Sink sink, std::string& error,
                                               Notice notice = {}, Dropped dropped = {});
    // Reads on until the sound heard up to `until` has been handed on, the last buffer
    // short, then stops. It gives up sooner when the stream has nothing to give: its
    // device suspended, the server gone, or nothing came for `idle`; no wait for the
    // server lasts longer than `idle` from here.
    void Finish(Clock::time_point until, Clock::duration idle);
    // Stops reading: no sound is handed on once it returns. The reading thread waits on
    // the stream's events, so a device that has gone silent does not hold the stop.
    ~AudioCapture();
    AudioCapture(const AudioCapture&) = delete;
    AudioCapture& operator=(const AudioCapture&) = delete;

private:
    struct Pulse;
    struct Finishing {
        Clock::time_point until;
        Clock::duration idle;
    };
    enum class Ended { Stopped, Lost };

    AudioCapture() = default;
    void Run();
    // Reads the connected stream until it is stopped or finished, or the stream fails.
    Ended Read(Pulse& pulse, bool& heardAny);
    void Stop(std::optional<Finishing> finishing);

    AudioSetup m_setup;
    std::string m_device;  // the server's name of the input; empty for the default
    Sink m_sink;
    Notice m_notice;
    Dropped m_dropped;
    std::mutex m_mutex;              // guards m_pulse's replacement and the flags below
    std::condition_variable m_wake;  // for a reader that waits to connect again
    std::unique_ptr<Pulse> m_pulse;
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_ending{false};  // stopped or finishing: for waits without the main loop's lock
    std::optional<Finishing> m_finishing;  // under m_mutex and the main loop's lock
    std::thread m_thread;
};

}  // namespace framewick
