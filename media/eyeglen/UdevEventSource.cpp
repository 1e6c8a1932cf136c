#include "media/eyeglen/UdevEventSource.h"

#include <libudev.h>

#include <QSocketNotifier>

#include <cstring>

namespace eyeglen {

UdevEventSource::UdevEventSource() = default;

UdevEventSource::~UdevEventSource()
{
    m_notifier.reset();
    if (m_monitor)
        udev_monitor_unref(m_monitor);
    if (m_udev)
        udev_unref(m_udev);
}

bool UdevEventSource::Start(std::function<void(DeviceEvent)> onEvent)
{
    m_onEvent = std::move(onEvent);
    m_udev = udev_new();
    m_monitor = m_udev ? udev_monitor_new_from_netlink(m_udev, "udev") : nullptr;
    // Whole USB devices only: each of their interfaces would report again.
    if (!m_monitor || udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "usb", "usb_device") < 0 ||
        udev_monitor_enable_receiving(m_monitor) < 0)
        return false;
    const int fd = udev_monitor_get_fd(m_monitor);
    if (fd < 0)
        return false;
    m_notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { ReadEvents(); });
    return true;
}

void UdevEventSource::ReadEvents()
{
    while (udev_device* device = udev_monitor_receive_device(m_monitor)) {
        const char* action = udev_device_get_action(device);
        if (action && std::strcmp(action, "add") == 0)
            m_onEvent(DeviceEvent::Arrival);
        else if (action && std::strcmp(action, "remove") == 0)
            m_onEvent(DeviceEvent::RemoveComplete);
        udev_device_unref(device);
    }
}

}  // namespace eyeglen
