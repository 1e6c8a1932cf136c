#pragma once
// A wait that a test expects to end by itself, watched from beside it: unless the test
// says Done() within `bound`, the watch calls `onOverdue` (let a held server answer, so
// that the wait ends and the test goes on) and Overdue() is true from then on. A test
// decides by that event, not by how long the wait took.
//
//     OverdueWatch watch(std::chrono::seconds(30), [&] { TestFolder::Write(hold, ""); });
//     client.reset();  // must return without the server's answer
//     watch.Done();
//     EXPECT_FALSE(watch.Overdue());
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class OverdueWatch {
public:
    explicit OverdueWatch(std::chrono::milliseconds bound, std::function<void()> onOverdue = {})
        : m_watch([this, bound, onOverdue = std::move(onOverdue)] {
              std::unique_lock<std::mutex> guard(m_lock);
              if (m_changed.wait_for(guard, bound, [this] { return m_done; }))
                  return;
              m_overdue = true;
              guard.unlock();
              if (onOverdue)
                  onOverdue();
          })
    {
    }
    ~OverdueWatch()
    {
        Done();
        m_watch.join();
    }
    OverdueWatch(const OverdueWatch&) = delete;
    OverdueWatch& operator=(const OverdueWatch&) = delete;

    // The awaited wait has ended.
    void Done()
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_done = true;
        }
        m_changed.notify_all();
    }
    // Whether the bound passed before Done().
    bool Overdue() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_overdue;
    }

private:
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_done = false;
    bool m_overdue = false;
    std::thread m_watch;  // last: starts once the rest is made
};
