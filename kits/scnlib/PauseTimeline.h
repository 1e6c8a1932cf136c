#pragma once
// The stretches of running time spent paused. Every source's buffers pass through
// Map: a buffer made while paused is dropped, a later one is moved back by the time
// paused before it, so the streams stay continuous and in step with each other. A
// screen recording starts with its first frame: until it comes every buffer is dropped,
// and the time before it counts as paused, so the sound starts with the picture.
#include <gst/gst.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace scnlib {

class PauseTimeline {
public:
    void AwaitStart()
    {
        std::lock_guard lock(m_mutex);
        m_awaitingStart = true;
    }
    void Start(GstClockTime at)
    {
        std::lock_guard lock(m_mutex);
        if (!m_awaitingStart)
            return;
        m_awaitingStart = false;
        if (at > 0)
            m_closed.emplace_back(0, at);
    }
    void Begin(GstClockTime now)
    {
        std::lock_guard lock(m_mutex);
        if (!m_openStart)
            m_openStart = now;
    }
    void End(GstClockTime now)
    {
        std::lock_guard lock(m_mutex);
        if (m_openStart) {
            m_closed.emplace_back(*m_openStart, std::max(now, *m_openStart));
            m_openStart.reset();
        }
    }
    // Where a recording stopped at running time `now` ends: the running time of its last
    // moment (the start of a pause still open) and that moment on the file's time line.
    std::pair<GstClockTime, GstClockTime> EndAt(GstClockTime now)
    {
        std::lock_guard lock(m_mutex);
        if (m_awaitingStart)
            return {now, 0};
        const GstClockTime last = m_openStart ? std::min(now, *m_openStart) : now;
        GstClockTime shift = 0;
        for (const auto& [start, end] : m_closed)
            if (last >= end)
                shift += end - start;
        return {last, last - shift};
    }
    // Where running time `t` lies on the file's time line: a moment while paused at the
    // pause's start, one before the recording began at 0.
    GstClockTime FileTime(GstClockTime t)
    {
        std::lock_guard lock(m_mutex);
        if (m_awaitingStart)
            return 0;
        if (m_openStart && t > *m_openStart)
            t = *m_openStart;
        GstClockTime shift = 0;
        for (const auto& [start, end] : m_closed) {
            if (t >= end)
                shift += end - start;
            else if (t >= start)
                t = start;
        }
        return t > shift ? t - shift : 0;
    }
    // The buffer's new time, or nullopt to drop it.
    std::optional<GstClockTime> Map(GstClockTime pts)
    {
        std::lock_guard lock(m_mutex);
        if (m_awaitingStart || (m_openStart && pts >= *m_openStart))
            return std::nullopt;
        GstClockTime shift = 0;
        for (const auto& [start, end] : m_closed) {
            if (pts >= end)
                shift += end - start;
            else if (pts >= start)
                return std::nullopt;
        }
        return pts - shift;
    }

private:
    std::mutex m_mutex;
    std::vector<std::pair<GstClockTime, GstClockTime>> m_closed;
    std::optional<GstClockTime> m_openStart;
    bool m_awaitingStart = false;
};

}  // namespace scnlib
