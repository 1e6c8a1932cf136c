#pragma once
// The cameras the engine offers: the test cameras of the setting VARSK_TEST_CAMERAS
// when it is set, otherwise the video sources of the system's device monitor.
#include <gst/gst.h>

#include <string>
#include <string_view>
#include <vector>

namespace viewcast {

struct FrameSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const FrameSize&, const FrameSize&) = default;
};

// One camera: its name, the sizes it offers (in the order found, repeats kept) and,
// for a system camera, the device it is opened from (one reference held).
class Camera {
public:
    Camera(std::string name, std::vector<FrameSize> sizes, GstDevice* device = nullptr);
    ~Camera();
    Camera(Camera&& other) noexcept;
    Camera& operator=(Camera&& other) noexcept;
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    const std::string& Name() const { return m_name; }
    const std::vector<FrameSize>& Sizes() const { return m_sizes; }
    bool IsTestCamera() const { return m_device == nullptr; }
    // A new source element for the camera (a test picture for a test camera).
    GstElement* CreateSource() const;

private:
    std::string m_name;
    std::vector<FrameSize> m_sizes;
    GstDevice* m_device = nullptr;
};

// The cameras named by a VARSK_TEST_CAMERAS text; malformed sizes are skipped.
std::vector<Camera> ParseTestCameras(std::string_view setting);
// The test cameras when the setting is set, else the system's video sources.
std::vector<Camera> EnumerateCameras();

// "name|" for each camera whose name fits `capacity` bytes with the terminator; a '|'
// inside a name becomes ' '. `written` receives the number of names written.
std::string DeviceListText(const std::vector<Camera>& cameras, std::size_t capacity, int& written);
// "<w>\x01<h>\x01\x02" for each size that fits `capacity` bytes with the terminator.
std::string ResolutionText(const Camera& camera, std::size_t capacity, int& written);

}  // namespace viewcast
