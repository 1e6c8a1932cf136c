#pragma once
// The engine state behind the RPL_* calls: one per process, every call under one lock.
// The stream's callback runs on the streaming thread and never takes that lock.
//
// Besides the selection and stream of the plain calls, each window that asks for a
// stream of its own (RPL_StartPreviewFor) has one, and stopping it touches no other.
// A camera that cannot be opened twice goes to the newest stream: the others wait,
// suspended, and run again when it stops.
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

    // -1: no such camera (or before Initialize); 0: it cannot be opened; 1: it runs.
    int StartOwnedStream(HWND owner, int camIdx, FrameSize size, double fps, RPL_FRAMECALLBACK callback);
    void StopOwnedStream(HWND owner);

private:
    struct OwnedStream {
        HWND owner;
        std::string camera;  // the camera's name, to open it again after a suspension
        FrameSize size;
        double fps = 0;
        RPL_FRAMECALLBACK callback = nullptr;
        std::unique_ptr<CapturePipeline> pipeline;  // null while suspended
    };
    // Stops every running stream, keeping each to resume.
    void SuspendStreams();
    // Starts the suspended streams again, as far as their cameras open.
    void ResumeStreams();
    const Camera* CameraNamed(const std::string& name);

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
    // The plain stream's rate and callback while it is suspended by another stream.
    bool m_streamSuspended = false;
    double m_streamFps = 0;
    RPL_FRAMECALLBACK m_streamCallback = nullptr;
    std::vector<OwnedStream> m_owned;
};

}  // namespace viewcast
