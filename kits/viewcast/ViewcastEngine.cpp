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
        m_stream.reset();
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
    if (camIdx != m_selected)
        m_stream.reset();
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
    m_selected = -1;
}

void ViewcastEngine::Release()
{
    std::lock_guard lock(m_mutex);
    m_stream.reset();
    m_selected = -1;
    m_cameras.clear();
    m_listed = false;
}

void ViewcastEngine::StopStream()
{
    std::lock_guard lock(m_mutex);
    m_stream.reset();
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
    if (!Ready() || m_selected < 0 || m_selected >= static_cast<int>(m_cameras.size()))
        return false;
    m_stream = CapturePipeline::Start(m_cameras[static_cast<std::size_t>(m_selected)], m_size, fps, callback);
    return m_stream != nullptr;
}

}  // namespace viewcast
