// The board's conversion routes against the reference tools, in one run (by hand):
//   PDF to JPEG pages (100 dpi, quality 100): the board's PDF route against pdftoppm.
//   docx to JPEG pages: the board's printed-document route (LibreOffice to PDF, pages
//   rendered at 100 dpi, quality 70) against bare soffice --convert-to pdf followed by
//   pdftoppm with the same resolution and quality.
// Every board run goes through the conversion dialog as the board runs it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QPainter>
#include <QPdfWriter>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "kits/docrender/DocRender.h"
#include "platform/TextCodec.h"
#include "platform/ui/ModalService.h"
#include "slatehall/contents/convert/ConvObj.h"
#include "slatehall/contents/convert/DlgDocConv.h"
#include "slatehall/contents/convert/PrintSpooler.h"
#include "testing/TestFolder.h"
#include "testing/PdfFixture.h"

namespace {

namespace fs = std::filesystem;

fs::path g_folder;

void Run(benchmark::State& state, const fs::path& document)
{
    platform::ScopedModalAnswerer answer([](platform::ModalRequest& r) {
        if (r.dialog && r.dialog->isVisible()) {
            QEventLoop loop;
            QObject::connect(r.dialog, &QDialog::finished, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return IDCANCEL;
    });
    for (auto _ : state) {
        DocConversion out;
        RunDocConversion(platform::FromUtf8(document.string()), {}, out);
        if (out.result != IDOK || out.pages.empty())
            state.SkipWithError("conversion failed");
        state.PauseTiming();
        for (const auto& page : out.pages)
            fs::remove(fs::path(platform::ToUtf8(page)));
        state.ResumeTiming();
    }
}

void BoardPdf(benchmark::State& state) { Run(state, g_folder / "text.pdf"); }

void Pdftoppm(benchmark::State& state)
{
    fs::create_directories(g_folder / "ref");
    const std::string command = "pdftoppm -jpeg -jpegopt quality=100 -r 100 '" + (g_folder / "text.pdf").string() +
                                "' '" + (g_folder / "ref" / "page").string() + "'";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("pdftoppm failed");
}

void BoardDocx(benchmark::State& state) { Run(state, g_folder / "letter.docx"); }

void SofficePdftoppm(benchmark::State& state)
{
    const fs::path out = g_folder / "bare";
    fs::create_directories(out);
    const std::string convert = "soffice -env:UserInstallation=file://" + (g_folder / "bare-profile").string() +
                                " --headless --convert-to pdf --outdir '" + out.string() + "' '" +
                                (g_folder / "letter.docx").string() + "' >/dev/null 2>&1";
    const std::string render = "pdftoppm -jpeg -jpegopt quality=70 -r 100 '" + (out / "letter.pdf").string() +
                               "' '" + (out / "page").string() + "'";
    for (auto _ : state)
        if (std::system(convert.c_str()) != 0 || std::system(render.c_str()) != 0)
            state.SkipWithError("soffice or pdftoppm failed");
}

BENCHMARK(BoardPdf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(Pdftoppm)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);
BENCHMARK(BoardDocx)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(SofficePdftoppm)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    TestFolder folder;
    g_folder = folder.Path();
    for (const char* sub : {"local", "common", "tmp", "Slatehall/1"})
        fs::create_directories(g_folder / sub);
    setenv("VARSK_LOCAL_APPDATA", (g_folder / "local").c_str(), 1);
    setenv("VARSK_COMMON_APPDATA", (g_folder / "common").c_str(), 1);
    setenv("VARSK_TEMP", (g_folder / "tmp").c_str(), 1);
    SetBoardWorkFolder(platform::FromUtf8((g_folder / "Slatehall/1").string()));
    printstandin::AddPrinter(L"Office Printer");
    printstandin::SetDefaultPrinter(L"Office Printer");

    WriteTextPdf((g_folder / "text.pdf").string(), 12);
    std::string text;
    for (int i = 1; i <= 150; ++i)
        text += "Line " + std::to_string(i) + " of the letter, with some words to fill it out.\n";
    TestFolder::Write(g_folder / "letter.txt", text);
    docrender::OfficeOptions options;
    options.target = "docx";
    docrender::ConvertDocuments({{(g_folder / "letter.txt").string(), (g_folder / "letter.docx").string()}}, options);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SetBoardWorkFolder(L"");
    return 0;
}
