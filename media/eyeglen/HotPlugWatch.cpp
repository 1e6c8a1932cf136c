#include "media/eyeglen/HotPlugWatch.h"

#include <chrono>

namespace eyeglen {
namespace {

constexpr std::chrono::milliseconds kArrivalSettle{3000};
constexpr std::chrono::milliseconds kRemovalSettle{2000};

}  // namespace

HotPlugWatch::HotPlugWatch(std::unique_ptr<DeviceEventSource> source, std::unique_ptr<SettleTimer> timer,
                           std::function<void(DeviceEvent)> onSettled)
    : m_source(std::move(source)), m_timer(std::move(timer)), m_onSettled(std::move(onSettled))
{
}

HotPlugWatch::~HotPlugWatch()
{
    if (m_timer)
        m_timer->Stop();
}

bool HotPlugWatch::Start()
{
    return m_source && m_timer && m_source->Start([this](DeviceEvent code) { OnEvent(code); });
}

void HotPlugWatch::OnEvent(DeviceEvent code)
{
    m_pending = code;
    m_timer->Start(code == DeviceEvent::Arrival ? kArrivalSettle : kRemovalSettle, [this] { OnSettled(); });
}

void HotPlugWatch::OnSettled()
{
    if (m_onSettled)
        m_onSettled(m_pending);
}

}  // namespace eyeglen
