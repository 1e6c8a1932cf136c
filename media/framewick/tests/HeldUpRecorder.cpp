// A recording in a process of its own, for the tests that hold the recorder up (stop
// its process, slow its disk): a 160 × 120 area of the screen at 10 frames a second
// with PCM sound from audio input DEVICE, into PATH, for SECONDS of wall time. Once it
// records it prints "recording RETURNED RUNNING", the steady clock in nanoseconds when
// the start returned and when the capture was seen running (the picture's time began
// between them); at the end "stopped FRAMES ERROR".
//   framewick_test_recorder PATH SECONDS DEVICE
#include <QApplication>
#include <QString>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "media/framewick/Framewick.h"

namespace {

long long Now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: framewick_test_recorder PATH SECONDS DEVICE\n");
        return 2;
    }
    QApplication app(argc, argv);
    const std::wstring path = QString::fromLocal8Bit(argv[1]).toStdWString();
    const auto seconds = std::chrono::duration<double>(std::atof(argv[2]));
    void* ctx = FramewickCreateCapture(0, nullptr, nullptr, 640, 480);
    if (!ctx) {
        std::fprintf(stderr, "framewick_test_recorder: no capture context\n");
        return 3;
    }
    RECT area{0, 0, 160, 120};
    FramewickSetScreenInput(ctx, 0, HWND(), &area);
    FramewickSetFileName(ctx, path.c_str());
    FramewickSetAviOptions(ctx, 10, 85, 2);
    FramewickSetAviAudioCodec(ctx, 2);
    FramewickSetAudioDevice(ctx, std::atoi(argv[3]));
    if (!FramewickStart(ctx)) {
        std::fprintf(stderr, "framewick_test_recorder: start failed (%d)\n", FramewickGetLastError(ctx));
        return 4;
    }
    const long long returned = Now();
    const auto startedAt = std::chrono::steady_clock::now();
    while (FramewickGetCaptureState(ctx) == 1)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    std::printf("recording %lld %lld\n", returned, Now());
    std::fflush(stdout);
    std::this_thread::sleep_until(startedAt + std::chrono::duration_cast<std::chrono::steady_clock::duration>(seconds));
    FramewickStop(ctx);
    std::printf("stopped %d %d\n", FramewickGetCaptureFrames(ctx), FramewickGetLastError(ctx));
    std::fflush(stdout);
    FramewickDestroyCapture(ctx);
    return 0;
}
