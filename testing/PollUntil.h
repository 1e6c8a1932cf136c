#pragma once
// Waiting on what a test expects to see: `condition` is looked at every `step` until it
// holds or `timeout` passes. The wait ends as soon as it holds; whether it did.
#include <chrono>
#include <thread>

template <typename Condition>
bool PollUntil(Condition condition, std::chrono::milliseconds timeout,
               std::chrono::milliseconds step = std::chrono::milliseconds(20))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(step);
    }
    return true;
}

// Waiting for something to show and taking it: `find` looks afresh every `step` (a new
// screen grab, a new window list) until it finds something (an engaged optional, a
// non-null pointer) or `timeout` passes; what it found last, empty when nothing showed.
template <typename Find>
auto PollFor(Find find, std::chrono::milliseconds timeout, std::chrono::milliseconds step = std::chrono::milliseconds(20))
{
    decltype(find()) found{};
    PollUntil([&] { return static_cast<bool>(found = find()); }, timeout, step);
    return found;
}
