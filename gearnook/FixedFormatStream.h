#pragma once
// The blocking PulseAudio streams of the device tests, in their fixed format (8000 Hz
// 16-bit mono, 20 ms buffers). A stream is opened on the thread that reads or writes
// it; that thread reports the open through a StreamOpen, which the starter waits on.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

struct pa_simple;

namespace gearnook {

// How long a starter waits for its stream's thread to open the device.
constexpr std::chrono::milliseconds kStreamStartWait{5000};

// Record streams deliver 320-byte fragments; playback streams keep four buffers
// (80 ms) ahead of the speaker. Null when the device cannot be opened.
pa_simple* OpenFixedFormatStream(bool record, const std::string& device);

class StreamOpen {
public:
    void Reset();
    // From the stream's thread: whether the stream opened.
    void Report(bool opened);
    // True when the stream opened within `limit`.
    bool Wait(std::chrono::milliseconds limit);

private:
    std::mutex m_mutex;
    std::condition_variable m_answered;
    int m_result = 0;  // 0 waiting, 1 open, -1 failed
};

}  // namespace gearnook
