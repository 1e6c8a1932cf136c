// A recording in a process of its own, for the tests that hold the recorder up (stop
// its process, slow its disk, take its sound server away): a 160 × 120 area of the
// screen at 10 frames a second with PCM sound from audio input DEVICE (below 0 the
// default one), into PATH, for SECONDS of wall time or until SIGUSR1 asks for the stop
// sooner; with PAUSE_AT and PAUSE_FOR it pauses at PAUSE_AT seconds (or as soon as it
// runs again after that) for PAUSE_FOR.
// It prints, the steady clock in nanoseconds:
//   "recording RETURNED RUNNING" once it records: when the start returned and when the
//       capture was seen running (the picture's time began between them);
//   "paused BEFORE AFTER", "resumed BEFORE AFTER" around the pause and the resume;
//   "stopping NOW" as it asks for the stop;
//   "stopped FRAMES ERROR DROPPED SOUND_LOST_MS SOUND_ENDED_MS RETURNED" at the end.
//   framewick_test_recorder PATH SECONDS DEVICE [PAUSE_AT PAUSE_FOR]
#include <QApplication>
#include <QString>

#include <signal.h>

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

std::chrono::steady_clock::duration Span(double seconds)
{
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

void Say(const char* word, long long a, long long b)
{
    std::printf("%s %lld %lld\n", word, a, b);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 6) {
        std::fprintf(stderr, "usage: framewick_test_recorder PATH SECONDS DEVICE [PAUSE_AT PAUSE_FOR]\n");
        return 2;
    }
    // SIGUSR1 is taken by the main thread alone, where it waits for the stop: every
    // thread started from here on keeps it blocked.
    sigset_t stopSignal;
    sigemptyset(&stopSignal);
    sigaddset(&stopSignal, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &stopSignal, nullptr);
    QApplication app(argc, argv);
    const std::wstring path = QString::fromLocal8Bit(argv[1]).toStdWString();
    const double seconds = std::atof(argv[2]);
    const double pauseAt = argc == 6 ? std::atof(argv[4]) : -1;
    const double pauseFor = argc == 6 ? std::atof(argv[5]) : 0;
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
    Say("recording", returned, Now());
    if (pauseAt >= 0) {
        std::this_thread::sleep_until(startedAt + Span(pauseAt));
        const long long before = Now();
        const bool paused = FramewickPause(ctx) == 1;
        Say("paused", before, Now());
        std::this_thread::sleep_for(Span(pauseFor));
        const long long again = Now();
        const bool resumed = FramewickResume(ctx) == 1;
        Say("resumed", again, Now());
        if (!paused || !resumed)
            std::fprintf(stderr, "framewick_test_recorder: pause %d, resume %d\n", paused, resumed);
    }
    for (const auto stopAt = startedAt + Span(seconds);;) {
        const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(stopAt - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        const timespec wait{static_cast<time_t>(left.count() / 1000000000), static_cast<long>(left.count() % 1000000000)};
        if (sigtimedwait(&stopSignal, nullptr, &wait) == SIGUSR1)
            break;
    }
    const long long stopping = Now();
    Say("stopping", stopping, stopping);
    FramewickStop(ctx);
    std::printf("stopped %d %d %d %d %d %lld\n", FramewickGetCaptureFrames(ctx), FramewickGetLastError(ctx),
                FramewickGetDroppedFrames(ctx), FramewickGetSoundLostMs(ctx), FramewickGetSoundEndedMs(ctx), Now());
    std::fflush(stdout);
    FramewickDestroyCapture(ctx);
    return 0;
}
