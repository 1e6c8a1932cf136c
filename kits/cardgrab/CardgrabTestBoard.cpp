// A test capture board with two cameras, "Decklink Video Capture" and "Decklink Video
// Capture (2)". A started camera delivers 1280x720 UYVY frames about 30 times a second
// from a thread of its own; every luma byte of camera i is 0x10 * (i + 1), so a test
// can tell which camera runs. Built into a folder of its own (testboard/), so only the
// programs that are pointed there find it.
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "kits/cardgrab/Cardgrab.h"

namespace {

constexpr int kCameras = 2;
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr auto kFramePeriod = std::chrono::milliseconds(33);
constexpr std::array<const wchar_t*, kCameras> kModelNames = {L"Decklink Video Capture",
                                                               L"Decklink Video Capture (2)"};

class BoardCamera {
public:
    void SetCallback(DeckLinkConvertedCallback callback, void* context)
    {
        std::lock_guard lock(m_mutex);
        m_callback = callback;
        m_context = context;
    }

    bool Start(int index)
    {
        Stop();
        std::lock_guard lock(m_mutex);
        m_stop = false;
        m_thread = std::thread([this, index] { Run(index); });
        return true;
    }

    void Stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    void Run(int index)
    {
        std::vector<BYTE> frame(static_cast<std::size_t>(kWidth) * kHeight * 2);
        for (std::size_t i = 0; i < frame.size(); i += 2) {
            frame[i] = 0x80;                                       // U or V
            frame[i + 1] = static_cast<BYTE>(0x10 * (index + 1));  // Y
        }
        std::unique_lock lock(m_mutex);
        while (!m_wake.wait_for(lock, kFramePeriod, [this] { return m_stop; })) {
            if (m_callback)
                m_callback(index, frame.data(), kWidth, kHeight, m_context);
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    DeckLinkConvertedCallback m_callback = nullptr;
    void* m_context = nullptr;
    std::thread m_thread;
};

std::array<BoardCamera, kCameras> g_cameras;
std::atomic<bool> g_initialised{false};

bool Valid(int index)
{
    return g_initialised && index >= 0 && index < kCameras;
}

}  // namespace

extern "C" {

SUITE_EXPORT int DeckLink_Initial()
{
    g_initialised = true;
    return 0;
}

SUITE_EXPORT int DeckLink_GetDeviceCount()
{
    return g_initialised ? kCameras : 0;
}

SUITE_EXPORT int DeckLink_SetConvertedCallback(int index, DeckLinkConvertedCallback callback, void* context)
{
    if (!Valid(index))
        return -1;
    g_cameras[static_cast<std::size_t>(index)].SetCallback(callback, context);
    return 0;
}

SUITE_EXPORT int DeckLink_DeviceInit(int index)
{
    return Valid(index) ? 1 : 0;
}

SUITE_EXPORT int DeckLink_Start(int index, const wchar_t*, int)
{
    return Valid(index) && g_cameras[static_cast<std::size_t>(index)].Start(index) ? 0 : -1;
}

SUITE_EXPORT int DeckLink_Stop(int index)
{
    if (!Valid(index))
        return -1;
    g_cameras[static_cast<std::size_t>(index)].Stop();
    return 0;
}

SUITE_EXPORT void DeckLink_Release()
{
    for (BoardCamera& camera : g_cameras)
        camera.Stop();
    g_initialised = false;
}

SUITE_EXPORT unsigned DeckLink_GetModelCount()
{
    return kCameras;
}

SUITE_EXPORT const wchar_t* DeckLink_GetModelName(unsigned index)
{
    return index < kModelNames.size() ? kModelNames[index] : nullptr;
}

SUITE_EXPORT unsigned DeckLink_GetModelIndexByName(const wchar_t* name)
{
    for (unsigned i = 0; name && i < kModelNames.size(); ++i)
        if (std::wstring_view(kModelNames[i]) == name)
            return i;
    return 0;
}

}  // extern "C"
