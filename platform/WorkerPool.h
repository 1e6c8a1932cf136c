#pragma once
// WorkerPool: a few threads started once and kept, for work that is split into parts
// many times a second (a frame's rows). Run hands part 0 to the calling thread and
// the others to the pool's threads, and returns once every part is done. Between runs
// the threads sleep on a condition variable; the pool's destructor wakes and joins
// them. One Run at a time: a second caller waits for the first to finish.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/WinTypes.h"

namespace platform {

class SUITE_EXPORT WorkerPool {
public:
    // `threads` workers besides the caller.
    explicit WorkerPool(int threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // The parts a Run can take at once: the workers and the caller.
    int Parts() const { return static_cast<int>(m_threads.size()) + 1; }
    // Calls part(i) for i in [0, parts), parts at most Parts(); part 0 on this thread.
    void Run(int parts, const std::function<void(int)>& part);

private:
    void Work(int index);

    std::mutex m_runMutex;  // one Run at a time
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    const std::function<void(int)>* m_part = nullptr;
    int m_parts = 0;
    int m_pending = 0;
    std::uint64_t m_generation = 0;
    bool m_stop = false;
    std::vector<std::thread> m_threads;
};

}  // namespace platform
