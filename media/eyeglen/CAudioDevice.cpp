#include "media/eyeglen/CAudioDevice.h"

#include <algorithm>

#include "media/eyeglen/DeviceObservers.h"
#include "media/eyeglen/Eyeglen.h"
#include "media/eyeglen/PulseDevices.h"
#include "platform/PathText.h"
#include "platform/TextCodec.h"

namespace eyeglen {
namespace {

// The devices with formats among the first 50 positions, the position as the id.
std::vector<stAUDIO_DEVICE> Records(const std::vector<AudioEndpoint>& endpoints)
{
    std::vector<stAUDIO_DEVICE> records;
    const int ids = std::min<int>(kAudioIds, static_cast<int>(endpoints.size()));
    for (int id = 0; id < ids; ++id) {
        const AudioEndpoint& e = endpoints[static_cast<std::size_t>(id)];
        if (!e.hasFormats)
            continue;
        stAUDIO_DEVICE record;
        record.deviceId = id;
        platform::CopyToBuffer(record.name, kAudioNameChars, e.name);
        records.push_back(record);
    }
    return records;
}

// Compares by length, then by ids; a list that differs replaces the stored one.
int CompareAndReplace(std::vector<stAUDIO_DEVICE>& stored, std::vector<stAUDIO_DEVICE>&& fresh, int fewer, int more,
                      int differs)
{
    int result = 0;
    if (fresh.size() < stored.size())
        result = fewer;
    else if (fresh.size() > stored.size())
        result = more;
    else if (!std::equal(fresh.begin(), fresh.end(), stored.begin(),
                         [](const stAUDIO_DEVICE& a, const stAUDIO_DEVICE& b) { return a.deviceId == b.deviceId; }))
        result = differs;
    if (result)
        stored = std::move(fresh);
    return result;
}

}  // namespace

CAudioDevice& CAudioDevice::Instance()
{
    static CAudioDevice devices;
    return devices;
}

int CAudioDevice::EnumerateAndCompare()
{
    AudioEndpoints endpoints = QueryAudioEndpoints();
    std::lock_guard lock(m_lock);
    return CompareAndReplace(m_inputs, Records(endpoints.inputs), kInputFewer, kInputMore, kInputDiffers) |
           CompareAndReplace(m_outputs, Records(endpoints.outputs), kOutputFewer, kOutputMore, kOutputDiffers);
}

void CAudioDevice::Refresh()
{
    EnumerateAndCompare();
}

void CAudioDevice::ChangeDevice()
{
    std::lock_guard lock(m_lock);
    const int flags = EnumerateAndCompare();
    if (flags == 0 || Observers().empty())
        return;
    const bool inChanged = (flags & 0x0F) != 0;
    const bool outChanged = (flags & 0xF0) != 0;
    const char inKind = inChanged ? ChangeKind(flags, kInputDiffers, kInputMore, kInputFewer) : 0;
    const char outKind = outChanged ? ChangeKind(flags, kOutputDiffers, kOutputMore, kOutputFewer) : 0;
    ForEachObserver([&](Device_Change& o) { o.OnChangeInput(inChanged, inKind, outChanged, outKind); });
}

int CAudioDevice::Count(bool input)
{
    std::lock_guard lock(m_lock);
    return static_cast<int>(List(input).size());
}

const wchar_t* CAudioDevice::Caps(bool input, int pos, int& deviceId)
{
    std::lock_guard lock(m_lock);
    const auto& list = List(input);
    if (static_cast<unsigned>(pos) >= list.size())
        return nullptr;
    deviceId = list[static_cast<std::size_t>(pos)].deviceId;
    return list[static_cast<std::size_t>(pos)].name;
}

int CAudioDevice::IndexOf(bool input, std::wstring_view name)
{
    std::lock_guard lock(m_lock);
    for (const stAUDIO_DEVICE& d : List(input))
        if (platform::EqualNoCase(d.name, name))
            return d.deviceId;
    return -1;
}

bool CAudioDevice::NameById(bool input, int deviceId, wchar_t* name, unsigned chars)
{
    if (deviceId < 0 || deviceId >= kAudioIds)
        return false;
    const AudioEndpoints endpoints = QueryAudioEndpoints();
    const auto& list = input ? endpoints.inputs : endpoints.outputs;
    if (static_cast<std::size_t>(deviceId) >= list.size() || !list[static_cast<std::size_t>(deviceId)].hasFormats)
        return false;
    if (name && chars > 0) {
        wchar_t caps[kAudioNameChars];
        platform::CopyToBuffer(caps, kAudioNameChars, list[static_cast<std::size_t>(deviceId)].name);
        platform::CopyToBuffer(name, chars, caps);
    }
    return true;
}

}  // namespace eyeglen
