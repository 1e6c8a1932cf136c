#pragma once
// USB devices that come and go, from a libudev monitor read on the Qt event loop of
// the thread that starts it.
#include <memory>

#include "media/eyeglen/EyeglenHotPlug.h"

struct udev;
struct udev_monitor;
class QSocketNotifier;

namespace eyeglen {

class UdevEventSource : public DeviceEventSource {
public:
    UdevEventSource();
    ~UdevEventSource() override;
    bool Start(std::function<void(DeviceEvent)> onEvent) override;

private:
    void ReadEvents();

    udev* m_udev = nullptr;
    udev_monitor* m_monitor = nullptr;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::function<void(DeviceEvent)> m_onEvent;
};

}  // namespace eyeglen
