#include <gtest/gtest.h>

#include <sched.h>

#include <QImage>
#include <QImageReader>
#include <QProcess>

#include <filesystem>

#include "kits/docrender/BoundedRun.h"
#include "kits/pdf2image/RenderProgram.h"
#include "kits/pdf2image/pdf2image.h"
#include "platform/Module.h"
#include "platform/SpecialFolders.h"
#include "testing/PdfFixture.h"
#include "testing/TestFolder.h"

namespace fs = std::filesystem;

namespace {

using GetPageCountFn = int (*)(const char*);
using Converter2Fn = int (*)(const char*, const char*, const char*, int, int, int, int, int, int, int, int, int, int);

struct Library {
    Library() : module(platform::Module::Load("pdf2image"))
    {
        if (module) {
            count = module->ResolveAs<GetPageCountFn>("PDFToImageGetPageCount");
            convert = module->ResolveAs<Converter2Fn>("PDFToImageConverter2");
        }
    }
    std::unique_ptr<platform::Module> module;
    GetPageCountFn count = nullptr;
    Converter2Fn convert = nullptr;
};

// A copy of `in` encrypted with qpdf (AES-256) under the two passwords; an empty user
// password lets anyone open it and only restricts what may be done with it.
bool Encrypt(const std::string& in, const std::string& out, const std::string& user, const std::string& owner)
{
    return QProcess::execute("qpdf", {"--encrypt", QString::fromStdString(user), QString::fromStdString(owner), "256",
                                      "--", QString::fromStdString(in), QString::fromStdString(out)}) == 0;
}

// The kit's renderer program on `pdf` with its pages "p0001.jpg"... in `folder`, held
// to `addressSpace` as the board holds it; how it ended and what it reported.
std::pair<docrender::RunEnd, pdf2image::RenderReport> RunRenderer(const TestFolder& folder, const std::string& pdf,
                                                                  std::uint64_t addressSpace,
                                                                  const std::vector<std::string>& more = {})
{
    docrender::RunBounds bounds;
    bounds.timeout = std::chrono::seconds(120);
    bounds.addressSpaceBytes = addressSpace;
    bounds.outputFile = (folder / "report.txt").string();
    const std::string program = platform::MovableProgramFolder() + "/" + pdf2image::kRenderProgram;
    std::vector<std::string> args{program, pdf, (folder / "p.jpg").string()};
    args.insert(args.end(), more.begin(), more.end());
    const docrender::RunEnd end = docrender::RunBounded(args, bounds);
    EXPECT_TRUE(end.started) << program;
    return {end, pdf2image::ParseRenderReport(TestFolder::Read(folder / "report.txt"))};
}

}  // namespace

TEST(Pdf2Image, TwelvePagesBecomeTwelveJpegsNamedAfterTheOutputWithFourDigits)
{
    Library lib;
    ASSERT_TRUE(lib.count && lib.convert) << "libpdf2image.so or its exports not found by name";
    TestFolder t;
    const std::string pdf = (t / "in.pdf").string();
    ASSERT_TRUE(WritePdfFixture(pdf, 12));
    EXPECT_EQ(lib.count(pdf.c_str()), 12);

    // The board's PDF converter passes exactly these values.
    const std::string output = (t / "1234.jpg").string();
    EXPECT_EQ(lib.convert(pdf.c_str(), output.c_str(), nullptr, 0, 100, 100, 24, 32773, 100, 0, 1, -1, -1), 12);
    for (int n = 1; n <= 12; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "1234%04d.jpg", n);
        QImage page(QString::fromStdString((t / name).string()), "JPEG");
        ASSERT_FALSE(page.isNull()) << name;
        EXPECT_TRUE(ShowsPage(page, n - 1)) << name;
        // A5 at 100 dots per inch.
        EXPECT_NEAR(page.width(), 583, 2);
        EXPECT_NEAR(page.height(), 827, 2);
    }
    EXPECT_FALSE(fs::exists(output)) << "with one file per page the output name itself is not written";
    EXPECT_FALSE(fs::exists(t / "12340013.jpg"));

    // One file: only the first page of the range, under the output name itself.
    const std::string single = (t / "single.jpg").string();
    EXPECT_EQ(lib.convert(pdf.c_str(), single.c_str(), nullptr, 0, 50, 50, 24, 32773, 90, 0, 0, 3, -1), 1);
    EXPECT_TRUE(ShowsPage(QImage(QString::fromStdString(single)), 2));
    const std::string range = (t / "r.jpg").string();
    EXPECT_EQ(lib.convert(pdf.c_str(), range.c_str(), nullptr, 0, 30, 30, 8, 32773, 80, 0, 1, 11, 12), 2);
    EXPECT_TRUE(fs::exists(t / "r0011.jpg"));
    EXPECT_TRUE(fs::exists(t / "r0012.jpg"));
    EXPECT_FALSE(fs::exists(t / "r0010.jpg"));
}

TEST(Pdf2Image, UnreadableInputAndBadArgumentsFailWithoutWritingPages)
{
    Library lib;
    ASSERT_TRUE(lib.count && lib.convert);
    TestFolder t;
    TestFolder::Write(t / "corrupt.pdf", "%PDF-1.7\n1 0 obj << /Type /Catalog >> garbage");
    const std::string corrupt = (t / "corrupt.pdf").string();
    const std::string out = (t / "out.jpg").string();
    EXPECT_LT(lib.count(corrupt.c_str()), 1);
    EXPECT_LT(lib.count((t / "missing.pdf").c_str()), 1);
    EXPECT_LT(lib.count(nullptr), 1);
    EXPECT_EQ(lib.convert(corrupt.c_str(), out.c_str(), nullptr, 0, 100, 100, 24, 32773, 100, 0, 1, -1, -1), -2);

    const std::string pdf = (t / "in.pdf").string();
    ASSERT_TRUE(WritePdfFixture(pdf, 2));
    struct Case {
        int xRes, bitCount, format, quality, first, last;
    } bad[] = {
        {0, 24, 32773, 100, -1, -1},   // no resolution
        {100, 16, 32773, 100, -1, -1}, // a bit count without a form
        {100, 24, 1, 100, -1, -1},     // not JPEG
        {100, 24, 32773, 0, -1, -1},   // quality out of range
        {100, 24, 32773, 101, -1, -1},
        {100, 24, 32773, 100, 2, 1},   // range backwards
        {100, 24, 32773, 100, 0, -1},  // pages count from 1
    };
    for (const auto& c : bad)
        EXPECT_EQ(lib.convert(pdf.c_str(), out.c_str(), nullptr, 0, c.xRes, 100, c.bitCount, c.format, c.quality, 0,
                              1, c.first, c.last),
                  -1);
    EXPECT_EQ(lib.convert(pdf.c_str(), nullptr, nullptr, 0, 100, 100, 24, 32773, 100, 0, 1, -1, -1), -1);
    // A range past the end writes nothing.
    EXPECT_EQ(lib.convert(pdf.c_str(), out.c_str(), nullptr, 0, 100, 100, 24, 32773, 100, 0, 1, 5, -1), 0);
    // Pages cannot be written into a missing folder.
    const std::string nowhere = (t / "no" / "such" / "x.jpg").string();
    EXPECT_EQ(lib.convert(pdf.c_str(), nowhere.c_str(), nullptr, 0, 100, 100, 24, 32773, 100, 0, 1, -1, -1), -3);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(t.Path()))
        ++files;
    EXPECT_EQ(files, 2u) << "only the two input files";
}

TEST(Pdf2Image, APdfThatNeedsAPasswordOpensWithTheOwnersOrTheUsers)
{
    Library lib;
    ASSERT_TRUE(lib.count && lib.convert);
    TestFolder t;
    const std::string plain = (t / "plain.pdf").string();
    ASSERT_TRUE(WritePdfFixture(plain, 3));
    const std::string locked = (t / "locked.pdf").string();
    const std::string restricted = (t / "restricted.pdf").string();
    ASSERT_TRUE(Encrypt(plain, locked, "학생 pw", "owner-secret")) << "qpdf is missing or failed";
    ASSERT_TRUE(Encrypt(plain, restricted, "", "owner-secret"));

    EXPECT_LT(lib.count(locked.c_str()), 1) << "the page count takes no password";
    EXPECT_EQ(lib.count(restricted.c_str()), 3);
    const struct {
        const char* name;
        const std::string* pdf;
        const char* password;
        int result;
    } cases[] = {
        {"no password", &locked, nullptr, -2},
        {"empty password", &locked, "", -2},
        {"wrong password", &locked, "guess", -2},
        {"user's password", &locked, "학생 pw", 3},
        {"owner's password", &locked, "owner-secret", 3},
        {"restrictions only, no password", &restricted, nullptr, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder out;
        const std::string output = (out / "p.jpg").string();
        EXPECT_EQ(lib.convert(c.pdf->c_str(), output.c_str(), c.password, 0, 40, 40, 24, 32773, 90, 0, 1, -1, -1),
                  c.result);
        if (c.result > 0)
            EXPECT_TRUE(ShowsPage(QImage(QString::fromStdString((out / "p0003.jpg").string())), 2));
        else
            EXPECT_TRUE(fs::is_empty(out.Path()));
    }
}

// A page that poppler cannot open (its page tree names a missing object) is left out;
// on one thread the renderer still holds the page before it, which must not be written
// again under the missing page's number.
TEST(Pdf2Image, APageThatCannotBeOpenedIsLeftOutNotWrittenAsTheOneBefore)
{
    Library lib;
    ASSERT_TRUE(lib.count && lib.convert);
    TestFolder t;
    const std::string pdf = (t / "torn.pdf").string();
    ASSERT_TRUE(WriteTornPdf(pdf, 3));
    ASSERT_EQ(lib.count(pdf.c_str()), 3);
    // The library runs no more threads than the cores its caller may run on: one.
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &saved)) {
            CPU_SET(cpu, &one);
            break;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const std::string output = (t / "t.jpg").string();
    const int written = lib.convert(pdf.c_str(), output.c_str(), nullptr, 0, 30, 30, 24, 32773, 90, 0, 1, -1, -1);
    sched_setaffinity(0, sizeof saved, &saved);
    EXPECT_EQ(written, 2);
    EXPECT_TRUE(ShowsPage(QImage(QString::fromStdString((t / "t0001.jpg").string())), 0));
    EXPECT_TRUE(ShowsPage(QImage(QString::fromStdString((t / "t0002.jpg").string())), 1));
    EXPECT_FALSE(fs::exists(t / "t0003.jpg"));
}

// Six pages of 200 by 200 inches (1 KB) through the kit's renderer program, held to
// the address space it is given when the board runs it: at 100 dots per inch each page
// would be a 1.6 GB bitmap. Every page is written, scaled down whole to the pixel cap.
TEST(Pdf2ImageRender, HugePagesAreScaledDownToThePixelCapAndNoneIsLeftOut)
{
    TestFolder t;
    const std::string pdf = (t / "posters.pdf").string();
    ASSERT_TRUE(WriteHugePagesPdf(pdf, 6, 200));
    ASSERT_LT(fs::file_size(pdf), 2048u);
    const auto [end, report] = RunRenderer(t, pdf, pdf2image::kRenderAddressSpaceBytes);
    ASSERT_TRUE(end.started);
    EXPECT_TRUE(end.Succeeded()) << "status " << end.status;
    EXPECT_EQ(report.pages, 6);
    EXPECT_EQ(report.written, 6);
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        char name[32];
        std::snprintf(name, sizeof name, "p%04d.jpg", n);
        QImageReader reader(QString::fromStdString((t / name).string()));
        const QSize size = reader.size();
        EXPECT_LE(qint64(size.width()) * size.height(), kPdfToImageMaxPagePixels);
        EXPECT_GE(qint64(size.width()) * size.height(), kPdfToImageMaxPagePixels * 99 / 100) << "scaled to the cap";
        EXPECT_EQ(size.width(), size.height());
        const QImage page = reader.read();
        ASSERT_FALSE(page.isNull());
        const QColor left = page.pixelColor(page.width() / 4, page.height() / 2);
        const QColor right = page.pixelColor(page.width() * 3 / 4, page.height() / 2);
        EXPECT_TRUE(left.red() > 230 && left.green() < 30 && left.blue() < 30) << left.name().toStdString();
        EXPECT_TRUE(right.red() > 240 && right.green() > 240 && right.blue() > 240) << right.name().toStdString();
    }
}

// The same pages in a renderer with far less memory than its pages need: a page whose
// bitmap cannot be had is left out, never written as the 1 by 1 dot poppler draws then.
TEST(Pdf2ImageRender, APageWithoutMemoryForItsBitmapIsLeftOutNotWrittenAsADot)
{
    TestFolder t;
    const std::string pdf = (t / "posters.pdf").string();
    ASSERT_TRUE(WriteHugePagesPdf(pdf, 6, 200));
    // The program, not one page at the cap (64 MB and its coverage).
    const auto [end, report] = RunRenderer(t, pdf, 100 << 20);
    ASSERT_TRUE(end.started);
    EXPECT_EQ(report.pages, 6);
    EXPECT_LT(report.written, 6);
    int files = 0;
    for (const auto& entry : fs::directory_iterator(t.Path())) {
        if (entry.path().extension() != ".jpg")
            continue;
        ++files;
        const QSize size = QImageReader(QString::fromStdString(entry.path().string())).size();
        EXPECT_GT(size.width(), 4000) << entry.path();
    }
    EXPECT_EQ(files, std::max(report.written, 0));
}

// The bytes of one run's page files: a run given a limit stops before its files would
// pass it, says so, and what it wrote until then stays inside it.
TEST(Pdf2ImageRender, ThePageFilesOfARunNeverTakeMoreThanItsLimit)
{
    TestFolder t;
    const std::string pdf = (t / "posters.pdf").string();
    ASSERT_TRUE(WriteHugePagesPdf(pdf, 12, 200));
    const auto pageBytes = [&t] {
        std::uint64_t bytes = 0;
        int files = 0;
        for (const auto& entry : fs::directory_iterator(t.Path()))
            if (entry.path().extension() == ".jpg") {
                bytes += fs::file_size(entry.path());
                ++files;
            }
        return std::pair{bytes, files};
    };
    // Without a limit every page is written: the size of the whole.
    const auto [whole, wholeReport] = RunRenderer(t, pdf, pdf2image::kRenderAddressSpaceBytes, {"0"});
    ASSERT_TRUE(whole.Succeeded()) << "status " << whole.status;
    const auto [all, allFiles] = pageBytes();
    ASSERT_EQ(allFiles, 12);
    EXPECT_FALSE(wholeReport.overLimit);
    for (const auto& entry : fs::directory_iterator(t.Path()))
        if (entry.path().extension() == ".jpg")
            fs::remove(entry.path());

    // A third of it: the run stops and reports it; its files hold no more.
    const std::uint64_t limit = all / 3;
    const auto [cut, cutReport] = RunRenderer(t, pdf, pdf2image::kRenderAddressSpaceBytes, {std::to_string(limit)});
    ASSERT_TRUE(cut.ended);
    EXPECT_FALSE(cut.Succeeded());
    EXPECT_TRUE(cutReport.overLimit);
    EXPECT_EQ(cutReport.written, -4);
    const auto [bytes, files] = pageBytes();
    EXPECT_LE(bytes, limit);
    EXPECT_LT(files, 12);
}

// A document of more pages than four-digit page files can number: the renderer writes
// the first 9,999 and no more, whatever it is asked for, and reports the document's own
// count.
TEST(Pdf2ImageRender, ARunWritesNoMorePagesThanFourDigitsCanNumber)
{
    TestFolder t;
    const std::string pdf = (t / "long.pdf").string();
    ASSERT_TRUE(WriteRawPdf(pdf, std::vector<RawPdfPage>(10001, RawPdfPage{20, 20, "0 0 1 rg 0 0 20 20 re f"})));
    for (const auto& more : {std::vector<std::string>{}, std::vector<std::string>{"0", "50", "10001"}}) {
        SCOPED_TRACE(more.empty() ? "all pages" : "10,001 pages asked for");
        const auto [end, report] = RunRenderer(t, pdf, pdf2image::kRenderAddressSpaceBytes, more);
        EXPECT_TRUE(end.Succeeded()) << "status " << end.status;
        EXPECT_EQ(report.pages, 10001);
        EXPECT_EQ(report.written, pdf2image::kRenderMostPages);
        int files = 0;
        for (const auto& entry : fs::directory_iterator(t.Path()))
            if (entry.path().extension() == ".jpg" && fs::remove(entry.path()))
                ++files;
        EXPECT_EQ(files, 9999);
    }
}

// The renderer program's report lines; the board goes by them.
TEST(Pdf2ImageRender, ReportLinesAreReadAndAnythingElseIsPassedOver)
{
    const struct {
        const char* text;
        int pages, written, loadError;
    } cases[] = {
        {"pages 3\nwritten 2\n", 3, 2, 0},
        {"pages 0\n", 0, -1, 0},
        {"load-error 2\n", 0, -1, 2},
        {"", 0, -1, 0},
        {"pages 3", 3, -1, 0},
        {"pages 3x\nwritten\nnoise 9\n\n", 0, -1, 0},
        {"pages 3\nover-limit 1\nwritten -4\nheld 123\n", 3, -4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const pdf2image::RenderReport report = pdf2image::ParseRenderReport(c.text);
        EXPECT_EQ(report.pages, c.pages);
        EXPECT_EQ(report.written, c.written);
        EXPECT_EQ(report.loadError, c.loadError);
        EXPECT_EQ(report.overLimit, std::string(c.text).find("over-limit 1") != std::string::npos);
        EXPECT_EQ(report.held, std::string(c.text).find("held 123") != std::string::npos ? 123u : 0u);
    }
}
