#include "slatehall/engine/packets/OutgoingPacer.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

bool OnApplicationThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

}  // namespace

COutgoingPacer::COutgoingPacer(Deliver deliver) : m_deliver(std::move(deliver)) {}

COutgoingPacer::~COutgoingPacer() = default;

void COutgoingPacer::Send(int type, std::wstring pageKey, boardpkt::Bytes body, std::chrono::milliseconds gapAfter)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_lastKey || *m_lastKey != pageKey)
            m_lastKey = std::make_shared<const std::wstring>(std::move(pageKey));
        m_waiting.push_back({type, m_lastKey, std::move(body), gapAfter});
    }
    // Away from the application's thread there is no timer to wait with.
    const bool canWait = OnApplicationThread();
    const Clock::duration wait = DeliverDue(!canWait);
    if (wait == Clock::duration::zero() || !canWait)
        return;
    {
        std::lock_guard lock(m_mutex);
        if (m_timerArmed)
            return;
        m_timerArmed = true;
    }
    ArmTimer(wait);
}

std::size_t COutgoingPacer::Waiting() const
{
    std::lock_guard lock(m_mutex);
    return m_waiting.size();
}

void COutgoingPacer::Flush() { DeliverDue(true); }

COutgoingPacer::Clock::duration COutgoingPacer::DeliverDue(bool ignoreGaps)
{
    std::lock_guard deliver(m_deliverMutex);
    while (true) {
        Packet packet;
        {
            std::lock_guard lock(m_mutex);
            if (m_waiting.empty())
                return Clock::duration::zero();
            const Clock::time_point now = Clock::now();
            if (!ignoreGaps && now < m_nextAllowed)
                return m_nextAllowed - now;
            packet = std::move(m_waiting.front());
            m_waiting.pop_front();
            m_nextAllowed = packet.gapAfter.count() > 0 ? now + packet.gapAfter : now;
        }
        m_deliver(packet.type, *packet.pageKey, packet.body);
    }
}

void COutgoingPacer::ArmTimer(Clock::duration wait)
{
    using namespace std::chrono;
    // Rounded up: a timer that fires early only arms itself again.
    const auto ms = std::max<long long>(0, duration_cast<milliseconds>(wait + microseconds(999)).count());
    if (!m_timer) {
        m_timer = std::make_unique<QTimer>();
        m_timer->setSingleShot(true);
        m_timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_timer.get(), &QTimer::timeout, [this] { OnTimer(); });
    }
    m_timer->start(static_cast<int>(ms));
}

void COutgoingPacer::OnTimer()
{
    const Clock::duration wait = DeliverDue(false);
    std::unique_lock lock(m_mutex);
    if (m_waiting.empty()) {
        m_timerArmed = false;
        return;
    }
    lock.unlock();
    ArmTimer(wait);
}
