#include "media/eyeglen/QtSettleTimer.h"

namespace eyeglen {

QtSettleTimer::QtSettleTimer()
{
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        if (m_onExpired)
            m_onExpired();
    });
}

void QtSettleTimer::Start(std::chrono::milliseconds delay, std::function<void()> onExpired)
{
    m_onExpired = std::move(onExpired);
    m_timer.start(delay);
}

}  // namespace eyeglen
