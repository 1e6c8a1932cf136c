// The camera engine beside gst-launch-1.0: a test camera streamed at 1280x960 and 30
// frames per second for 20 seconds (600 frames) into a callback that only counts, and
// the same chain run by gst-launch-1.0 into fakesink. Reports the CPU time of each and
// their ratio (engine / gst-launch; the aim is 1.2 or less). Run by hand:
//   build/bin/viewcast_benchmark
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <mutex>
#include <cstdlib>
#include <string>
#include <vector>

#include "kits/viewcast/Viewcast.h"
#include "testing/RunProgram.h"

namespace {

constexpr int kFrames = 600;
constexpr int kWidth = 1280;
constexpr int kHeight = 960;
constexpr double kFps = 30.0;

std::mutex g_mutex;
std::condition_variable g_done;
int g_frames = 0;

void CountFrame(BITMAPINFO*, BYTE*)
{
    std::lock_guard lock(g_mutex);
    if (++g_frames == kFrames)
        g_done.notify_all();
}

// CPU seconds of the engine's stream until `kFrames` frames have come.
double EngineCpuSeconds()
{
    ::setenv("VARSK_TEST_CAMERAS", "Benchmark Camera=1280x960", 1);
    RPL_Initialize(HWND(), 0);
    char names[RPL_DEVICE_LIST_BYTES];
    RPL_EnumVideoDev(names);
    RPL_SelectDevices(0, 0, nullptr);
    RPL_SetVideoFormat(kWidth, kHeight);
    g_frames = 0;
    const double start = ProcessCpuSeconds();
    if (!RPL_StartPreview(0, kFps, &CountFrame))
        return -1;
    {
        std::unique_lock lock(g_mutex);
        g_done.wait(lock, [] { return g_frames >= kFrames; });
    }
    RPL_StopPreview();
    const double used = ProcessCpuSeconds() - start;
    RPL_ReleaseDevices();
    RPL_Finalize();
    return used;
}

// CPU seconds (user and system) of gst-launch-1.0 running the same chain.
double GstLaunchCpuSeconds()
{
    const std::string caps = "video/x-raw,format=BGR,width=" + std::to_string(kWidth) +
                             ",height=" + std::to_string(kHeight) + ",framerate=30/1";
    std::vector<std::string> args = {"/usr/bin/gst-launch-1.0", "-q", "videotestsrc", "is-live=true",
                                     "num-buffers=" + std::to_string(kFrames), "!", "videorate", "!", "videoconvert",
                                     "!", "videoscale", "!", caps, "!", "videoflip", "method=vertical-flip", "!",
                                     "fakesink", "sync=false"};
    return ProgramCpuSeconds(std::move(args));
}

void BM_TestCameraBesideGstLaunch(benchmark::State& state)
{
    for (auto _ : state) {
        const double engine = EngineCpuSeconds();
        const double reference = GstLaunchCpuSeconds();
        if (engine < 0 || reference <= 0) {
            state.SkipWithError("a stream did not run (is gst-launch-1.0 installed?)");
            return;
        }
        state.counters["engine_cpu_s"] = engine;
        state.counters["gst_launch_cpu_s"] = reference;
        state.counters["cpu_ratio"] = engine / reference;
    }
}
BENCHMARK(BM_TestCameraBesideGstLaunch)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
