#pragma once
// Runs the Qt event loop of the test's thread until a condition holds or a time limit
// passes, so that queued calls (events of a kit, posted messages) are delivered.
#include <QCoreApplication>
#include <QEventLoop>

#include <chrono>
#include <thread>

template <typename Condition>
bool PumpUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Delivers what is queued now, and what arrives within `span`.
inline void PumpFor(std::chrono::milliseconds span)
{
    PumpUntil([] { return false; }, span);
}
