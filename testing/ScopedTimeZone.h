#pragma once
// Sets the process's time zone (TZ) for one test and restores the one before when it
// ends, so that local times read the same on every machine.
//
//     const ScopedTimeZone seoul("Asia/Seoul");
#include <time.h>

#include <cstdlib>
#include <optional>
#include <string>

class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone)
    {
        if (const char* previous = std::getenv("TZ"))
            m_previous = previous;
        Set(zone);
    }
    ~ScopedTimeZone()
    {
        if (m_previous) {
            ::setenv("TZ", m_previous->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

    // Another zone until the end.
    void Set(const char* zone)
    {
        ::setenv("TZ", zone, 1);
        ::tzset();
    }

private:
    std::optional<std::string> m_previous;
};
