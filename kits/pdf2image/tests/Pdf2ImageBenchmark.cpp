// PDF pages to JPEG files: libpdf2image.so against poppler's own pdftoppm on the same
// work (one 24-page text document, 100 dots per inch, JPEG quality 100, one file per
// page) and the same cores: the first argument is the number of cores. The library runs
// in the kit's renderer program pdf2image_render (in the program folder), pinned to
// those cores (it uses as many threads as it may run on, up to kPdfToImagePagesAtOnce);
// pdftoppm runs as one process per core, each on its own range of pages, pinned to the
// same cores. Counters: processor time of the whole run and the largest peak resident
// size of one process. Run through scripts/bench, or by hand.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "kits/pdf2image/RenderProgram.h"
#include "platform/SpecialFolders.h"
#include "testing/MeasuredChildren.h"
#include "testing/PdfFixture.h"
#include "testing/TestFolder.h"

namespace {

constexpr int kPages = 24;
std::filesystem::path g_folder;

std::string Pdf() { return (g_folder / "text.pdf").string(); }

void Report(benchmark::State& state, const measured::Usage& usage, double& cpuMs, long& peakKb)
{
    if (!usage.ok)
        state.SkipWithError("a conversion failed");
    state.SetIterationTime(usage.wallMs / 1e3);
    cpuMs += usage.cpuMs;
    peakKb = std::max(peakKb, usage.peakRssKb);
}

void Finish(benchmark::State& state, double cpuMs, long peakKb)
{
    state.counters["cpu_ms"] = cpuMs / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["peak_rss_kb"] = double(peakKb);
    state.counters["pages"] = kPages;
}

void BM_Pdf2Image(benchmark::State& state)
{
    const cpu_set_t cores = measured::FirstCores(static_cast<int>(state.range(0)));
    const std::string out = (g_folder / "lib" / "1234.jpg").string();
    std::filesystem::create_directories(g_folder / "lib");
    double cpuMs = 0;
    long peakKb = 0;
    const std::string driver = platform::MovableProgramFolder() + "/" + pdf2image::kRenderProgram;
    for (auto _ : state)
        Report(state, measured::Run(cores, {measured::Program({driver, Pdf(), out})}), cpuMs, peakKb);
    Finish(state, cpuMs, peakKb);
}

void BM_Pdftoppm(benchmark::State& state)
{
    const int processes = static_cast<int>(state.range(0));
    const cpu_set_t cores = measured::FirstCores(processes);
    std::filesystem::create_directories(g_folder / "ref");
    std::vector<std::function<int()>> ranges;
    for (int p = 0; p < processes; ++p) {
        const int first = 1 + p * kPages / processes;
        const int last = (p + 1) * kPages / processes;
        ranges.push_back(measured::Program({"pdftoppm", "-jpeg", "-jpegopt", "quality=100", "-r", "100", "-f",
                                            std::to_string(first), "-l", std::to_string(last), Pdf(),
                                            (g_folder / "ref" / "page").string()}));
    }
    double cpuMs = 0;
    long peakKb = 0;
    for (auto _ : state)
        Report(state, measured::Run(cores, ranges), cpuMs, peakKb);
    Finish(state, cpuMs, peakKb);
}

void Cores(benchmark::internal::Benchmark* b)
{
    b->Arg(1);
    if (measured::UsableCores() >= 4)
        b->Arg(4);
}

BENCHMARK(BM_Pdf2Image)->Apply(Cores)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_Pdftoppm)->Apply(Cores)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TestFolder folder;
    g_folder = folder.Path();
    {
        // The fixture is written with Qt; the measured children never touch Qt.
        QGuiApplication app(argc, argv);
        WriteTextPdf(Pdf(), kPages);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
