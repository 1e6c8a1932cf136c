#pragma once
// The end of one exam transfer (the paper fetch, a submission): every wait of the
// transfer, on the FTP server and on the classroom server, gives up once it passed,
// so that the transfer as a whole ends in time however slowly each server answers.
#include <chrono>
#include <functional>
#include <utility>

namespace markscan {

class Deadline {
public:
    // What the deadline reads the time from: the steady clock, or a test's own.
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit Deadline(std::chrono::milliseconds budget, Clock clock = {})
        : m_clock(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })),
          m_end(m_clock() + budget)
    {
    }

    bool Passed() const { return m_clock() >= m_end; }
    // What is left of it; zero once it passed.
    std::chrono::milliseconds Left() const
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_end - m_clock());
        return left.count() > 0 ? left : std::chrono::milliseconds(0);
    }
    // The cancel check of an FTP connection (Ferrowire_ConnectCancellable) that ends
    // with the deadline; `deadline` is a Deadline.
    static int PassedCheck(void* deadline) { return static_cast<const Deadline*>(deadline)->Passed() ? 1 : 0; }

private:
    Clock m_clock;
    std::chrono::steady_clock::time_point m_end;
};

}  // namespace markscan
