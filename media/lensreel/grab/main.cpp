// lensreel-grab: captures frames from a camera through the camera library and saves
// them as PNG files.
//
//   lensreel-grab [--camera N] [--frames N] [--fps N] [--flip] PREFIX
//
// Writes PREFIX-1.png .. PREFIX-N.png (1 frame of camera 0 at 30 fps by default) and
// prints each file's name. Exits 1 when the camera cannot be started or the frames do
// not come within 10 seconds, 2 for a wrong command line.
#include <QImage>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "media/lensreel/Lensreel.h"

namespace {

constexpr auto kFrameWait = std::chrono::seconds(10);
constexpr int kMaxFrames = 1000;

struct Frame {
    BITMAPINFOHEADER header;
    std::vector<BYTE> bits;
};

// Frames copied in the callback (on the capture thread) until enough have come.
struct Collector {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<Frame> frames;
    std::size_t wanted = 1;
};
Collector g_collector;

int OnFrame(const wchar_t*, BITMAPINFOHEADER* header, BYTE* bits)
{
    std::lock_guard lock(g_collector.mutex);
    if (g_collector.frames.size() < g_collector.wanted) {
        g_collector.frames.push_back({*header, std::vector<BYTE>(bits, bits + header->biSizeImage)});
        g_collector.arrived.notify_all();
    }
    return 0;
}

// A bottom-up 24-bit BGR frame as an upright picture.
QImage ToImage(const Frame& frame)
{
    const BITMAPINFOHEADER& h = frame.header;
    const auto rowBytes = static_cast<qsizetype>(DibRowBytes(h.biWidth, h.biBitCount));
    if (h.biCompression != BI_RGB || h.biBitCount != 24 || h.biWidth <= 0 || h.biHeight <= 0 ||
        frame.bits.size() < static_cast<std::size_t>(rowBytes) * static_cast<std::size_t>(h.biHeight))
        return {};
    const QImage view(frame.bits.data(), h.biWidth, h.biHeight, rowBytes, QImage::Format_BGR888);
    return view.mirrored(false, true);
}

int Usage()
{
    std::fprintf(stderr, "usage: lensreel-grab [--camera N] [--frames N] [--fps N] [--flip] PREFIX\n");
    return 2;
}

bool ReadNumber(const char* text, int low, int high, int& out)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (!text[0] || *end || value < low || value > high)
        return false;
    out = static_cast<int>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    int camera = 0, count = 1, fps = 30;
    bool flip = false;
    std::string prefix;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--camera" && hasValue && ReadNumber(argv[++i], 0, 1000, camera))
            continue;
        if (arg == "--frames" && hasValue && ReadNumber(argv[++i], 1, kMaxFrames, count))
            continue;
        if (arg == "--fps" && hasValue && ReadNumber(argv[++i], 1, 120, fps))
            continue;
        if (arg == "--flip") {
            flip = true;
            continue;
        }
        if (arg.rfind("--", 0) == 0 || !prefix.empty())
            return Usage();
        prefix = arg;
    }
    if (prefix.empty())
        return Usage();

    g_collector.wanted = static_cast<std::size_t>(count);
    Lensreel_Init(HWND(), 0);
    Lensreel_SetFlipVertical(flip ? 1 : 0);
    Lensreel_SetCallbakFunc(reinterpret_cast<void*>(&OnFrame), 1);
    if (!Lensreel_StartCapture(camera, 0, 0, fps)) {
        std::fprintf(stderr, "lensreel-grab: camera %d cannot be started\n", camera);
        return 1;
    }
    std::vector<Frame> frames;
    {
        std::unique_lock lock(g_collector.mutex);
        g_collector.arrived.wait_for(lock, kFrameWait, [] { return g_collector.frames.size() >= g_collector.wanted; });
        frames.swap(g_collector.frames);
    }
    Lensreel_StopCapture();
    Lensreel_SetCallbakFunc(nullptr, 1);
    Lensreel_Release();

    for (std::size_t i = 0; i < frames.size(); ++i) {
        const std::string file = prefix + "-" + std::to_string(i + 1) + ".png";
        const QImage image = ToImage(frames[i]);
        if (image.isNull() || !image.save(QString::fromStdString(file), "PNG")) {
            std::fprintf(stderr, "lensreel-grab: %s cannot be written\n", file.c_str());
            return 1;
        }
        std::printf("%s\n", file.c_str());
    }
    if (frames.size() < static_cast<std::size_t>(count)) {
        std::fprintf(stderr, "lensreel-grab: %zu of %d frames came\n", frames.size(), count);
        return 1;
    }
    return 0;
}
