#pragma once
// A clicking microphone that keeps what it hears while its sound server stands still,
// as a sound card's buffer does: a pipe source on a test's private PulseAudio daemon,
// written in real time by a thread of this process (44.1 kHz mono, a click of ten
// periods of 1 kHz each `clickEvery`, the first at once). The writer writes what falls
// due by the steady clock; while the daemon stands still the pipe fills and the writes
// wait, and what falls due meanwhile is kept and written once the daemon reads again:
// the sound comes late but whole. (ToneMicrophone's null sink makes up silence instead.)
// Remove() takes the source away (a microphone unplugged); PutBack() brings it back
// under its name. Call after pulse.UseInThisProcess().
//
//     PipeMicrophone mic(pulse, folder / "mic.fifo", "pipe_mic", std::chrono::seconds(1));
//     ASSERT_TRUE(mic.Running());
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing/PulseAudioServer.h"

class PipeMicrophone {
public:
    static constexpr int kRate = 44100;

    PipeMicrophone(const PulseAudioServer& pulse, std::filesystem::path fifo, std::string name,
                   std::chrono::milliseconds clickEvery)
        : m_pulse(pulse), m_fifo(std::move(fifo)), m_name(std::move(name)), m_every(clickEvery)
    {
        // A write into a pipe whose reader went (the daemon gone) fails instead of ending
        // the test program.
        ::signal(SIGPIPE, SIG_IGN);
        m_start = std::chrono::steady_clock::now();
        if (!PutBack())
            return;
        m_thread = std::thread([this] { Write(); });
    }
    ~PipeMicrophone()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        Close();
    }
    PipeMicrophone(const PipeMicrophone&) = delete;
    PipeMicrophone& operator=(const PipeMicrophone&) = delete;

    bool Running() const { return m_thread.joinable(); }
    const std::string& Name() const { return m_name; }

    // The source goes, as an unplugged microphone does; what falls due meanwhile is lost.
    bool Remove()
    {
        std::lock_guard lock(m_mutex);
        Close();
        return m_module && m_pulse.Pactl({"unload-module", *m_module}).has_value();
    }
    // The source is there again, under its name, and clicks on in time.
    bool PutBack()
    {
        std::lock_guard lock(m_mutex);
        std::error_code ignored;
        std::filesystem::remove(m_fifo, ignored);
        m_module = m_pulse.Pactl({"load-module", "module-pipe-source", "source_name=" + m_name,
                                  "file=" + m_fifo.string(), "format=s16le", "rate=" + std::to_string(kRate),
                                  "channels=1"});
        if (!m_module)
            return false;
        // The daemon holds the pipe open for reading: the writer's end opens at once.
        m_fd = ::open(m_fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        m_written = Due();  // what fell due while it was gone is not written late
        return m_fd >= 0;
    }

private:
    std::uint64_t Due() const
    {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
        return static_cast<std::uint64_t>(seconds * kRate);
    }
    std::int16_t Sample(std::uint64_t frame) const
    {
        const std::uint64_t period = static_cast<std::uint64_t>(m_every.count()) * kRate / 1000;
        const std::uint64_t into = frame % period;
        constexpr std::uint64_t kClick = kRate / 100;  // ten periods of 1 kHz
        if (into >= kClick)
            return 0;
        return static_cast<std::int16_t>(16000 * std::sin(2 * M_PI * 1000.0 * static_cast<double>(into) / kRate));
    }
    void Close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    // Writes what fell due, waiting while the pipe is full; looks at the stop meanwhile.
    void Write()
    {
        std::vector<std::uint8_t> bytes;
        std::size_t done = 0;
        while (!m_stop) {
            std::unique_lock lock(m_mutex);
            if (m_fd < 0) {
                bytes.clear();
                done = 0;
                lock.unlock();
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            if (done == bytes.size()) {
                bytes.clear();
                done = 0;
                for (const std::uint64_t due = Due(); m_written < due; ++m_written) {
                    const std::int16_t v = Sample(m_written);
                    bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
                    bytes.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
                }
            }
            if (done < bytes.size()) {
                const ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
                if (n > 0)
                    done += static_cast<std::size_t>(n);
                const int fd = m_fd;
                lock.unlock();
                if (n < 0 && errno == EAGAIN) {
                    pollfd writable{fd, POLLOUT, 0};
                    ::poll(&writable, 1, 20);
                } else if (n < 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));  // the daemon gone
                }
                continue;
            }
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    const PulseAudioServer& m_pulse;
    std::filesystem::path m_fifo;
    std::string m_name;
    std::chrono::milliseconds m_every;
    std::chrono::steady_clock::time_point m_start;
    std::mutex m_mutex;
    std::optional<std::string> m_module;
    int m_fd = -1;
    std::uint64_t m_written = 0;  // frames written (or given up) since m_start
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
