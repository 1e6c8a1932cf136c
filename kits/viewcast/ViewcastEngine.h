#pragma once
// The engine state behind the RPL_* calls: one per process, every call under one lock.
// The stream's callback runs on the streaming thread and never takes that lock.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "kits/viewcast/CameraCatalog.h"
#include "kits/viewcast/CapturePipeline.h"

namespace viewcast {

class ViewcastEngine {
public:
    static ViewcastEngine& Instance();

    bool Initialize();
    int Finalize();

    // The names text and its count; nullopt before Initialize.
    std::optional<std::string> DeviceList(int& count);
    std::optional<std::string> Resolutions(int camIdx, int& count);

    // The selected camera's name, or nullopt when there is no such camera.
    std::optional<std::string> Select(int camIdx);
    void Unselect();
    void Release();
    void StopStream();

    bool SetFormat(int width, int height);
    bool StartStream(double fps, RPL_FRAMECALLBACK callback);

private:
    ViewcastEngine() = default;
    bool Ready() const { return m_users > 0; }
    void ListIfNeeded();

    std::mutex m_mutex;
    int m_users = 0;
    std::vector<Camera> m_cameras;
    bool m_listed = false;
    int m_selected = -1;
    FrameSize m_size{640, 480};
    std::unique_ptr<CapturePipeline> m_stream;
};

}  // namespace viewcast
