#include "platform/audio/StreamClock.h"

namespace platform {

namespace {

StreamClock::Clock::duration Span(double seconds)
{
    return std::chrono::duration_cast<StreamClock::Clock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace

void StreamClock::Mark(Clock::time_point at, double position)
{
    const Entry mark{at, at - Span(position)};
    while (!m_marks.empty() && m_marks.back().origin >= mark.origin)
        m_marks.pop_back();
    m_marks.push_back(mark);
}

StreamClock::Clock::time_point StreamClock::Heard(Clock::time_point now, double received, double position)
{
    Mark(now, received);
    while (m_marks.front().at < now - kWindow)
        m_marks.pop_front();
    return m_marks.front().origin + Span(position);
}

}  // namespace platform
