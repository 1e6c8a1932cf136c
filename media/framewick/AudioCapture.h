#pragma once
// The recorder's sound: a thread that reads the microphone from PulseAudio in buffers
// of the setup's size (GSM 6.10 encoded in WAV49 blocks) and hands each buffer on.
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "media/framewick/AudioFormats.h"

namespace framewick {

class AudioCapture {
public:
    using Sink = std::function<void(const std::uint8_t* data, std::size_t size)>;
    // Opens the input (`device` a position in the audio inputs; below 0 the default)
    // and starts reading; null with the server's reason in `error` when it cannot.
    static std::unique_ptr<AudioCapture> Start(const AudioSetup& setup, int device, Sink sink, std::string& error);
    // Stops reading; the thread has ended when it returns.
    ~AudioCapture();
    AudioCapture(const AudioCapture&) = delete;
    AudioCapture& operator=(const AudioCapture&) = delete;

private:
    AudioCapture() = default;
    void Run();

    void* m_stream = nullptr;  // pa_simple
    AudioSetup m_setup;
    Sink m_sink;
    std::atomic<bool> m_running{true};
    std::thread m_thread;
};

}  // namespace framewick
