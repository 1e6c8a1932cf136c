// PDF pages to JPEG files: libpdf2image.so against poppler's own pdftoppm at the same
// resolution and quality, on one 12-page text document. Run by hand.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "kits/pdf2image/pdf2image.h"
#include "testing/TestFolder.h"
#include "testing/PdfFixture.h"

namespace {

std::filesystem::path g_folder;

void Library(benchmark::State& state)
{
    const std::string pdf = (g_folder / "text.pdf").string();
    const std::string out = (g_folder / "lib" / "1234.jpg").string();
    std::filesystem::create_directories(g_folder / "lib");
    for (auto _ : state)
        benchmark::DoNotOptimize(
            PDFToImageConverter2(pdf.c_str(), out.c_str(), nullptr, 0, 100, 100, 24, 32773, 100, 0, 1, -1, -1));
}

void Pdftoppm(benchmark::State& state)
{
    std::filesystem::create_directories(g_folder / "ref");
    const std::string command = "pdftoppm -jpeg -jpegopt quality=100 -r 100 '" + (g_folder / "text.pdf").string() +
                                "' '" + (g_folder / "ref" / "page").string() + "'";
    for (auto _ : state)
        benchmark::DoNotOptimize(std::system(command.c_str()));
}

BENCHMARK(Library)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Pdftoppm)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    TestFolder folder;
    g_folder = folder.Path();
    WriteTextPdf((g_folder / "text.pdf").string(), 12);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
