#pragma once
// How long the event loop of the test's thread stood still: a timer ticks every
// `interval` from the moment this is made, and the longest time between two ticks
// (the time since the last tick included) is how long the interface was frozen.
// LongestBusy counts only the thread's own processor time between two ticks: the work
// that held the loop, without the time other programs of a busy machine had the
// processor.
#include <QElapsedTimer>
#include <QTimer>

#include <time.h>

#include <algorithm>
#include <chrono>

class EventLoopGaps {
public:
    explicit EventLoopGaps(std::chrono::milliseconds interval = std::chrono::milliseconds(50))
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(interval);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.elapsed();
            m_longest = std::max(m_longest, now - m_lastTick);
            m_lastTick = now;
            const qint64 busy = ThreadTime();
            m_longestBusy = std::max(m_longestBusy, busy - m_lastBusy);
            m_lastBusy = busy;
            ++m_ticks;
        });
        m_clock.start();
        m_lastBusy = ThreadTime();
        m_timer.start();
    }

    std::chrono::milliseconds Longest() const
    {
        return std::chrono::milliseconds(std::max(m_longest, m_clock.elapsed() - m_lastTick));
    }
    // Read on the thread that made this.
    std::chrono::milliseconds LongestBusy() const
    {
        return std::chrono::milliseconds(std::max(m_longestBusy, ThreadTime() - m_lastBusy));
    }
    int Ticks() const { return m_ticks; }

    // The calling thread's processor time so far, in milliseconds.
    static qint64 ThreadTime()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64{now.tv_sec} * 1000 + now.tv_nsec / 1000000;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastTick = 0;
    qint64 m_longest = 0;
    qint64 m_lastBusy = 0;
    qint64 m_longestBusy = 0;
    int m_ticks = 0;
};
