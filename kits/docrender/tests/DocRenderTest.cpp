#include <gtest/gtest.h>

#include <signal.h>

#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "kits/docrender/DocRender.h"
#include "testing/FakeOffice.h"
#include "testing/NoiseDocument.h"
#include "testing/PdfFixture.h"
#include "testing/TestFolder.h"

namespace fs = std::filesystem;
using namespace docrender;

namespace {

std::string PagesHtml(int pages)
{
    std::string html = "<html><body>";
    for (int p = 1; p <= pages; ++p)
        html += std::string(p > 1 ? "<p style=\"page-break-before: always\">" : "<p>") + "Page " +
                std::to_string(p) + "</p>";
    return html + "</body></html>";
}

// Gone, or a zombie waiting for a parent that does not reap.
bool ProcessGone(pid_t pid)
{
    if (kill(pid, 0) != 0)
        return true;
    const std::string stat = TestFolder::Read("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

}  // namespace

TEST(OfficeRun, OneStartConvertsTheBatchKeepsSameNamesApartAndFailsUnreadableInputs)
{
    TestFolder t;
    fs::create_directories(t / "a");
    fs::create_directories(t / "b");
    fs::create_directories(t / "temp");
    setenv("VARSK_TEMP", (t / "temp").c_str(), 1);
    TestFolder::Write(t / "a" / "doc.html", PagesHtml(3));
    TestFolder::Write(t / "b" / "doc.html", PagesHtml(1));
    TestFolder::Write(t / "bad.hwp", std::string("not a document \x01\x02\x03", 19));

    const auto result = ConvertDocuments({{(t / "a" / "doc.html").string(), (t / "a.pdf").string()},
                                          {(t / "b" / "doc.html").string(), (t / "b.pdf").string()},
                                          {(t / "bad.hwp").string(), (t / "bad.pdf").string()},
                                          {(t / "missing.doc").string(), (t / "missing.pdf").string()}});
    unsetenv("VARSK_TEMP");
    EXPECT_TRUE(result.started);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.converted, (std::vector<bool>{true, true, false, false}));
    EXPECT_FALSE(result.AllConverted());
    EXPECT_EQ(PdfPageCount((t / "a.pdf").string()), 3);
    EXPECT_EQ(PdfPageCount((t / "b.pdf").string()), 1);
    EXPECT_FALSE(fs::exists(t / "bad.pdf"));
    EXPECT_FALSE(fs::exists(t / "missing.pdf"));
    // Only the process's profile template stays (a copy of this run's set-up profile).
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(t / "temp"))
        left.push_back(e.path().filename().string());
    ASSERT_EQ(left.size(), 1u) << "the run's profile and staging folder are removed";
    EXPECT_EQ(left[0].rfind("docrender-profile-", 0), 0u) << left[0];
    EXPECT_TRUE(fs::is_directory(t / "temp" / left[0] / "user"));
}

TEST(OfficeRun, AHungOfficeIsKilledWithItsWholeGroupAtTheTimeOut)
{
    TestFolder t;
    TestFolder::Write(t / "doc.odt", "x");
    setenv("FAKE_OFFICE_MODE", "hang", 1);
    setenv("FAKE_OFFICE_PIDFILE", (t / "child.pid").c_str(), 1);
    OfficeOptions options;
    options.program = WriteFakeOffice(t.Path());
    options.timeout = std::chrono::milliseconds(800);
    QElapsedTimer clock;
    clock.start();
    const auto result = ConvertDocuments({{(t / "doc.odt").string(), (t / "doc.pdf").string()}}, options);
    unsetenv("FAKE_OFFICE_MODE");
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_TRUE(result.started);
    EXPECT_TRUE(result.timedOut);
    EXPECT_FALSE(result.AllConverted());
    const pid_t child = std::atoi(TestFolder::Read(t / "child.pid").c_str());
    ASSERT_GT(child, 0);
    // A killed process may take a moment to die on a loaded machine.
    for (int i = 0; i < 100 && !ProcessGone(child); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(ProcessGone(child)) << "a process the office started outlived the time-out";

    options.program = (t / "no-such-office").string();
    const auto missing = ConvertDocuments({{(t / "doc.odt").string(), (t / "doc.pdf").string()}}, options);
    EXPECT_FALSE(missing.started);
    EXPECT_FALSE(missing.AllConverted());
}

// What LibreOffice writes counts against its caller's allowance: a run whose output
// passes it is stopped and keeps nothing, while the same document converts under a
// larger one.
TEST(OfficeRun, ARunWritingPastItsAllowanceIsStoppedAndKeepsNothing)
{
    TestFolder t;
    TestFolder::Write(t / "noise.fodt", NoiseDocument(NoiseKind::Text));
    OfficeOptions options;
    options.outputBytes = std::uint64_t{64} << 20;
    const auto whole = ConvertDocuments({{(t / "noise.fodt").string(), (t / "whole.pdf").string()}}, options);
    ASSERT_TRUE(whole.AllConverted());
    EXPECT_FALSE(whole.overLimit);
    const std::uintmax_t size = fs::file_size(t / "whole.pdf");
    ASSERT_GT(size, 256u << 10);

    options.outputBytes = size / 2;
    const auto cut = ConvertDocuments({{(t / "noise.fodt").string(), (t / "cut.pdf").string()}}, options);
    EXPECT_TRUE(cut.started);
    EXPECT_TRUE(cut.overLimit);
    EXPECT_FALSE(cut.AllConverted());
    EXPECT_FALSE(fs::exists(t / "cut.pdf"));
}

// The bound holds for an office program that writes on whatever it is told: a file it
// makes at once far past its allowance is refused by the system (the file limit a margin
// past the allowance), and output that grows past the allowance, or past what the
// caller's check lets it hold (an allowance shared with other work), gets the run killed
// within tens of milliseconds. The disk never holds more than the allowance and its
// margin, and the run keeps nothing.
TEST(OfficeRun, AnOfficeWritingPastItsAllowanceIsKilledWithinItsMargin)
{
    constexpr std::uint64_t kAllowance = std::uint64_t{8} << 20;
    constexpr std::uint64_t kMargin = std::uint64_t{64} << 20;
    const struct {
        const char* name;
        std::uint64_t outputBytes;
        bool checked;  // the caller's check lets it hold less than kAllowance
    } cases[] = {
        {"its own bound", kAllowance, false},
        {"the caller's check", 5 * kAllowance, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder t;
        TestFolder::Write(t / "doc.odt", "x");
        fs::create_directories(t / "temp");
        setenv("VARSK_TEMP", (t / "temp").c_str(), 1);
        setenv("FAKE_OFFICE_MODE", "flood", 1);
        setenv("FAKE_OFFICE_PIDFILE", (t / "office.pid").c_str(), 1);
        setenv("FAKE_OFFICE_RECORD", (t / "sizes").c_str(), 1);
        OfficeOptions options;
        options.program = WriteFakeOffice(t.Path());
        options.timeout = std::chrono::seconds(60);
        options.outputBytes = c.outputBytes;
        if (c.checked)
            options.outputFits = [](std::uint64_t bytes) { return bytes < kAllowance; };
        const auto result = ConvertDocuments({{(t / "doc.odt").string(), (t / "doc.pdf").string()}}, options);
        for (const char* v : {"VARSK_TEMP", "FAKE_OFFICE_MODE", "FAKE_OFFICE_PIDFILE", "FAKE_OFFICE_RECORD"})
            unsetenv(v);
        EXPECT_TRUE(result.started);
        EXPECT_TRUE(result.overLimit);
        EXPECT_FALSE(result.AllConverted());
        std::istringstream sizes(TestFolder::Read(t / "sizes"));
        std::vector<std::uint64_t> got;
        for (std::uint64_t size = 0; sizes >> size;)
            got.push_back(size);
        ASSERT_GE(got.size(), 2u) << "the office was killed before it grew its file";
        for (const std::uint64_t size : got)
            EXPECT_LE(size, c.outputBytes + kMargin) << "a file of the run passed the allowance and its margin";
        // Killed while its output grew a megabyte at a time, long before the file limit.
        EXPECT_LT(*std::max_element(got.begin(), got.end()), kAllowance + kMargin / 4)
            << "the run went on past its allowance";
        const pid_t office = std::atoi(TestFolder::Read(t / "office.pid").c_str());
        ASSERT_GT(office, 0);
        for (int i = 0; i < 100 && !ProcessGone(office); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(ProcessGone(office));
        EXPECT_FALSE(fs::exists(t / "doc.pdf"));
        for (const auto& entry : fs::directory_iterator(t / "temp"))
            EXPECT_EQ(entry.path().filename().string().rfind("docrender-profile-", 0), 0u) << entry.path();
    }
}

TEST(PdfRender, PagesRenderOnWorkerThreadsAndAreReportedInPageOrder)
{
    TestFolder t;
    const std::string pdf = (t / "twelve.pdf").string();
    ASSERT_TRUE(WritePdfFixture(pdf, 12));
    EXPECT_EQ(PdfPageCount(pdf), 12);

    std::mutex mutex;
    std::set<std::thread::id> workers;
    std::vector<int> wrongPages;
    std::vector<int> reported;
    RenderOptions options;
    options.threads = 4;
    options.dpiX = options.dpiY = 30;
    const int pages = RenderPdfPages(
        pdf, options,
        [&](int page, const QImage& image) {
            std::lock_guard lock(mutex);
            workers.insert(std::this_thread::get_id());
            if (!ShowsPage(image, page, 4))
                wrongPages.push_back(page);
            return page != 5;  // one page fails
        },
        [&](int page, bool done) {
            EXPECT_EQ(done, page != 5);
            reported.push_back(page);
        });
    EXPECT_EQ(pages, 12);
    EXPECT_TRUE(wrongPages.empty());
    std::vector<int> order(12);
    for (int i = 0; i < 12; ++i)
        order[i] = i;
    EXPECT_EQ(reported, order);
    EXPECT_FALSE(workers.count(std::this_thread::get_id())) << "work runs on worker threads";

    reported.clear();
    options.first = 2;
    options.last = 4;
    EXPECT_EQ(RenderPdfPages(pdf, options, [&](int page, const QImage& image) { return ShowsPage(image, page, 4); },
                             [&](int page, bool done) {
                                 EXPECT_TRUE(done);
                                 reported.push_back(page);
                             }),
              3);
    EXPECT_EQ(reported, (std::vector<int>{2, 3, 4}));

    TestFolder::Write(t / "broken.pdf", "%PDF-1.4\nnot really\n");
    std::atomic<int> calls{0};
    EXPECT_EQ(RenderPdfPages((t / "broken.pdf").string(), {}, [&](int, const QImage&) { return ++calls > 0; }), -1);
    EXPECT_EQ(calls, 0);
    EXPECT_LT(PdfPageCount((t / "broken.pdf").string()), 1);
    EXPECT_LT(PdfPageCount((t / "missing.pdf").string()), 1);
}
