#include "platform/WorkerPool.h"

#include <algorithm>

namespace platform {

WorkerPool::WorkerPool(int threads)
{
    for (int i = 0; i < threads; ++i)
        m_threads.emplace_back([this, i] { Work(i + 1); });
}

WorkerPool::~WorkerPool()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

void WorkerPool::Run(int parts, const std::function<void(int)>& part)
{
    parts = std::clamp(parts, 0, Parts());
    if (parts <= 1) {
        if (parts == 1)
            part(0);
        return;
    }
    std::lock_guard run(m_runMutex);
    {
        std::lock_guard lock(m_mutex);
        m_part = &part;
        m_parts = parts;
        m_pending = parts - 1;
        ++m_generation;
    }
    m_wake.notify_all();
    part(0);
    std::unique_lock lock(m_mutex);
    m_done.wait(lock, [this] { return m_pending == 0; });
    m_part = nullptr;
}

void WorkerPool::Work(int index)
{
    std::uint64_t seen = 0;
    while (true) {
        const std::function<void(int)>* part;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stop || m_generation != seen; });
            if (m_stop)
                return;
            seen = m_generation;
            if (index >= m_parts)
                continue;
            part = m_part;
        }
        (*part)(index);
        bool last;
        {
            std::lock_guard lock(m_mutex);
            last = --m_pending == 0;
        }
        if (last)
            m_done.notify_one();
    }
}

}  // namespace platform
