#pragma once
// The recorder's sound: a thread that reads the microphone from PulseAudio in buffers
// of the setup's size (GSM 6.10 encoded in WAV49 blocks) and hands each buffer on.
#include <condition_variable>
#include <functional>
#include <mutex>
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
    // Stops reading: no sound is handed on once it returns. A device that has gone
    // silent can hold the reading thread in a read: it is waited for up to 3 s and
    // then left to end by itself (it frees its stream when the read returns).
    ~AudioCapture();
    AudioCapture(const AudioCapture&) = delete;
    AudioCapture& operator=(const AudioCapture&) = delete;

private:
    // What the reading thread and the owner share; the last of them frees it.
    struct Shared {
        std::mutex mutex;
        std::condition_variable ended;
        bool running = true;  // under mutex: false once the owner stops reading
        bool done = false;    // under mutex: the thread has left its loop
        Sink sink;
        void* stream = nullptr;  // pa_simple, freed by the thread
        AudioSetup setup;
    };
    AudioCapture() = default;
    static void Run(const std::shared_ptr<Shared>& shared);

    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
};

}  // namespace framewick
