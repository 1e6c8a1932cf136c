#include "inkvale/record/AudioDeviceList.h"

#include <algorithm>

#include "platform/audio/AudioEndpoints.h"

CAudioDeviceList CAudioDeviceList::m_This;

namespace {

std::vector<stAUDIO_ENDPOINT> EndpointsOf(const std::vector<platform::AudioEndpoint>& devices)
{
    std::vector<stAUDIO_ENDPOINT> list;
    list.reserve(devices.size());
    for (std::size_t i = 0; i < devices.size(); ++i) {
        stAUDIO_ENDPOINT entry;
        entry.index = static_cast<int>(i);
        entry.name = devices[i].name.substr(0, CAudioDeviceList::kMaxNameLength);
        entry.state = DEVICE_STATE_ACTIVE;
        entry.serverName = devices[i].serverName;
        list.push_back(std::move(entry));
    }
    return list;
}

// An endpoint is active while the server still lists the device under its name.
void RefreshStates(std::vector<stAUDIO_ENDPOINT>& list, const std::vector<platform::AudioEndpoint>& present)
{
    for (stAUDIO_ENDPOINT& entry : list) {
        const bool found = std::any_of(present.begin(), present.end(), [&](const platform::AudioEndpoint& device) {
            return device.serverName == entry.serverName;
        });
        entry.state = found ? DEVICE_STATE_ACTIVE : DEVICE_STATE_NOTPRESENT;
    }
}

}  // namespace

BOOL CAudioDeviceList::EnumerateEndpoints(int dataFlow)
{
    std::vector<stAUDIO_ENDPOINT>& list = dataFlow == kCapture ? m_capture : m_render;
    list.clear();
    const platform::AudioEndpoints endpoints = platform::QueryAudioEndpoints();
    if (endpoints.inputs.empty() && endpoints.outputs.empty())
        return FALSE;
    list = EndpointsOf(dataFlow == kCapture ? endpoints.inputs : endpoints.outputs);
    return TRUE;
}

int CAudioDeviceList::MikeNameToIndex(std::wstring_view name)
{
    RefreshStates(m_capture, platform::QueryAudioEndpoints().inputs);
    for (const stAUDIO_ENDPOINT& entry : m_capture) {
        if ((entry.state & DEVICE_STATE_ACTIVE) && std::wstring_view(entry.name).substr(0, name.size()) == name)
            return entry.index;
    }
    return -1;
}

void CAudioDeviceList::Clear()
{
    m_capture.clear();
    m_render.clear();
}
