// What LibreOffice's box costs: a 20-page DOCX and a 30-slide PPTX converted to PDF in
// the box and without it (the install's unboxed road, taken where the box cannot be
// made: here a box program that refuses, and the install's settings that allow it), the
// four interleaved by Google Benchmark's random interleaving of repetitions. Each run is
// one ConvertDocuments, as a conversion of the board's is. The documents are made by
// LibreOffice itself from flat ODF before the first run.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "kits/docrender/DocRender.h"
#include "platform/InstallFiles.h"

namespace {

namespace fs = std::filesystem;

fs::path g_folder;

constexpr const char* kOdf =
    R"(xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
    R"(xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" )"
    R"(xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" )"
    R"(xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" )"
    R"(xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" )"
    R"(xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" office:version="1.2")";

void Write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string Lesson(int pages)
{
    std::string text = std::string(R"(<?xml version="1.0" encoding="UTF-8"?><office:document )") + kOdf +
                       R"( office:mimetype="application/vnd.oasis.opendocument.text"><office:automatic-styles>)"
                       R"(<style:style style:name="next" style:family="paragraph"><style:paragraph-properties )"
                       R"(fo:break-before="page"/></style:style></office:automatic-styles><office:body><office:text>)";
    for (int p = 1; p <= pages; ++p) {
        text += std::string(p > 1 ? R"(<text:p text:style-name="next">)" : "<text:p>") + "Lesson page " +
                std::to_string(p) + "</text:p>";
        for (int line = 0; line < 30; ++line)
            text += "<text:p>A line of the lesson, long enough to fill the page with words to set.</text:p>";
    }
    return text + "</office:text></office:body></office:document>";
}

std::string Slides(int slides)
{
    std::string text = std::string(R"(<?xml version="1.0" encoding="UTF-8"?><office:document )") + kOdf +
                       R"( office:mimetype="application/vnd.oasis.opendocument.presentation"><office:body>)"
                       R"(<office:presentation>)";
    for (int s = 1; s <= slides; ++s)
        text += R"(<draw:page draw:name="s)" + std::to_string(s) +
                R"("><draw:frame svg:x="2cm" svg:y="2cm" svg:width="20cm" svg:height="10cm"><draw:text-box>)"
                R"(<text:p>Slide )" + std::to_string(s) + R"(</text:p><text:p>A point of the lesson</text:p>)"
                R"(</draw:text-box></draw:frame></draw:page>)";
    return text + "</office:presentation></office:body></office:document>";
}

void Convert(benchmark::State& state, const char* document, bool boxed)
{
    if (boxed)
        unsetenv("VARSK_BWRAP");
    else
        setenv("VARSK_BWRAP", (g_folder / "refusing-bwrap").c_str(), 1);
    const fs::path pdf = g_folder / (std::string(document) + (boxed ? ".boxed.pdf" : ".unboxed.pdf"));
    for (auto _ : state) {
        const docrender::BatchResult result = docrender::ConvertDocuments({{(g_folder / document).string(), pdf.string()}});
        if (!result.AllConverted())
            state.SkipWithError("the conversion failed");
    }
    unsetenv("VARSK_BWRAP");
}

void BM_OfficeBoxed_Docx(benchmark::State& state) { Convert(state, "lesson.docx", true); }
void BM_OfficeUnboxed_Docx(benchmark::State& state) { Convert(state, "lesson.docx", false); }
void BM_OfficeBoxed_Pptx(benchmark::State& state) { Convert(state, "slides.pptx", true); }
void BM_OfficeUnboxed_Pptx(benchmark::State& state) { Convert(state, "slides.pptx", false); }

BENCHMARK(BM_OfficeBoxed_Docx)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_OfficeUnboxed_Docx)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_OfficeBoxed_Pptx)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_OfficeUnboxed_Pptx)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    char pattern[] = "/tmp/office-box-bench-XXXXXX";
    if (!::mkdtemp(pattern))
        return 1;
    g_folder = pattern;
    setenv("VARSK_TEMP", g_folder.c_str(), 1);
    // The install allows the unboxed road, which the runs without the box take.
    const fs::path install = g_folder / "install";
    fs::create_directories(install);
    fs::permissions(install, fs::perms(0755));
    Write(install / "Office.ini", "[LibreOffice]\nRunWithoutBox=1\n");
    fs::permissions(install / "Office.ini", fs::perms(0644));
    platform::SetInstallFolderForTests(install.string());
    Write(g_folder / "refusing-bwrap", "#!/bin/sh\necho 'bwrap: Creating new namespace failed' >&2\nexit 1\n");
    fs::permissions(g_folder / "refusing-bwrap", fs::perms::owner_all);
    Write(g_folder / "lesson.fodt", Lesson(20));
    Write(g_folder / "slides.fodp", Slides(30));
    docrender::OfficeOptions docx;
    docx.target = "docx";
    docrender::OfficeOptions pptx;
    pptx.target = "pptx";
    const bool made =
        docrender::ConvertDocuments({{(g_folder / "lesson.fodt").string(), (g_folder / "lesson.docx").string()}}, docx)
            .AllConverted() &&
        docrender::ConvertDocuments({{(g_folder / "slides.fodp").string(), (g_folder / "slides.pptx").string()}}, pptx)
            .AllConverted();
    int status = 1;
    if (made) {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        status = 0;
    }
    std::error_code ec;
    fs::remove_all(g_folder, ec);
    return status;
}
