#pragma once
// Speaker playback for the device tests on the PulseAudio sink at position `deviceId`
// of the output list, in the fixed format, from one playback thread:
// - Play hands over one 320-byte buffer (the microphone loopback): up to four are in
//   flight; a buffer of another size, or one that finds its slot still queued, is
//   dropped and the slot index stays;
// - PlaybackLoop plays the sample sound again and again until it is broken; while it
//   plays, buffers handed over wait behind it.
#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gearnook/FixedFormatStream.h"
#include "gearnook/WaveFile.h"

class CWaveOut {
public:
    CWaveOut();
    virtual ~CWaveOut();
    CWaveOut(const CWaveOut&) = delete;
    CWaveOut& operator=(const CWaveOut&) = delete;

    // The sound of the endless loop; not owned, set before Start.
    void SetLoopSound(const std::vector<BYTE>* sound) { m_loopSound = sound; }

    BOOL Start(UINT deviceId);
    void Stop();
    bool IsRunning() const { return m_running; }

    void Play(const BYTE* data, int bytes);
    void PlaybackLoop(bool loop);

    // The slot the next buffer goes to, and whether the loop is queued.
    int NextSlot() const;
    bool IsLoopQueued() const;

private:
    static constexpr int kSlots = 4;
    struct Slot {
        std::array<BYTE, gearnook::kBufferBytes> data{};
        bool queued = false;
    };

    void PlaybackThread(std::string sink);

    const std::vector<BYTE>* m_loopSound = nullptr;
    std::atomic<bool> m_running{false};
    std::thread m_thread;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::array<Slot, kSlots> m_slots;
    std::deque<int> m_order;  // queued slots in the order they were handed over
    int m_next = 0;
    bool m_loop = false;
    bool m_stop = false;
    gearnook::StreamOpen m_open;
};
