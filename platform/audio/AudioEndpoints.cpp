#include "platform/audio/AudioEndpoints.h"

#include <pulse/pulseaudio.h>

#include <chrono>
#include <memory>

#include "platform/TextCodec.h"

namespace platform {
namespace {

constexpr auto kServerWait = std::chrono::milliseconds(1500);

struct Query {
    AudioEndpoints lists;
    int pending = 0;
    bool failed = false;
};

AudioEndpoint Endpoint(const char* description, const char* name, std::uint8_t formats)
{
    return {FromUtf8(description && *description ? description : (name ? name : "")), name ? name : "",
            formats > 0};
}

void OnSource(pa_context*, const pa_source_info* info, int eol, void* data)
{
    auto* query = static_cast<Query*>(data);
    if (eol != 0) {
        query->failed |= eol < 0;
        --query->pending;
        return;
    }
    if (info && info->monitor_of_sink == PA_INVALID_INDEX)
        query->lists.inputs.push_back(Endpoint(info->description, info->name, info->n_formats));
}

void OnSink(pa_context*, const pa_sink_info* info, int eol, void* data)
{
    auto* query = static_cast<Query*>(data);
    if (eol != 0) {
        query->failed |= eol < 0;
        --query->pending;
        return;
    }
    if (info)
        query->lists.outputs.push_back(Endpoint(info->description, info->name, info->n_formats));
}

struct LoopDeleter {
    void operator()(pa_mainloop* m) const { pa_mainloop_free(m); }
};
struct ContextDeleter {
    void operator()(pa_context* c) const
    {
        pa_context_disconnect(c);
        pa_context_unref(c);
    }
};

// Runs the loop until `done` holds or the deadline passes; false on time-out.
template <typename Done>
bool RunUntil(pa_mainloop* loop, std::chrono::steady_clock::time_point deadline, Done done)
{
    while (!done()) {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        if (pa_mainloop_prepare(loop, static_cast<int>(left.count())) < 0 || pa_mainloop_poll(loop) < 0 ||
            pa_mainloop_dispatch(loop) < 0)
            return false;
    }
    return true;
}

}  // namespace

AudioEndpoints QueryAudioEndpoints()
{
    const auto deadline = std::chrono::steady_clock::now() + kServerWait;
    std::unique_ptr<pa_mainloop, LoopDeleter> loop(pa_mainloop_new());
    if (!loop)
        return {};
    std::unique_ptr<pa_context, ContextDeleter> context(pa_context_new(pa_mainloop_get_api(loop.get()), "AudioEndpoints"));
    if (!context || pa_context_connect(context.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return {};
    const auto settled = [&] {
        const pa_context_state_t s = pa_context_get_state(context.get());
        return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
    };
    if (!RunUntil(loop.get(), deadline, settled) || pa_context_get_state(context.get()) != PA_CONTEXT_READY)
        return {};

    Query query;
    query.pending = 2;
    pa_operation* sources = pa_context_get_source_info_list(context.get(), &OnSource, &query);
    pa_operation* sinks = pa_context_get_sink_info_list(context.get(), &OnSink, &query);
    const bool done = sources && sinks && RunUntil(loop.get(), deadline, [&] { return query.pending <= 0; });
    for (pa_operation* op : {sources, sinks})
        if (op) {
            if (pa_operation_get_state(op) == PA_OPERATION_RUNNING)
                pa_operation_cancel(op);
            pa_operation_unref(op);
        }
    if (!done || query.failed)
        return {};
    query.lists.answered = true;
    return std::move(query.lists);
}

std::string AudioDeviceServerName(bool input, int deviceId)
{
    const AudioEndpoints endpoints = QueryAudioEndpoints();
    const auto& list = input ? endpoints.inputs : endpoints.outputs;
    if (deviceId < 0 || static_cast<std::size_t>(deviceId) >= list.size())
        return {};
    return list[static_cast<std::size_t>(deviceId)].serverName;
}

}  // namespace platform
