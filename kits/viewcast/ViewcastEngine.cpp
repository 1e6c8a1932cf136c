#include "kits/viewcast/ViewcastEngine.h"

namespace viewcast {
namespace {

constexpr int kMaxFrameSide = 8192;

}  // namespace

ViewcastEngine& ViewcastEngine::Instance()
{
    // Never destroyed: the process may end while a caller's stream still runs, and the
    // streaming threads must not outlive the object they call back into.
    static ViewcastEngine* engine = new ViewcastEngine;
    return *engine;
}

bool ViewcastEngine::Initialize()
{
    std::lock_guard lock(m_mutex);
    if (m_users == 0 && !gst_init_check(nullptr, nullptr, nullptr))
        return false;
    ++m_users;
    return true;
}

int ViewcastEngine::Finalize()
{
    std::lock_guard lock(m_mutex);
    if (m_users == 0)
        return 0;
    if (--m_users == 0) {
        m_owned.clear();
        m_stream.reset();
        m_streamSuspended = false;
        m_selected = -1;
        m_cameras.clear();
        m_listed = false;
    }
    return m_users;
}

void ViewcastEngine::ListIfNeeded()
{
    if (!m_listed) {
        m_cameras = EnumerateCameras();
        m_listed = true;
    }
}

std::optional<std::string> ViewcastEngine::DeviceList(int& count)
{
    std::lock_guard lock(m_mutex);
    if (!Ready())
        return std::nullopt;
    // Each listing asks again: a camera may have come or gone since.
    m_listed = false;
    ListIfNeeded();
    return DeviceListText(m_cameras, RPL_DEVICE_LIST_BYTES, count);
}

std::optional<std::string> ViewcastEngine::Resolutions(int camIdx, int& count)
{
    std::lock_guard lock(m_mutex);
    if (!Ready())
        return std::nullopt;
    ListIfNeeded();
    if (camIdx < 0 || camIdx >= static_cast<int>(m_cameras.size()))
        return std::nullopt;
    return ResolutionText(m_cameras[static_cast<std::size_t>(camIdx)], RPL_RESOLUTION_LIST_BYTES, count);
}

std::optional<std::string> ViewcastEngine::Select(int camIdx)
{
    std::lock_guard lock(m_mutex);
    if (!Ready())
        return std::nullopt;
    ListIfNeeded();
    if (camIdx != m_selected) {
        m_stream.reset();
        m_streamSuspended = false;
        ResumeStreams();
    }
    if (camIdx < 0 || camIdx >= static_cast<int>(m_cameras.size())) {
        m_selected = -1;
        return std::nullopt;
    }
    m_selected = camIdx;
    return m_cameras[static_cast<std::size_t>(camIdx)].Name();
}

void ViewcastEngine::Unselect()
{
    std::lock_guard lock(m_mutex);
    m_stream.reset();
    m_streamSuspended = false;
    m_selected = -1;
    ResumeStreams();
}

void ViewcastEngine::Release()
{
    std::lock_guard lock(m_mutex);
    m_stream.reset();
    m_streamSuspended = false;
    m_selected = -1;
    m_cameras.clear();
    m_listed = false;
    ResumeStreams();
}

void ViewcastEngine::StopStream()
{
    std::lock_guard lock(m_mutex);
    m_stream.reset();
    m_streamSuspended = false;
    ResumeStreams();
}

bool ViewcastEngine::SetFormat(int width, int height)
{
    if (width < 1 || height < 1 || width > kMaxFrameSide || height > kMaxFrameSide)
        return false;
    std::lock_guard lock(m_mutex);
    m_size = {width, height};
    return true;
}

bool ViewcastEngine::StartStream(double fps, RPL_FRAMECALLBACK callback)
{
    std::lock_guard lock(m_mutex);
    m_stream.reset();
    m_streamSuspended = false;
    if (!Ready() || m_selected < 0 || m_selected >= static_cast<int>(m_cameras.size())) {
        ResumeStreams();
        return false;
    }
    const Camera& camera = m_cameras[static_cast<std::size_t>(m_selected)];
    m_stream = CapturePipeline::Start(camera, m_size, fps, callback);
    if (!m_stream && !m_owned.empty()) {
        SuspendStreams();
        m_stream = CapturePipeline::Start(camera, m_size, fps, callback);
    }
    if (m_stream) {
        m_streamFps = fps;
        m_streamCallback = callback;
    } else {
        ResumeStreams();
    }
    return m_stream != nullptr;
}

int ViewcastEngine::StartOwnedStream(HWND owner, int camIdx, FrameSize size, double fps, RPL_FRAMECALLBACK callback)
{
    if (size.width < 1 || size.height < 1 || size.width > kMaxFrameSide || size.height > kMaxFrameSide)
        return 0;
    std::lock_guard lock(m_mutex);
    std::erase_if(m_owned, [&](const OwnedStream& s) { return s.owner == owner; });
    if (!Ready())
        return -1;
    ListIfNeeded();
    if (camIdx < 0 || camIdx >= static_cast<int>(m_cameras.size())) {
        ResumeStreams();
        return -1;
    }
    const Camera& camera = m_cameras[static_cast<std::size_t>(camIdx)];
    auto pipeline = CapturePipeline::Start(camera, size, fps, callback);
    if (!pipeline && (m_stream || !m_owned.empty())) {
        // The camera may be held by another stream: it waits while this one runs.
        SuspendStreams();
        pipeline = CapturePipeline::Start(camera, size, fps, callback);
    }
    if (!pipeline) {
        ResumeStreams();
        return 0;
    }
    m_owned.push_back(OwnedStream{owner, camera.Name(), size, fps, callback, std::move(pipeline)});
    return 1;
}

void ViewcastEngine::StopOwnedStream(HWND owner)
{
    std::lock_guard lock(m_mutex);
    std::erase_if(m_owned, [&](const OwnedStream& s) { return s.owner == owner; });
    ResumeStreams();
}

void ViewcastEngine::SuspendStreams()
{
    if (m_stream) {
        m_stream.reset();
        m_streamSuspended = true;
    }
    for (OwnedStream& s : m_owned)
        s.pipeline.reset();
}

const Camera* ViewcastEngine::CameraNamed(const std::string& name)
{
    ListIfNeeded();
    for (const Camera& camera : m_cameras)
        if (camera.Name() == name)
            return &camera;
    return nullptr;
}

void ViewcastEngine::ResumeStreams()
{
    // The newest first: a camera that opens only once goes to it.
    for (auto it = m_owned.rbegin(); it != m_owned.rend(); ++it)
        if (!it->pipeline)
            if (const Camera* camera = CameraNamed(it->camera))
                it->pipeline = CapturePipeline::Start(*camera, it->size, it->fps, it->callback);
    if (m_streamSuspended && !m_stream && m_selected >= 0) {
        ListIfNeeded();
        if (m_selected < static_cast<int>(m_cameras.size()))
            m_stream = CapturePipeline::Start(m_cameras[static_cast<std::size_t>(m_selected)], m_size, m_streamFps,
                                              m_streamCallback);
        m_streamSuspended = m_stream == nullptr;
    }
}

}  // namespace viewcast
