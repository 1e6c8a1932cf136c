// Office documents through the real LibreOffice: the fixtures are written by
// LibreOffice itself from flat text and ODF (one start per format, all at once), then
// each document goes through the conversion dialog as the board runs it.
#include <signal.h>

#include <QCryptographicHash>
#include <QImage>
#include <QImageReader>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "kits/docrender/ConversionAllowance.h"
#include "kits/docrender/DocRender.h"
#include "kits/pdf2image/pdf2image.h"
#include "platform/Format.h"
#include "slatehall/contents/convert/PrintSpooler.h"
#include "slatehall/contents/convert/tests/ConvertHarness.h"
#include "testing/MappedLibrary.h"
#include "testing/NoiseDocument.h"

namespace {

constexpr const char* kSheets = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:body><office:spreadsheet>
<table:table table:name="First"><table:table-row><table:table-cell><text:p>first sheet</text:p></table:table-cell></table:table-row></table:table>
<table:table table:name="Second"><table:table-row><table:table-cell><text:p>second sheet</text:p></table:table-cell></table:table-row></table:table>
<table:table table:name="Third"><table:table-row><table:table-cell><text:p>third sheet</text:p></table:table-cell></table:table-row></table:table>
</office:spreadsheet></office:body></office:document>
)";

std::string Slides()
{
    std::string pages;
    for (const char* name : {"one", "two", "three"})
        pages += std::string(R"(<draw:page draw:master-page-name="Default"><draw:frame svg:x="2cm" svg:y="2cm" )") +
                 R"(svg:width="10cm" svg:height="3cm"><draw:text-box><text:p>Slide )" + name +
                 "</text:p></draw:text-box></draw:frame></draw:page>\n";
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.presentation">
<office:master-styles><style:master-page style:name="Default"/></office:master-styles>
<office:body><office:presentation>
)" + pages + "</office:presentation></office:body></office:document>\n";
}

// Three pages of 441 by 441 centimetres (12,500 points), a line of text on each: a
// few hundred bytes that LibreOffice lays out as pages of 17,000 pixels a side at
// 100 dots per inch.
constexpr const char* kGiantPages = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:automatic-styles><style:page-layout style:name="giant"><style:page-layout-properties fo:page-width="441cm" fo:page-height="441cm"/></style:page-layout>
<style:style style:name="next" style:family="paragraph"><style:paragraph-properties fo:break-before="page"/></style:style></office:automatic-styles>
<office:master-styles><style:master-page style:name="Standard" style:page-layout-name="giant"/></office:master-styles>
<office:body><office:text><text:p>one</text:p><text:p text:style-name="next">two</text:p><text:p text:style-name="next">three</text:p></office:text></office:body></office:document>
)";

// The most this process has held (its peak resident size).
std::uint64_t PeakResidentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stoull(line.substr(6)) * 1024;
    return 0;
}

class OfficeConvertTest : public ConvertHarness {
protected:
    static void SetUpTestSuite()
    {
        s_fixtures = new TestFolder;
        std::string text;
        for (int i = 1; i <= 150; ++i)
            text += "Line " + std::to_string(i) + " of the letter.\n";
        TestFolder::Write(*s_fixtures / "letter.txt", text);
        TestFolder::Write(*s_fixtures / "book.fods", kSheets);
        TestFolder::Write(*s_fixtures / "talk.fodp", Slides());
        TestFolder::Write(*s_fixtures / "giant.fodt", kGiantPages);
        TestFolder::Write(*s_fixtures / "noise.fodt", NoiseDocument(NoiseKind::Text));
        TestFolder::Write(*s_fixtures / "noise.fodp", NoiseDocument(NoiseKind::Presentation));
        // One start per document, all at once.
        std::vector<std::thread> runs;
        const std::pair<const char*, const char*> jobs[] = {
            {"letter.txt", "docx"}, {"book.fods", "xlsx"},   {"talk.fodp", "pptx"},
            {"giant.fodt", "docx"}, {"noise.fodt", "docx"}, {"noise.fodp", "pptx"}};
        for (const auto& job : jobs)
            runs.emplace_back([job] {
                const auto [from, target] = job;
                docrender::OfficeOptions options;
                options.target = target;
                const fs::path in = *s_fixtures / from;
                docrender::ConvertDocuments({{in.string(), fs::path(in).replace_extension(target).string()}}, options);
            });
        for (auto& r : runs)
            r.join();
    }
    static void TearDownTestSuite()
    {
        delete s_fixtures;
        s_fixtures = nullptr;
    }
    static fs::path Fixture(const char* name) { return *s_fixtures / name; }

    // What a whole conversion of a fixture writes, with nothing bounding it: the bytes of
    // LibreOffice's PDF of it, and the pages' count and bytes.
    struct Written {
        std::uint64_t pdfBytes = 0;
        std::size_t pageCount = 0;
        std::uint64_t pageBytes = 0;
    };
    // Measured once per fixture for the whole program (the tests that bound a conversion
    // by it share it): the PDF alone is made while the whole conversion runs, two
    // LibreOffice starts at once rather than one after the other.
    std::optional<Written> Measured(const char* name)
    {
        static std::map<std::string, Written> measured;
        if (const auto known = measured.find(name); known != measured.end())
            return known->second;
        const fs::path pdf = In(std::string(name) + ".pdf");
        std::atomic<bool> pdfMade{false};
        std::thread pdfRun(
            [&] { pdfMade = docrender::ConvertDocuments({{Fixture(name).string(), pdf.string()}}).AllConverted(); });
        const Outcome whole = Convert(Fixture(name));
        pdfRun.join();
        EXPECT_EQ(whole.result, IDOK) << name;
        EXPECT_FALSE(whole.pages.empty()) << name;
        EXPECT_TRUE(pdfMade) << name;
        if (whole.result != IDOK || whole.pages.empty() || !pdfMade)
            return std::nullopt;
        Written written{fs::file_size(pdf), whole.pages.size(), 0};
        for (const std::wstring& page : whole.pages)
            written.pageBytes += fs::file_size(Utf8(page));
        measured.emplace(name, written);
        return written;
    }

    void SetUp() override
    {
        ConvertHarness::SetUp();
        printstandin::AddPrinter(L"Office Printer");
        printstandin::SetDefaultPrinter(L"Office Printer");
    }

    static TestFolder* s_fixtures;
};

TestFolder* OfficeConvertTest::s_fixtures = nullptr;

// Pages "<tick>-<n>.jpg" with `digits` digits, counting from 1, one tick for all, each a
// readable picture.
void ExpectPages(const std::vector<std::wstring>& pages, const fs::path& folder, int digits)
{
    ExpectPageNames(pages, folder, digits, "jpg", pages.size());
    for (const std::wstring& page : pages)
        EXPECT_FALSE(QImage(QString::fromStdString(Utf8(page))).isNull()) << Utf8(page);
}

TEST_F(OfficeConvertTest, DocxBecomesPrintedPages)
{
    ASSERT_TRUE(fs::exists(Fixture("letter.docx")));
    const Outcome out = Convert(Fixture("letter.docx"));
    EXPECT_EQ(out.result, IDOK);
    EXPECT_TRUE(out.boxes.empty());
    EXPECT_GE(out.pages.size(), 2u);
    ExpectPages(out.pages, Work(), 3);
    EXPECT_EQ(printstandin::GetDefaultPrinter(), L"Office Printer");
}

TEST_F(OfficeConvertTest, XlsxGivesOnlyItsFirstSheet)
{
    ASSERT_TRUE(fs::exists(Fixture("book.xlsx")));
    const Outcome out = Convert(Fixture("book.xlsx"));
    EXPECT_EQ(out.result, IDOK);
    ASSERT_EQ(out.pages.size(), 1u);
    ExpectPages(out.pages, Work(), 3);
}

TEST_F(OfficeConvertTest, PptxSlidesBecomePages)
{
    ASSERT_TRUE(fs::exists(Fixture("talk.pptx")));
    const Outcome out = Convert(Fixture("talk.pptx"));
    EXPECT_EQ(out.result, IDOK);
    ASSERT_EQ(out.pages.size(), 3u);
    ExpectPages(out.pages, Work(), 4);
    // The slide images were moved, not left beside the pages.
    for (const auto& e : fs::directory_iterator(Work()))
        EXPECT_EQ(e.path().filename().string().rfind("Slide", 0), std::string::npos) << e.path();
}

// A document of giant pages: LibreOffice's PDF is drawn by the bounded renderer at the
// pixel cap, as any PDF is, never in this process; every page arrives, scaled down.
TEST_F(OfficeConvertTest, GiantPagesAreDrawnAtThePixelCapOutsideTheBoard)
{
    ASSERT_TRUE(fs::exists(Fixture("giant.docx")));
    const std::uint64_t peakBefore = PeakResidentBytes();
    const Outcome out = Convert(Fixture("giant.docx"));
    EXPECT_EQ(out.result, IDOK);
    EXPECT_TRUE(out.boxes.empty()) << Utf8(out.boxes.front().text);
    ASSERT_EQ(out.pages.size(), 3u);
    for (const std::wstring& page : out.pages) {
        const QSize size = QImageReader(QString::fromStdString(Utf8(page))).size();
        EXPECT_LE(qint64(size.width()) * size.height(), kPdfToImageMaxPagePixels) << Utf8(page);
        EXPECT_GT(size.width(), 4000) << Utf8(page);
    }
    EXPECT_FALSE(LibraryMapped("poppler")) << "the document's PDF was drawn in this process";
    EXPECT_LT(PeakResidentBytes(), peakBefore + (std::uint64_t{1} << 30));
}

// LibreOffice's PDF of a document counts against what one conversion may write, with
// the pages drawn from it: a document whose PDF fits the allowance, and whose pages alone
// would fit, but not the pages with the PDF, is refused with that allowance named and
// keeps no PDF or page. Printed documents and presentations go their own ways to the
// renderer; both are held to it.
TEST_F(OfficeConvertTest, LibreOfficesPdfCountsAgainstWhatAConversionMayWrite)
{
    const auto files = [&] {
        std::set<fs::path> found;
        for (const fs::path& folder : {Work(), Folder() / "common", Folder() / "tmp"})
            for (const auto& e : fs::recursive_directory_iterator(folder))
                if (e.path().extension() == ".jpg" || e.path().extension() == ".pdf")
                    found.insert(e.path());
        return found;
    };
    for (const char* name : {"noise.docx", "noise.pptx"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(fs::exists(Fixture(name)));
        const std::optional<Written> whole = Measured(name);
        ASSERT_TRUE(whole);
        // LibreOffice's own bound lets the PDF through: only what it leaves the pages refuses.
        const std::uint64_t allowance = whole->pdfBytes + whole->pageBytes / 2;

        const std::set<fs::path> before = files();
        setenv("VARSK_PDF_OUTPUT_BYTES", std::to_string(allowance).c_str(), 1);
        const Outcome cut = Convert(Fixture(name));
        unsetenv("VARSK_PDF_OUTPUT_BYTES");
        ASSERT_EQ(cut.boxes.size(), 1u);
        EXPECT_EQ(cut.boxes[0].text, platform::FormatW(LangText(1841).c_str(), L"1"));
        EXPECT_TRUE(cut.pages.empty());
        EXPECT_EQ(files(), before);
    }
}

// Office documents converted at once by boards in programs of their own, through the
// real LibreOffice: LibreOffice's PDFs and the pages of all of them take from the one
// allowance of their disk. With an allowance that one whole conversion fits and the
// pages of two do not, those that reach it are refused with the allowance named and keep
// nothing; none ends with pages missing; the pages kept are all the allowance still
// counts.
TEST_F(OfficeConvertTest, OfficeConversionsAtOnceTakeFromOneAllowance)
{
    ASSERT_TRUE(fs::exists(Fixture("noise.pptx")));
    const std::optional<Written> whole = Measured("noise.pptx");
    ASSERT_TRUE(whole);
    // One conversion holds its PDF and its pages at most, and gives the PDF back when
    // its pages are drawn: the pages of a second do not fit beside the first's, at once
    // or after it.
    const std::uint64_t allowance = whole->pdfBytes + whole->pageBytes + whole->pageBytes / 2;

    // The seam is the allowance of every share, the programs' too (each one measures as
    // it opens). This share opens the allowance and keeps it open while the programs run.
    setenv("VARSK_PDF_OUTPUT_BYTES", std::to_string(allowance).c_str(), 1);
    const docrender::ConversionShare open(Work().string());
    ASSERT_TRUE(open.Open());
    ASSERT_EQ(open.Bound(), allowance);
    constexpr int kPrograms = 3;
    std::vector<std::unique_ptr<BoardProgram>> programs;
    for (int i = 0; i < kPrograms; ++i) {
        fs::create_directories(Work() / std::to_string(i));
        programs.push_back(
            std::make_unique<BoardProgram>(Fixture("noise.pptx"), Work() / std::to_string(i), Folder() / "start"));
    }
    for (const auto& program : programs)
        ASSERT_TRUE(program->Ready());
    TestFolder::Write(Folder() / "start", "");
    int refused = 0;
    std::uint64_t kept = 0;
    for (int i = 0; i < kPrograms; ++i) {
        SCOPED_TRACE(i);
        const BoardProgram::Outcome out = programs[static_cast<std::size_t>(i)]->Wait(std::chrono::minutes(10));
        ASSERT_TRUE(out.ended);
        for (const auto& e : fs::recursive_directory_iterator(Work() / std::to_string(i))) {
            EXPECT_NE(e.path().extension(), ".pdf") << e.path();
            if (e.path().extension() == ".jpg")
                kept += e.file_size();
        }
        if (out.result == IDOK) {
            EXPECT_TRUE(out.boxes.empty()) << Utf8(out.boxes.front());
            EXPECT_EQ(out.pages.size(), whole->pageCount) << "pages missing";
            continue;
        }
        ++refused;
        EXPECT_TRUE(out.pages.empty());
        ASSERT_EQ(out.boxes.size(), 1u);
        const std::wstring megabytes = std::to_wstring(std::max<std::uint64_t>(1, allowance >> 20));
        EXPECT_EQ(out.boxes[0], platform::FormatW(LangText(1841).c_str(), megabytes.c_str()));
    }
    EXPECT_GE(refused, kPrograms - 1) << "Office conversions at once wrote more than one allowance holds";
    EXPECT_LE(kept, allowance);
    EXPECT_EQ(open.Left(), allowance - kept) << "the allowance lost or kept other bytes";
    unsetenv("VARSK_PDF_OUTPUT_BYTES");
}

// The command line of a process, its arguments split by spaces; empty when it is gone.
std::string CommandLine(pid_t pid)
{
    std::string line = TestFolder::Read("/proc/" + std::to_string(pid) + "/cmdline");
    std::replace(line.begin(), line.end(), '\0', ' ');
    return line;
}

// The fields of /proc/PID/stat after the command's name: state, parent, group, ...
std::vector<std::string> StatFields(pid_t pid)
{
    const std::string stat = TestFolder::Read("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    std::vector<std::string> fields;
    if (close == std::string::npos)
        return fields;
    std::istringstream in(stat.substr(close + 1));
    for (std::string field; in >> field;)
        fields.push_back(field);
    return fields;
}

std::vector<pid_t> AllProcesses()
{
    std::vector<pid_t> pids;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (!name.empty() && std::all_of(name.begin(), name.end(), ::isdigit))
            pids.push_back(std::atoi(name.c_str()));
    }
    return pids;
}

// The processor time a process has taken, in clock ticks.
long long ProcessorTicks(pid_t pid)
{
    const std::vector<std::string> fields = StatFields(pid);
    return fields.size() > 12 ? std::atoll(fields[11].c_str()) + std::atoll(fields[12].c_str()) : 0;
}

// Whether a process has a file under `folder` open.
bool HoldsFileIn(pid_t pid, const fs::path& folder)
{
    std::error_code ec;
    for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code linkError;
        const fs::path target = fs::read_symlink(it->path(), linkError);
        if (!linkError && target.string().rfind(folder.string() + "/", 0) == 0)
            return true;
    }
    return false;
}

// A presentation of 1,500 slides of text, saved as .ppt: LibreOffice takes many seconds
// over it past its start.
std::string LongSlides()
{
    std::string pages;
    for (int i = 1; i <= 1500; ++i) {
        pages += R"(<draw:page draw:master-page-name="Default"><draw:frame svg:x="2cm" svg:y="2cm" svg:width="20cm" )"
                 R"(svg:height="12cm"><draw:text-box>)";
        for (int line = 1; line <= 12; ++line)
            pages += "<text:p>Slide " + std::to_string(i) + ", line " + std::to_string(line) + " of the lesson</text:p>";
        pages += "</draw:text-box></draw:frame></draw:page>\n";
    }
    std::string slides = Slides();
    const auto at = slides.find("<draw:page");
    return slides.substr(0, at) + pages + "</office:presentation></office:body></office:document>\n";
}

// Gone, or a zombie that no one reaps.
bool Gone(pid_t pid)
{
    const std::vector<std::string> fields = StatFields(pid);
    return fields.empty() || fields[0] == "Z";
}

// The socket LibreOffice listens on for a run whose profile is `profile`: named after
// the MD5 of the profile URL's UTF-16 text.
fs::path OfficeSocket(const fs::path& profile)
{
    const QString url = QUrl::fromLocalFile(QString::fromStdString(profile.string())).toString(QUrl::FullyEncoded);
    const QByteArray utf16(reinterpret_cast<const char*>(url.utf16()), url.size() * 2);
    std::string name = "/tmp/OSL_PIPE_" + std::to_string(::getuid()) + "_SingleOfficeIPC_";
    for (const char byte : QCryptographicHash::hash(utf16, QCryptographicHash::Md5))
        name += QString::number(static_cast<unsigned char>(byte), 16).toStdString();
    return name;
}

// Whether the office `office` listens on its socket, in the /tmp its box gives it (seen
// through the office's own root).
bool Listening(pid_t office, const fs::path& profile)
{
    return fs::exists(fs::path("/proc/" + std::to_string(office) + "/root") / OfficeSocket(profile).relative_path());
}

// A board ended while LibreOffice converts for it (past its start, reading a long
// lesson), by SIGTERM and by SIGKILL, leaves no converter of that run alive past a few
// seconds (the office's own process, which the starter's parent-death signal does not
// reach and which went on to the end of its work, with the rest of its group); what the
// run left (its folder with the lesson's copy and the office's temporary files, the
// office's socket) is gone after the next start of a conversion.
TEST_F(OfficeConvertTest, ABoardEndedWhileItConvertsLeavesNoConverterAndTheNextStartClearsWhatItLeft)
{
    TestFolder::Write(In("long.ppt"), LongSlides());
    const fs::path temp = Folder() / "tmp";
    std::vector<fs::path> left;
    for (const int sig : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGKILL");
        const fs::path work = Work() / std::to_string(sig);
        fs::create_directories(work);
        std::error_code ec;
        fs::remove(Folder() / "start", ec);
        BoardProgram board(In("long.ppt"), work, Folder() / "start");
        ASSERT_TRUE(board.Ready());
        TestFolder::Write(Folder() / "start", "");
        // Ended once the office itself has started (it listens on its socket) and reads
        // the lesson (or has worked for seconds).
        fs::path run;
        pid_t office = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (std::chrono::steady_clock::now() < deadline) {
            for (const pid_t pid : AllProcesses()) {
                const std::string line = CommandLine(pid);
                const auto at = line.find("UserInstallation=file://" + temp.string() + "/docrender-");
                if (line.find("soffice.bin") == std::string::npos || at == std::string::npos)
                    continue;
                const auto start = line.find(temp.string(), at);
                const fs::path profile = line.substr(start, line.find(' ', start) - start);
                if (std::find(left.begin(), left.end(), profile.parent_path()) != left.end())
                    continue;  // the office of the run before, when it still lives
                office = pid;
                run = profile.parent_path();
            }
            if (office > 0 && Listening(office, run / "profile") &&
                (HoldsFileIn(office, run / "in") || ProcessorTicks(office) >= 4 * ::sysconf(_SC_CLK_TCK)))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_GT(office, 0) << "LibreOffice never started";
        ASSERT_TRUE(Listening(office, run / "profile")) << "LibreOffice never listened";
        const std::vector<std::string> officeStat = StatFields(office);
        ASSERT_GE(officeStat.size(), 3u);
        const std::string group = officeStat[2];
        std::vector<pid_t> members;
        for (const pid_t pid : AllProcesses())
            if (const auto fields = StatFields(pid); fields.size() >= 3 && fields[2] == group)
                members.push_back(pid);
        ASSERT_EQ(::kill(board.Pid(), sig), 0);
        const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (const pid_t pid : members)
            while (!Gone(pid) && std::chrono::steady_clock::now() < bound)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        for (const pid_t pid : members)
            EXPECT_TRUE(Gone(pid)) << "a converter of the ended board's run lives on: " << CommandLine(pid);
        EXPECT_TRUE(fs::exists(run / "in")) << "the ended run's folder was gone already";
        left.push_back(run);
    }

    // The next start of a conversion clears what the ended runs left.
    fs::create_directories(Work() / "next");
    BoardProgram next(Fixture("talk.pptx"), Work() / "next", Folder() / "start");
    ASSERT_TRUE(next.Ready());
    const BoardProgram::Outcome out = next.Wait(std::chrono::minutes(4));
    ASSERT_TRUE(out.ended);
    EXPECT_EQ(out.result, IDOK);
    EXPECT_EQ(out.pages.size(), 3u);
    for (const fs::path& run : left) {
        SCOPED_TRACE(run);
        EXPECT_FALSE(fs::exists(run)) << "the ended run's folder stays";
        EXPECT_FALSE(fs::exists(OfficeSocket(run / "profile"))) << "the ended office's socket stays";
    }
    for (const auto& entry : fs::directory_iterator(temp)) {
        const std::string name = entry.path().filename().string();
        EXPECT_NE(name.rfind("docrender-", 0), 0u) << "a run's folder stays: " << entry.path();
    }
}

TEST_F(OfficeConvertTest, CorruptDocxFailsWithTextAndNoPages)
{
    TestFolder::Write(In("broken.docx"), "PK\x03\x04 this is not a document");
    const Outcome out = Convert(In("broken.docx"));
    EXPECT_EQ(out.result, IDCANCEL);
    ASSERT_EQ(out.boxes.size(), 1u);
    EXPECT_EQ(out.boxes[0].text, L"The document could not be converted.");
    EXPECT_TRUE(out.pages.empty());
    EXPECT_TRUE(WorkFiles(".jpg").empty());
    EXPECT_EQ(printstandin::GetDefaultPrinter(), L"Office Printer");
}

}  // namespace
