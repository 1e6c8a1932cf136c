// The screen-recorder kit beside ffmpeg: 30 s of a 1920 × 1080 screen with a moving
// picture at 25 frames a second, H.264 (x264, "veryfast", CRF 23, key frame every 2 s,
// 4:2:0) and AAC from the microphone into MP4, then the same by `ffmpeg -f x11grab` +
// libx264 on the same Xvfb. Reports the CPU time of each and the ratio (kit / ffmpeg;
// the aim is 1.2 or less), the kit's CPU time per recorded minute, and the write calls
// per recorded second: to the file (the file is written in large pieces), counted by the
// write seam of the tests (libtesting_slow_writes.so, preloaded into this program as it
// starts, and taken out of the environment of the programs it starts), and of every
// kind by the kit's process (wake-ups of its threads through pipes and event files).
// Run by hand:
//   build/bin/scnlib_benchmark            (SCNLIB_BENCH_SECONDS shortens the run)
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "kits/scnlib/ScnLib.h"
#include "testing/ScreenRecordBench.h"
#include "testing/TestFolder.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFps = 25;
constexpr int kCrf = 23;

// Where the preloaded write seam keeps its count of writes to MP4 files.
constexpr const char* kCountVariable = "VARSK_TEST_COUNT_WRITES";

// The write calls this process has made so far (/proc/self/io "syscw").
double WriteCalls()
{
    const std::string io = TestFolder::Read("/proc/self/io");
    const std::size_t at = io.find("syscw:");
    return at == std::string::npos ? 0 : std::atof(io.c_str() + at + 6);
}

// The writes to MP4 files this process has made so far (the seam writes none before
// the first).
double FileWrites()
{
    const char* path = std::getenv(kCountVariable);
    if (!path || !std::filesystem::exists(path))
        return 0;
    return std::atof(TestFolder::Read(path).c_str());
}

struct Writes {
    double file = 0;
    double all = 0;
};

double KitCpuSeconds(const std::string& path, int seconds, Writes& writes)
{
    ScnLib_Initialize();
    ScnLib_SetCaptureRegion(0, 0, kWidth, kHeight);
    ScnLib_SetVideoFrameRate(kFps);
    ScnLib_SetVideoQuality(kCrf);
    ScnLib_SelectAudioSourceDevice(0, 0);
    ScnLib_RecordAudioSource(FALSE, TRUE);
    ScnLib_SetVideoPathW(std::wstring(path.begin(), path.end()).c_str());
    const double start = ProcessCpuSeconds();
    const Writes before{FileWrites(), WriteCalls()};
    if (!ScnLib_StartRecording())
        return -1;
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    ScnLib_StopRecording();
    const double used = ProcessCpuSeconds() - start;
    writes = {FileWrites() - before.file, WriteCalls() - before.all};
    ScnLib_Uninitialize();
    return used;
}

double FfmpegCpuSeconds(const std::string& display, const std::string& path, int seconds)
{
    return ProgramCpuSeconds(
        {"/usr/bin/ffmpeg", "-y", "-v", "error", "-f", "x11grab", "-framerate", std::to_string(kFps), "-video_size",
         std::to_string(kWidth) + "x" + std::to_string(kHeight), "-draw_mouse", "1", "-i", display + "+0,0", "-f",
         "pulse", "-i", "bench_mic", "-t", std::to_string(seconds), "-c:v", "libx264", "-preset", "veryfast", "-crf",
         std::to_string(kCrf), "-g", std::to_string(kFps * 2), "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "128k",
         "-ar", "44100", "-ac", "2", path});
}

void BM_ScreenToMp4BesideFfmpeg(benchmark::State& state)
{
    ScreenRecordBench bench(kWidth, kHeight, kFps);
    if (!bench.Ready()) {
        state.SkipWithError("Xvfb, PulseAudio or the test picture did not start");
        return;
    }
    TestFolder folder;
    const int seconds = BenchSeconds("SCNLIB_BENCH_SECONDS", 30);
    for (auto _ : state) {
        if (!std::getenv(kCountVariable)) {
            state.SkipWithError("the write seam is not preloaded");
            return;
        }
        Writes writes;
        const double kit = KitCpuSeconds((folder / "kit.mp4").string(), seconds, writes);
        const double reference = FfmpegCpuSeconds(bench.Display(), (folder / "ffmpeg.mp4").string(), seconds);
        if (kit < 0 || reference <= 0) {
            state.SkipWithError("a recording did not run");
            return;
        }
        state.counters["kit_cpu_s"] = kit;
        state.counters["ffmpeg_cpu_s"] = reference;
        state.counters["cpu_ratio"] = kit / reference;
        state.counters["kit_cpu_s_per_min"] = kit * 60.0 / seconds;
        state.counters["kit_writes_per_s"] = writes.file / seconds;
        state.counters["kit_process_writes_per_s"] = writes.all / seconds;
    }
}
BENCHMARK(BM_ScreenToMp4BesideFfmpeg)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

// Starts this program again with the write seam preloaded, once; the programs it starts
// (Xvfb, the sound server, ffmpeg) run without it.
int main(int argc, char** argv)
{
    if (!std::getenv(kCountVariable)) {
        const auto seam = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "libtesting_slow_writes.so";
        const auto count = std::filesystem::temp_directory_path() / ("scnlib-bench-writes-" + std::to_string(getpid()));
        if (std::filesystem::exists(seam)) {
            setenv("LD_PRELOAD", seam.c_str(), 1);
            setenv(kCountVariable, count.c_str(), 1);
            execv("/proc/self/exe", argv);
        }
    } else {
        unsetenv("LD_PRELOAD");
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (const char* count = std::getenv(kCountVariable))
        std::filesystem::remove(count);
    return 0;
}
