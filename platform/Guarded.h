#pragma once
// A value that any thread may read while another replaces it, such as the waits a test
// shortens: each read takes a whole copy under the lock, so no reader sees half of a
// replacement.
#include <mutex>

namespace platform {

template <class T>
class Guarded {
public:
    T Get() const
    {
        std::lock_guard lock(m_lock);
        return m_value;
    }

    void Set(const T& value)
    {
        std::lock_guard lock(m_lock);
        m_value = value;
    }

private:
    mutable std::mutex m_lock;
    T m_value{};
};

}  // namespace platform
