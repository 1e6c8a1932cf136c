#include "media/framewick/ScreenGrabber.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace framewick {

std::unique_ptr<ScreenGrabber> ScreenGrabber::Open()
{
    int screenNumber = 0;
    xcb_connection_t* conn = xcb_connect(nullptr, &screenNumber);
    if (!conn || xcb_connection_has_error(conn)) {
        if (conn)
            xcb_disconnect(conn);
        return nullptr;
    }
    std::unique_ptr<ScreenGrabber> g(new ScreenGrabber);
    g->m_conn = conn;
    const xcb_setup_t* setup = xcb_get_setup(conn);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem)
        return nullptr;
    g->m_root = it.data->root;
    g->m_depth = it.data->root_depth;
    g->m_screen = SIZE{it.data->width_in_pixels, it.data->height_in_pixels};
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == g->m_depth)
            g->m_bitsPerPixel = f.data->bits_per_pixel;
    xcb_shm_query_version_reply_t* shm = xcb_shm_query_version_reply(conn, xcb_shm_query_version(conn), nullptr);
    const bool hasShm = shm != nullptr;
    std::free(shm);
    if (!hasShm)
        return nullptr;
    return g;
}

ScreenGrabber::~ScreenGrabber()
{
    Segment(0);
    if (m_conn)
        xcb_disconnect(m_conn);
}

bool ScreenGrabber::Segment(std::size_t bytes)
{
    if (m_shm && bytes <= m_shmBytes && bytes > 0)
        return true;
    if (m_shm) {
        xcb_shm_detach(m_conn, m_seg);
        shmdt(m_shm);
        m_shm = nullptr;
        m_shmBytes = 0;
    }
    if (bytes == 0)
        return true;
    m_shmId = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (m_shmId < 0)
        return false;
    void* at = shmat(m_shmId, nullptr, 0);
    // Marked for removal at once: it goes when both sides have let go, also after a crash.
    shmctl(m_shmId, IPC_RMID, nullptr);
    if (at == reinterpret_cast<void*>(-1))
        return false;
    m_seg = xcb_generate_id(m_conn);
    xcb_generic_error_t* error =
        xcb_request_check(m_conn, xcb_shm_attach_checked(m_conn, m_seg, static_cast<std::uint32_t>(m_shmId), 0));
    if (error) {
        std::free(error);
        shmdt(at);
        return false;
    }
    m_shm = static_cast<BYTE*>(at);
    m_shmBytes = bytes;
    return true;
}

bool ScreenGrabber::Grab(std::uint32_t drawable, int x, int y, int width, int height, BYTE* dib)
{
    if (m_bitsPerPixel != 32 || width < 1 || height < 1)
        return false;
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    if (!Segment(row * static_cast<std::size_t>(height)))
        return false;
    xcb_generic_error_t* error = nullptr;
    xcb_shm_get_image_reply_t* reply = xcb_shm_get_image_reply(
        m_conn,
        xcb_shm_get_image(m_conn, drawable ? drawable : m_root, static_cast<std::int16_t>(x),
                          static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width),
                          static_cast<std::uint16_t>(height), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, m_seg, 0),
        &error);
    std::free(error);
    if (!reply)
        return false;
    std::free(reply);
    // The X image runs top-down; a DIB keeps its last row first.
    for (int r = 0; r < height; ++r)
        std::memcpy(dib + static_cast<std::size_t>(height - 1 - r) * row, m_shm + static_cast<std::size_t>(r) * row, row);
    return true;
}

}  // namespace framewick
