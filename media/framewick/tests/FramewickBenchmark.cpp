// The screen recorder to AVI beside ffmpeg: 60 s of a 1280 × 720 screen with a moving
// picture at 10 frames a second with the microphone (PCM, 8000 Hz mono), first in
// Microsoft Video 1, then uncompressed, each time followed by `ffmpeg -f x11grab` on the
// same Xvfb writing the same streams. Reports the CPU time of each and the ratios
// (recorder / ffmpeg; the aim is 1.2 or less). Run by hand:
//   build/bin/framewick_benchmark         (FRAMEWICK_BENCH_SECONDS shortens the runs)
#include <benchmark/benchmark.h>

#include <QApplication>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "media/framewick/Framewick.h"
#include "platform/WinBitmap.h"
#include "testing/ScreenRecordBench.h"
#include "testing/TestFolder.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kFps = 10;
constexpr unsigned kPcm = 2;

double RecorderCpuSeconds(const std::string& path, bool msVideo1, int seconds)
{
    void* ctx = FramewickCreateCapture(0, nullptr, nullptr, kWidth, kHeight);
    if (!ctx)
        return -1;
    RECT area{0, 0, kWidth, kHeight};
    FramewickSetScreenInput(ctx, 0, HWND(), &area);
    FramewickSetFileName(ctx, std::wstring(path.begin(), path.end()).c_str());
    FramewickSetAviOptions(ctx, kFps, 85, kFps);
    const int handler = msVideo1 ? static_cast<int>(MAKEFOURCC('M', 'S', 'V', 'C')) : 0;
    FramewickSetAviVideoCodecProperty(ctx, static_cast<int>(MAKEFOURCC('v', 'i', 'd', 's')), handler, kFps, 85,
                                      1000 / kFps, 4);
    FramewickSetAviAudioCodec(ctx, kPcm);
    FramewickSetAudioDevice(ctx, 0);
    const double start = ProcessCpuSeconds();
    double used = -1;
    if (FramewickStart(ctx)) {
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        FramewickStop(ctx);
        used = ProcessCpuSeconds() - start;
    }
    FramewickDestroyCapture(ctx);
    return used;
}

double FfmpegCpuSeconds(const std::string& display, const std::string& path, bool msVideo1, int seconds)
{
    return ProgramCpuSeconds(
        {"/usr/bin/ffmpeg", "-y", "-v", "error", "-f", "x11grab", "-framerate", std::to_string(kFps), "-video_size",
         std::to_string(kWidth) + "x" + std::to_string(kHeight), "-i", display + "+0,0", "-f", "pulse", "-i",
         "bench_mic", "-t", std::to_string(seconds), "-c:v", msVideo1 ? "msvideo1" : "rawvideo", "-g",
         std::to_string(kFps), "-pix_fmt", msVideo1 ? "rgb555le" : "bgr0", "-c:a", "pcm_s16le", "-ar", "8000", "-ac",
         "1", path});
}

void Compare(benchmark::State& state, bool msVideo1)
{
    ScreenRecordBench bench(kWidth, kHeight, kFps);
    if (!bench.Ready()) {
        state.SkipWithError("Xvfb, PulseAudio or the test picture did not start");
        return;
    }
    TestFolder folder;
    const int seconds = BenchSeconds("FRAMEWICK_BENCH_SECONDS", 60);
    for (auto _ : state) {
        const double recorder = RecorderCpuSeconds((folder / "framewick.avi").string(), msVideo1, seconds);
        const double reference = FfmpegCpuSeconds(bench.Display(), (folder / "ffmpeg.avi").string(), msVideo1, seconds);
        if (recorder < 0 || reference <= 0) {
            state.SkipWithError("a recording did not run");
            return;
        }
        state.counters["framewick_cpu_s"] = recorder;
        state.counters["ffmpeg_cpu_s"] = reference;
        state.counters["cpu_ratio"] = recorder / reference;
    }
}

void BM_MsVideo1BesideFfmpeg(benchmark::State& state) { Compare(state, true); }
void BM_RawBesideFfmpeg(benchmark::State& state) { Compare(state, false); }
BENCHMARK(BM_MsVideo1BesideFfmpeg)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_RawBesideFfmpeg)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv)
{
    // The recorder's boxes go through the modal service, which needs an application.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
