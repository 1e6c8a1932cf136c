#pragma once
// The recorder's sound: a thread that reads the microphone from PulseAudio in buffers
// of the setup's size (GSM 6.10 encoded in WAV49 blocks) and hands each buffer on with
// the moment its first sample was heard.
//
// That moment comes from the stream's own position (StreamClock.h), not from when the
// buffer was read: the server keeps the sound while the reader is held up (a busy
// machine, a stalled process), and what came late keeps its place. A hole the server
// reports in the stream is silence in the buffers, in its place; a device that was
// suspended or a stream that moved starts the stream's clock afresh.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "media/framewick/AudioFormats.h"

namespace framewick {

class AudioCapture {
public:
    using Clock = std::chrono::steady_clock;
    using Sink = std::function<void(const std::uint8_t* data, std::size_t size, Clock::time_point heard)>;
    // Opens the input (`device` a position in the audio inputs; below 0 the default)
    // and starts reading; null with the server's reason in `error` when it cannot.
    static std::unique_ptr<AudioCapture> Start(const AudioSetup& setup, int device, Sink sink, std::string& error);
    // Stops reading: no sound is handed on once it returns. The reading thread waits on
    // the stream's events, so a device that has gone silent does not hold the stop.
    ~AudioCapture();
    AudioCapture(const AudioCapture&) = delete;
    AudioCapture& operator=(const AudioCapture&) = delete;

private:
    struct Pulse;
    AudioCapture() = default;
    void Run();

    std::unique_ptr<Pulse> m_pulse;
    AudioSetup m_setup;
    Sink m_sink;
    bool m_stopping = false;  // under the main loop's lock
    std::thread m_thread;
};

}  // namespace framewick
