#pragma once
// The exam transfers' timings in tests: their deadlines shortened for one test, and how
// often the interface thread's event loop turned while a transfer ran.
#include <chrono>

#include "platform/SessionTimings.h"
#include "testing/EachTurn.h"

// How many times the interface thread's event loop turned while `run` ran (EachTurn).
// A window kept live while a transfer waits on the network turns over and over (each
// turn takes microseconds); one whose thread waits on the transfer itself turns only
// before and after, which is not counted.
template <typename Run>
int LoopTurnsDuring(Run run)
{
    int turns = 0;
    {
        const EachTurn each([&turns] { ++turns; });
        run();
    }
    return turns;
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
