#include <algorithm>

#include "media/eyeglen/DeviceObservers.h"
#include "media/eyeglen/Eyeglen.h"
#include "media/eyeglen/HotPlugWatch.h"

namespace eyeglen {

std::vector<Device_Change*>& Observers()
{
    static std::vector<Device_Change*> observers;
    return observers;
}

void ForEachObserver(const std::function<void(Device_Change&)>& call)
{
    const std::vector<Device_Change*> now = Observers();
    for (Device_Change* observer : now)
        if (std::find(Observers().begin(), Observers().end(), observer) != Observers().end())
            call(*observer);
}

char ChangeKind(int flags, int differBit, int moreBit, int fewerBit)
{
    if (flags & differBit)
        return 0;
    if (flags & moreBit)
        return 1;
    if (flags & fewerBit)
        return -1;
    return 0;
}

}  // namespace eyeglen

Device_Change::Device_Change()
{
    eyeglen::Observers().push_back(this);
    // An observer wants to hear of devices that come and go.
    eyeglen::StartDefaultHotPlugWatch();
}

Device_Change::Device_Change(const Device_Change&) {}

Device_Change& Device_Change::operator=(const Device_Change&)
{
    return *this;
}

Device_Change::~Device_Change()
{
    auto& observers = eyeglen::Observers();
    const auto it = std::find(observers.begin(), observers.end(), this);
    if (it != observers.end())
        observers.erase(it);
}
