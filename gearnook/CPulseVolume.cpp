#include "gearnook/CPulseVolume.h"

#include <pulse/pulseaudio.h>

#include <QMetaObject>

#include "gearnook/CVolumeWaveIn.h"
#include "media/eyeglen/PulseDevices.h"

namespace {

constexpr std::uint32_t kScaleTop = 65535;

pa_volume_t ToServer(UINT value)
{
    return static_cast<pa_volume_t>((static_cast<std::uint64_t>(value) * PA_VOLUME_NORM + kScaleTop / 2) / kScaleTop);
}

int FromServer(pa_volume_t value)
{
    return static_cast<int>((static_cast<std::uint64_t>(value) * kScaleTop + PA_VOLUME_NORM / 2) / PA_VOLUME_NORM);
}

struct VolumeQuery {
    pa_threaded_mainloop* loop;
    bool found = false;
    std::uint32_t index = 0;
    pa_cvolume volume{};
};

template <typename Info>
void OnInfo(pa_context*, const Info* info, int eol, void* data)
{
    auto* query = static_cast<VolumeQuery*>(data);
    if (eol == 0 && info) {
        query->found = true;
        query->index = info->index;
        query->volume = info->volume;
    }
    pa_threaded_mainloop_signal(query->loop, 0);
}

void OnDone(pa_context*, int, void* loop)
{
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
}

void OnState(pa_context*, void* loop)
{
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0);
}

}  // namespace

CPulseVolume::CPulseVolume(bool input) : m_input(input) {}

CPulseVolume::~CPulseVolume()
{
    Close();
}

BOOL CPulseVolume::CreateNoticeWindow()
{
    if (!m_notice)
        m_notice = std::make_unique<QObject>();
    return TRUE;
}

void CPulseVolume::DestroyNoticeWindow()
{
    m_notice.reset();
}

// Runs one server operation and waits for its end; the loop lock is held meanwhile.
template <typename Start>
bool CPulseVolume::Run(Start start)
{
    if (!m_loop)
        return false;
    pa_threaded_mainloop_lock(m_loop);
    pa_operation* op = start();
    if (op) {
        while (pa_operation_get_state(op) == PA_OPERATION_RUNNING)
            pa_threaded_mainloop_wait(m_loop);
        pa_operation_unref(op);
    }
    pa_threaded_mainloop_unlock(m_loop);
    return op != nullptr;
}

bool CPulseVolume::OpenDevice(int deviceId)
{
    Close();
    m_deviceId = deviceId;
    if (!m_notice)
        return false;
    m_name = eyeglen::AudioDeviceServerName(m_input, deviceId);
    if (m_name.empty())
        return false;
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop || pa_threaded_mainloop_start(m_loop) < 0) {
        Close();
        return false;
    }
    pa_threaded_mainloop_lock(m_loop);
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "Gearnook volume");
    bool ready = false;
    if (m_context) {
        pa_context_set_state_callback(m_context, &OnState, m_loop);
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
            pa_context_state_t state;
            while ((state = pa_context_get_state(m_context)) != PA_CONTEXT_READY && PA_CONTEXT_IS_GOOD(state))
                pa_threaded_mainloop_wait(m_loop);
            ready = state == PA_CONTEXT_READY;
        }
    }
    pa_threaded_mainloop_unlock(m_loop);
    VolumeQuery query{m_loop};
    if (!ready || !Run([&] {
            return m_input ? pa_context_get_source_info_by_name(m_context, m_name.c_str(), &OnInfo<pa_source_info>, &query)
                           : pa_context_get_sink_info_by_name(m_context, m_name.c_str(), &OnInfo<pa_sink_info>, &query);
        }) || !query.found) {
        Close();
        return false;
    }
    m_index = query.index;
    pa_threaded_mainloop_lock(m_loop);
    pa_context_set_subscribe_callback(
        m_context, [](pa_context* c, pa_subscription_event_type_t t, std::uint32_t i, void* self) {
            OnEvent(c, static_cast<int>(t), i, self);
        },
        this);
    pa_threaded_mainloop_unlock(m_loop);
    Run([&] {
        return pa_context_subscribe(m_context, m_input ? PA_SUBSCRIPTION_MASK_SOURCE : PA_SUBSCRIPTION_MASK_SINK,
                                    &OnDone, m_loop);
    });
    m_controlReady = true;
    return true;
}

void CPulseVolume::Close()
{
    m_controlReady = false;
    if (m_loop)
        pa_threaded_mainloop_stop(m_loop);
    if (m_context) {
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
    }
    if (m_loop) {
        pa_threaded_mainloop_free(m_loop);
        m_loop = nullptr;
    }
}

// On the server connection's thread: a change of the open device goes to the notice
// object's thread.
void CPulseVolume::OnEvent(pa_context*, int type, std::uint32_t index, void* data)
{
    auto* self = static_cast<CPulseVolume*>(data);
    const int facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const int wanted = self->m_input ? PA_SUBSCRIPTION_EVENT_SOURCE : PA_SUBSCRIPTION_EVENT_SINK;
    if (facility != wanted || (type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) != PA_SUBSCRIPTION_EVENT_CHANGE ||
        index != self->m_index || !self->m_notice)
        return;
    QMetaObject::invokeMethod(self->m_notice.get(), [self] { self->OnControlChange(); }, Qt::QueuedConnection);
}

void CPulseVolume::OnControlChange()
{
    if (!m_controlReady)
        return;
    const int volume = GetVolume();
    if (volume != -1 && m_sink)
        m_sink(volume, m_user);
}

int CPulseVolume::GetVolume()
{
    if (!m_controlReady)
        return -1;
    VolumeQuery query{m_loop};
    const bool asked = Run([&] {
        return m_input ? pa_context_get_source_info_by_index(m_context, m_index, &OnInfo<pa_source_info>, &query)
                       : pa_context_get_sink_info_by_index(m_context, m_index, &OnInfo<pa_sink_info>, &query);
    });
    if (!asked || !query.found || query.volume.channels == 0)
        return -1;
    return FromServer(query.volume.values[0]);
}

void CPulseVolume::SetVolume(UINT value)
{
    if (!m_controlReady || value > kScaleTop)
        return;
    VolumeQuery query{m_loop};
    Run([&] {
        return m_input ? pa_context_get_source_info_by_index(m_context, m_index, &OnInfo<pa_source_info>, &query)
                       : pa_context_get_sink_info_by_index(m_context, m_index, &OnInfo<pa_sink_info>, &query);
    });
    if (!query.found)
        return;
    pa_cvolume volume = query.volume;
    pa_cvolume_set(&volume, volume.channels, ToServer(value));
    Run([&] {
        return m_input ? pa_context_set_source_volume_by_index(m_context, m_index, &volume, &OnDone, m_loop)
                       : pa_context_set_sink_volume_by_index(m_context, m_index, &volume, &OnDone, m_loop);
    });
}

void CPulseVolume::SetMute(bool mute)
{
    if (!m_controlReady)
        return;
    Run([&] {
        return m_input ? pa_context_set_source_mute_by_index(m_context, m_index, mute, &OnDone, m_loop)
                       : pa_context_set_sink_mute_by_index(m_context, m_index, mute, &OnDone, m_loop);
    });
}

void CPulseVolume::EnableLine()
{
    SetMute(false);
}

void CPulseVolume::DisableLine()
{
    SetMute(true);
}

void CPulseVolume::SetChangeSink(ChangeSink sink, int user)
{
    m_sink = sink;
    m_user = user;
}

bool CVolumeWaveIn::FindMicrophoneSource(int deviceId, int& sourceIndex)
{
    if (eyeglen::AudioDeviceServerName(true, deviceId).empty())
        return false;
    sourceIndex = 0;
    return true;
}
