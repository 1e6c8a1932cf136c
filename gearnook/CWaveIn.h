#pragma once
// Microphone capture for the device tests: the PulseAudio source at position
// `deviceId` of the input list (as Eyeglen lists it) is read in 320-byte buffers
// (20 ms of 8000 Hz 16-bit mono) on a capture thread; a data thread computes each
// buffer's peak level and hands both to the transport, so the engine's work never
// delays the reads.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "gearnook/CodecLib.h"
#include "gearnook/FixedFormatStream.h"

class CWaveIn {
public:
    CWaveIn(CodecLib_transport* transport, CodecLib_error* errors);
    virtual ~CWaveIn();
    CWaveIn(const CWaveIn&) = delete;
    CWaveIn& operator=(const CWaveIn&) = delete;

    // Opens the device and starts both threads; FALSE when there is no such device or
    // it cannot be opened within 5 seconds.
    BOOL Start(UINT deviceId);
    void Stop();
    bool IsRunning() const { return m_running; }
    int DeviceId() const { return m_deviceId; }

private:
    void CaptureThread(std::string source);
    void DataThread();

    CodecLib_transport* const m_transport;
    CodecLib_error* const m_errors;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stop{false};
    int m_deviceId = -1;
    std::thread m_capture;
    std::thread m_data;

    // Buffers between the two threads; a buffer that finds four waiting is dropped.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::vector<BYTE>> m_queue;
    gearnook::StreamOpen m_open;
};
