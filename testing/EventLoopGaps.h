#pragma once
// How long the event loop of the test's thread stood still: a timer ticks every
// `interval` from the moment this is made, and the longest time between two ticks
// (the time since the last tick included) is how long the interface was frozen.
#include <QElapsedTimer>
#include <QTimer>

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
            ++m_ticks;
        });
        m_clock.start();
        m_timer.start();
    }

    std::chrono::milliseconds Longest() const
    {
        return std::chrono::milliseconds(std::max(m_longest, m_clock.elapsed() - m_lastTick));
    }
    int Ticks() const { return m_ticks; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastTick = 0;
    qint64 m_longest = 0;
    int m_ticks = 0;
};
