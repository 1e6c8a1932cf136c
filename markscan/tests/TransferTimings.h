#pragma once
// The exam transfers' timings in tests: their deadlines shortened for one test, and how
// long the interface thread went without running its timers while a transfer ran.
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>

#include "platform/SessionTimings.h"

// The longest time the interface thread went without running its timers while `run`
// ran, measured with a 50 ms timer: a window that paints goes on ticking.
template <typename Run>
std::chrono::milliseconds LongestStall(Run run)
{
    QTimer tick;
    tick.setInterval(50);
    auto last = std::chrono::steady_clock::now();
    std::chrono::milliseconds longest{0};
    const auto measure = [&] {
        const auto now = std::chrono::steady_clock::now();
        longest = std::max(longest, std::chrono::duration_cast<std::chrono::milliseconds>(now - last));
        last = now;
    };
    QObject::connect(&tick, &QTimer::timeout, measure);
    tick.start();
    run();
    measure();
    return longest;
}

// Session timings with the exam transfers' deadlines set, for one test.
class TransferDeadlines {
public:
    explicit TransferDeadlines(DWORD ms) : m_saved(platform::GetSessionTimings())
    {
        platform::SessionTimings timings = m_saved;
        timings.paperFetchDeadlineMs = ms;
        timings.submissionDeadlineMs = ms;
        platform::SetSessionTimings(timings);
    }
    ~TransferDeadlines() { platform::SetSessionTimings(m_saved); }
    TransferDeadlines(const TransferDeadlines&) = delete;
    TransferDeadlines& operator=(const TransferDeadlines&) = delete;

private:
    platform::SessionTimings m_saved;
};
