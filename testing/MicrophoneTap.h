#pragma once
// A second reader of a microphone that nothing holds up: `parec` on a test's private
// PulseAudio, reading 8 kHz mono, with when each piece came. A recorder under test may
// be held up (its process stopped, its disk slow); this reader is not, so the moments
// it gives are when the sound was heard. Clicks (a click microphone, ToneMicrophone)
// are found in it and in the recorded file alike. On a machine kept busy (every core
// loaded) it runs ahead of the busy work where it may (a real-time priority, for root):
// a reader that is itself late would date the sound late.
//
//     MicrophoneTap tap(pulse, "click_mic");
//     ASSERT_TRUE(tap.HearsClicks());
//     for (double at : Clicks(tap.Samples(), MicrophoneTap::kRate)) tap.HeardAt(at) ...
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "testing/Clicks.h"
#include "testing/PollUntil.h"
#include "testing/PulseAudioServer.h"

class MicrophoneTap {
public:
    static constexpr int kRate = 8000;

    MicrophoneTap(const PulseAudioServer& pulse, const std::string& source)
    {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            return;
        const std::string server = "--server=" + pulse.Server();
        const std::string device = "--device=" + source;
        const pid_t parent = ::getpid();
        m_pid = ::fork();
        if (m_pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent)
                ::_exit(127);
            ::dup2(out[1], STDOUT_FILENO);
            const sched_param priority{10};
            ::sched_setscheduler(0, SCHED_FIFO, &priority);  // where it may
            ::execl("/usr/bin/parec", "parec", server.c_str(), device.c_str(), "--rate=8000", "--channels=1",
                    "--format=s16le", "--latency-msec=20", "--raw", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        if (m_pid < 0) {
            ::close(out[0]);
            return;
        }
        m_fd = out[0];
        m_thread = std::thread([this] {
            const sched_param priority{10};
            ::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &priority);  // where it may
            Read();
        });
    }
    ~MicrophoneTap()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    MicrophoneTap(const MicrophoneTap&) = delete;
    MicrophoneTap& operator=(const MicrophoneTap&) = delete;

    // The reader runs and has heard a click (a microphone made moments ago on a loaded
    // machine may take a while to give its first sound).
    bool HearsClicks() const
    {
        return m_pid > 0 &&
               PollUntil([&] { return !Clicks(Samples(), kRate).empty(); }, std::chrono::seconds(15));
    }
    std::vector<std::int16_t> Samples() const
    {
        std::lock_guard lock(m_mutex);
        return m_samples;
    }
    double SecondsHeard() const
    {
        std::lock_guard lock(m_mutex);
        return static_cast<double>(m_samples.size()) / kRate;
    }
    // When the sound at `seconds` into the reader's copy was heard (steady clock,
    // seconds): the soonest any piece came after its sound, among those of the same
    // unbroken run (a piece that comes a quarter of a second later against its sound
    // than the one before starts a new run: the stream broke off).
    double HeardAt(double seconds) const
    {
        std::lock_guard lock(m_mutex);
        if (m_came.empty())
            return 0;
        std::size_t at = 0;
        while (at + 1 < m_came.size() && m_ends[at] < seconds)
            ++at;
        std::size_t first = at, last = at + 1;
        while (first > 0 && !Breaks(first))
            --first;
        while (last < m_came.size() && !Breaks(last))
            ++last;
        return *std::min_element(m_came.begin() + static_cast<std::ptrdiff_t>(first),
                                 m_came.begin() + static_cast<std::ptrdiff_t>(last)) +
               seconds;
    }

    // The stretches (steady clock, seconds) longer than `longer` in which the microphone
    // gave this reader nothing: from the end of one unbroken run to the start of the next.
    std::vector<std::pair<double, double>> Silences(double longer) const
    {
        std::vector<double> ends;
        {
            std::lock_guard lock(m_mutex);
            for (std::size_t i = 1; i < m_came.size(); ++i)
                if (Breaks(i))
                    ends.push_back(m_ends[i - 1]);
        }
        std::vector<std::pair<double, double>> silences;
        for (const double end : ends) {
            const double from = HeardAt(end - 1e-6), to = HeardAt(end + 1e-6);
            if (to - from > longer)
                silences.emplace_back(from, to);
        }
        return silences;
    }

private:
    static double Now()
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    bool Breaks(std::size_t i) const { return m_came[i] - m_came[i - 1] > 0.25; }

    void Read()
    {
        std::vector<char> chunk(4096);
        std::vector<char> odd;
        for (;;) {
            const ssize_t n = ::read(m_fd, chunk.data(), chunk.size());
            if (n <= 0)
                return;
            const double now = Now();
            odd.insert(odd.end(), chunk.begin(), chunk.begin() + n);
            const std::size_t whole = odd.size() / 2;
            std::lock_guard lock(m_mutex);
            for (std::size_t i = 0; i < whole; ++i)
                m_samples.push_back(static_cast<std::int16_t>(static_cast<std::uint8_t>(odd[2 * i]) |
                                                              (static_cast<std::uint8_t>(odd[2 * i + 1]) << 8)));
            odd.erase(odd.begin(), odd.begin() + static_cast<std::ptrdiff_t>(whole * 2));
            const double end = static_cast<double>(m_samples.size()) / kRate;
            m_came.push_back(now - end);
            m_ends.push_back(end);
        }
    }

    pid_t m_pid = -1;
    int m_fd = -1;
    mutable std::mutex m_mutex;
    std::vector<std::int16_t> m_samples;
    std::vector<double> m_came;  // each piece's arrival less the copy up to it, seconds
    std::vector<double> m_ends;  // the copy's length after each piece, seconds
    std::thread m_thread;
};
