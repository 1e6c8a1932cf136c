#pragma once
// Screen grabs through the X server's shared-memory images (xcb-shm): an area of the
// screen or of one window, as 32-bit DIB rows (bottom-up, BGRx).
#include <cstdint>
#include <memory>

#include "platform/Rect.h"
#include "platform/WinTypes.h"

struct xcb_connection_t;

namespace framewick {

class ScreenGrabber {
public:
    // Null when no X server answers (DISPLAY) or it has no shared-memory images.
    static std::unique_ptr<ScreenGrabber> Open();
    ~ScreenGrabber();
    ScreenGrabber(const ScreenGrabber&) = delete;
    ScreenGrabber& operator=(const ScreenGrabber&) = delete;

    int Depth() const { return m_depth; }
    int BitsPerPixel() const { return m_bitsPerPixel; }
    SIZE ScreenSize() const { return m_screen; }
    std::uint32_t Root() const { return m_root; }

    // `width` × `height` at (x, y) of `drawable` into `dib` (32-bit rows, bottom-up);
    // false when the area lies outside the drawable or the server refuses.
    bool Grab(std::uint32_t drawable, int x, int y, int width, int height, BYTE* dib);

private:
    ScreenGrabber() = default;
    bool Segment(std::size_t bytes);

    xcb_connection_t* m_conn = nullptr;
    std::uint32_t m_root = 0;
    int m_depth = 0;
    int m_bitsPerPixel = 0;
    SIZE m_screen{};
    std::uint32_t m_seg = 0;
    int m_shmId = -1;
    BYTE* m_shm = nullptr;
    std::size_t m_shmBytes = 0;
};

}  // namespace framewick
