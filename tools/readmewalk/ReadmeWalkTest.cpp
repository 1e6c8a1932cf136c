// The README's runs walked as a new user walks them, under a private X server with
// real pointer and key events: `./scripts/run` opens the login dialog, whose web login
// shows its page (as root too); the tutor logs in; a stroke and Esc leave the board
// where it was; a wheel turn down moves the scroll bar's thumb down; a PDF opened from
// the menu lands as a page on the FTP test server; the Web tab opens its view, which
// shows the page of a typed address, and its capture puts that page (not a blank one)
// on the board; a second `./scripts/run` starts no server and lets the program say that
// it already runs.
// `./scripts/run exam` shows the answer sheet beside the test's paper.
//
// The runs build (nothing to do in a built tree), start their servers and write under
// build/run of the checkout, as they do for a person: a person's own run of the same
// checkout must not be running meanwhile. The places clicked are those of the main
// window's layout on a 1600 x 900 screen.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "testing/ChildProcess.h"
#include "testing/TestFolder.h"
#include "testing/XTestInput.h"
#include "testing/XvfbServer.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

constexpr int kScreenWidth = 1600;
constexpr int kScreenHeight = 900;
// The first start of a run may configure and check the build, and start MariaDB.
constexpr seconds kStartTimeout{600};
constexpr seconds kStepTimeout{90};

// Places on the main window (1600 x 900, frameless over the screen).
constexpr int kBoardLeft = 30, kBoardTop = 95, kBoardRight = 1350, kBoardBottom = 810;
constexpr int kVerticalBarLeft = 1364, kVerticalBarRight = 1386, kVerticalBarTop = 95, kVerticalBarBottom = 810;
constexpr int kWebTabX = 409, kWebTabY = 50;
// The inside of the web toolbar's address field.
constexpr int kAddressLeft = 580, kAddressTop = 42, kAddressWidth = 300, kAddressHeight = 12;
constexpr int kWebCaptureX = 973, kWebCaptureY = 48;  // the web toolbar's capture button
constexpr int kOpenMenuX = 561, kOpenMenuY = 48;     // the document toolbar's open drop-down
constexpr int kOpenLocalX = 610, kOpenLocalY = 71;   // its first entry, "Open local file..."
constexpr int kToolbarLeft = 450, kToolbarTop = 35, kToolbarRight = 1100, kToolbarBottom = 62;
// The exam run: the answer sheet at the left, the paper on the board beside it.
// The Writing tab, its panel's menu button and the menu's "New essay..." entry, and the
// part of the writing board where the manuscript paper's cells stand.
constexpr int kWritingTabX = 320, kWritingTabY = 50;
constexpr int kWritingMenuX = 1563, kWritingMenuY = 81;
constexpr int kNewEssayX = 1403, kNewEssayY = 102;
constexpr int kEssayLeft = 60, kEssayTop = 120, kEssayRight = 800, kEssayBottom = 720;
constexpr int kSheetLeft = 5, kSheetTop = 100, kSheetRight = 195, kSheetBottom = 480;
constexpr int kPaperLeft = 230, kPaperTop = 95, kPaperRight = 1350, kPaperBottom = 400;

std::string SourceDir()
{
    const char* source = std::getenv("SUITE_SOURCE_DIR");
    return source ? source : "";
}

// How many pixels are dark (text, strokes) in a shot.
std::size_t DarkPixels(const XTestInput::Shot& shot)
{
    std::size_t n = 0;
    for (std::uint32_t p : shot.pixels) {
        const int gray = (((p >> 16) & 0xFF) * 11 + ((p >> 8) & 0xFF) * 16 + (p & 0xFF) * 5) / 32;
        n += gray < 96;
    }
    return n;
}

// The vertical scroll bar's thumb as a person reads it: the middle of the darkest run
// of the bar's column, in screen rows; -1 without a bar.
int ThumbRow(XTestInput& person)
{
    const XTestInput::Shot bar = person.Grab(kVerticalBarLeft, kVerticalBarTop, kVerticalBarRight - kVerticalBarLeft,
                                             kVerticalBarBottom - kVerticalBarTop);
    if (bar.Empty())
        return -1;
    // The column through the bar's middle: the one whose pixels vary most.
    int bestColumn = -1, bestSpread = 0;
    for (int x = 0; x < bar.width; ++x) {
        int low = 255, high = 0;
        for (int y = 0; y < bar.height; ++y) {
            const int g = bar.At(x, y) & 0xFF;
            low = std::min(low, g);
            high = std::max(high, g);
        }
        if (high - low > bestSpread) {
            bestSpread = high - low;
            bestColumn = x;
        }
    }
    if (bestColumn < 0 || bestSpread < 8)
        return -1;
    int darkest = 255;
    for (int y = 20; y < bar.height - 20; ++y)
        darkest = std::min<int>(darkest, bar.At(bestColumn, y) & 0xFF);
    long sum = 0, count = 0;
    for (int y = 20; y < bar.height - 20; ++y)
        if (static_cast<int>(bar.At(bestColumn, y) & 0xFF) <= darkest + 6) {
            sum += y;
            ++count;
        }
    return count ? kVerticalBarTop + static_cast<int>(sum / count) : -1;
}

// The files under a folder, by path.
std::set<std::string> FilesUnder(const fs::path& folder)
{
    std::set<std::string> files;
    std::error_code ec;
    if (!fs::exists(folder, ec))
        return files;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file(ec))
            files.insert(it->path().string());
    return files;
}

// A one-page PDF with a line of large text.
void WritePdf(const fs::path& path)
{
    const std::string text = "BT /F1 40 Tf 72 700 Td (Walked page) Tj ET";
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    std::string out = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t o : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    TestFolder::Write(path, out);
}

// One `./scripts/run ARGS` in the checkout, its output in a file; ended (with the
// servers it started) when the object goes.
class ScriptRun {
public:
    ScriptRun(const std::vector<std::string>& args, const fs::path& output) : m_output(output)
    {
        std::string line = "cd '" + SourceDir() + "' && exec ./scripts/run";
        for (const std::string& a : args)
            line += " '" + a + "'";
        line += " >'" + output.string() + "' 2>&1 </dev/null";
        m_process = std::make_unique<ChildProcess>(std::vector<std::string>{"/bin/sh", "-c", line});
    }
    std::string Output() const { return TestFolder::Read(m_output); }
    bool Ended() { return m_process->Ended(); }

private:
    fs::path m_output;
    std::unique_ptr<ChildProcess> m_process;
};

class ReadmeWalk : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (SourceDir().empty())
            GTEST_SKIP() << "SUITE_SOURCE_DIR is not set";
        ASSERT_TRUE(xvfb.Running());
        xvfb.UseInThisProcess();
        // The runs open real windows on that server, not the tests' offscreen platform.
        ::unsetenv("QT_QPA_PLATFORM");
        for (const char* name : {"documents", "common", "local", "runtime"})
            fs::create_directories(folders / name);
        ::chmod((folders / "runtime").c_str(), 0700);
        ::setenv("VARSK_DOCUMENTS", (folders / "documents").c_str(), 1);
        ::setenv("VARSK_COMMON_APPDATA", (folders / "common").c_str(), 1);
        ::setenv("VARSK_LOCAL_APPDATA", (folders / "local").c_str(), 1);
        ::setenv("VARSK_RUNTIME_DIR", (folders / "runtime").c_str(), 1);
        ASSERT_TRUE(person.Connected());
    }

    // Waits for a window whose title holds `title` (and that `accept` takes) while the
    // run goes on; none when the run ended first.
    std::optional<XTestInput::WindowPlace> WaitWhileRunning(
        ScriptRun& run, const std::string& title, std::chrono::milliseconds timeout,
        const std::function<bool(const XTestInput::WindowPlace&)>& accept = {})
    {
        std::optional<XTestInput::WindowPlace> place;
        XTestInput::WaitFor(
            [&] {
                for (const XTestInput::WindowPlace& w : person.Windows(title))
                    if (!accept || accept(w)) {
                        place = w;
                        return true;
                    }
                return run.Ended();
            },
            timeout);
        return place;
    }
    // The main window, as wide as the screen, whose title holds `title`.
    std::optional<XTestInput::WindowPlace> WaitForMainWindow(ScriptRun& run, const std::string& title,
                                                             std::chrono::milliseconds timeout)
    {
        return WaitWhileRunning(run, title, timeout,
                                [](const XTestInput::WindowPlace& w) { return w.width == kScreenWidth; });
    }

    XTestInput::Shot Board() { return person.Grab(kBoardLeft, kBoardTop, kBoardRight - kBoardLeft, kBoardBottom - kBoardTop); }

    XvfbServer xvfb{kScreenWidth, kScreenHeight};
    XTestInput person{xvfb.Display()};
    TestFolder folders;
};

TEST_F(ReadmeWalk, DefaultRunFromTheLoginToASecondStart)
{
    const fs::path files = fs::path(SourceDir()) / "build/run/ftp-root/DocFiles";
    ScriptRun run({}, folders / "run.out");

    // The login dialog, and its web login page (the web engine runs as root too).
    const auto login = WaitWhileRunning(run, "Log in", kStartTimeout);
    ASSERT_TRUE(login) << "no login dialog; the run said:\n" << run.Output();
    // A person clicks once the dialog shows its buttons: the Web login button's blue.
    const int webX = login->x + login->width / 2, webY = login->y + 241;
    ASSERT_TRUE(XTestInput::WaitFor(
        [&] {
            const std::uint32_t p = person.Grab(webX, webY, 1, 1).At(0, 0);
            return (p & 0xFF) > ((p >> 16) & 0xFF) + 60;
        },
        kStepTimeout))
        << "the login dialog did not draw its buttons";
    person.Click(webX, webY);
    const auto webLogin = person.WaitForWindow("Inkvale", kStepTimeout, [](const XTestInput::WindowPlace& w) {
        return w.width < kScreenWidth && w.height > 300;
    });
    ASSERT_TRUE(webLogin) << "the web login did not open; the run said:\n" << run.Output();
    EXPECT_TRUE(XTestInput::WaitFor(
        [&] {
            return DarkPixels(person.Grab(webLogin->x + 10, webLogin->y + 40, webLogin->width - 20, 200)) > 300;
        },
        kStepTimeout))
        << "the web login page did not show";
    person.Click(webLogin->x + webLogin->width - 16, webLogin->y + 16);  // its close button
    ASSERT_TRUE(XTestInput::WaitFor(
        [&] {
            for (const auto& w : person.Windows("Inkvale"))
                if (w.id == webLogin->id)
                    return false;
            return true;
        },
        kStepTimeout));

    // The demo tutor logs in.
    person.Click(login->x + 188, login->y + 101);
    ASSERT_TRUE(XTestInput::WaitFor([&] { return person.HasFocus(login->id); }, kStepTimeout))
        << "the login dialog did not take the keyboard back";
    person.Type("hanbit-t01");
    person.Key(XK_Tab);
    person.Type("tutor-pass");
    person.Key(XK_Return);
    ASSERT_TRUE(WaitForMainWindow(run, "Inkvale", kStepTimeout)) << "no main window; the run said:\n" << run.Output();
    ASSERT_TRUE(XTestInput::WaitFor([&] { return ThumbRow(person) > 0; }, kStepTimeout)) << "no scroll bar on the board";

    // A stroke, then Esc: the board stays. A wheel turn down after it scrolls the board
    // (the key came first, so the board still showed when it was handled) and moves the
    // thumb down; turned back, the board shows the stroke as before.
    const XTestInput::Shot blank = Board();
    person.Drag(400, 300, 650, 450);
    ASSERT_TRUE(XTestInput::WaitFor([&] { return DarkPixels(Board()) > DarkPixels(blank) + 100; }, kStepTimeout))
        << "the stroke did not show";
    const XTestInput::Shot stroke = Board();
    const int thumbBefore = ThumbRow(person);
    person.Key(XK_Escape);
    person.Wheel(700, 500, 3);
    EXPECT_TRUE(XTestInput::WaitFor([&] { return ThumbRow(person) > thumbBefore + 20; }, kStepTimeout))
        << "a wheel turn down after Esc did not move the thumb down: at row " << ThumbRow(person) << ", was at "
        << thumbBefore;
    person.Wheel(700, 500, -3);
    EXPECT_TRUE(XTestInput::WaitFor([&] { return Board().Differing(stroke) == 0; }, kStepTimeout))
        << "the board with its stroke did not come back after Esc";

    // Open local file... from the document toolbar: the PDF's page goes to the FTP test
    // server as the board shares it.
    const fs::path pdf = folders / "walked.pdf";
    WritePdf(pdf);
    const std::set<std::string> before = FilesUnder(files);
    person.Click(kOpenMenuX, kOpenMenuY);
    ASSERT_TRUE(person.WaitForWindow("Inkvale", kStepTimeout,
                                     [](const XTestInput::WindowPlace& w) { return w.width < 400 && w.height < 200; }))
        << "the open drop-down did not open";
    person.Click(kOpenLocalX, kOpenLocalY);
    const auto chooser = person.WaitForWindow("Open", kStepTimeout);
    ASSERT_TRUE(chooser) << "no file dialog";
    ASSERT_TRUE(XTestInput::WaitFor([&] { return person.HasFocus(chooser->id); }, kStepTimeout))
        << "the file dialog did not take the keyboard";
    person.Type(pdf.string());
    person.Key(XK_Return);
    std::string uploaded;
    EXPECT_TRUE(XTestInput::WaitFor(
        [&] {
            for (const std::string& f : FilesUnder(files))
                if (!before.count(f) && f.size() > 4 && f.compare(f.size() - 4, 4, ".jpg") == 0)
                    uploaded = f;
            return !uploaded.empty();
        },
        seconds(180)))
        << "no page of the opened PDF reached the FTP test server under " << files;

    // The Web tab switches the toolbar to the web view's and the program stays.
    const XTestInput::Shot documentBar =
        person.Grab(kToolbarLeft, kToolbarTop, kToolbarRight - kToolbarLeft, kToolbarBottom - kToolbarTop);
    person.Click(kWebTabX, kWebTabY);
    EXPECT_TRUE(XTestInput::WaitFor(
        [&] {
            return person.Grab(kToolbarLeft, kToolbarTop, kToolbarRight - kToolbarLeft, kToolbarBottom - kToolbarTop)
                       .Differing(documentBar) > 1000;
        },
        kStepTimeout))
        << "the Web tab did not switch the view";
    ASSERT_TRUE(WaitForMainWindow(run, "Inkvale", seconds(1))) << "the program ended; the run said:\n" << run.Output();
    // An address typed into the web toolbar opens its page in the view: the test server's
    // login page, whose heading and fields show dark on white. The person types once the
    // address field shows, and presses Enter once the address shows in it.
    const std::string out = TestFolder::Read(fs::path(SourceDir()) / "build/run/server.out");
    const auto webPort = out.find("web=");
    const auto hostLine = out.find("HOST ");
    ASSERT_TRUE(webPort != std::string::npos && hostLine != std::string::npos) << out;
    const std::string host = out.substr(hostLine + 5, out.find('\n', hostLine) - hostLine - 5);
    const std::string address = "http://" + host + ":" + std::to_string(std::atoi(out.c_str() + webPort + 4)) + "/login";
    const auto addressField = [&] { return person.Grab(kAddressLeft, kAddressTop, kAddressWidth, kAddressHeight); };
    ASSERT_TRUE(XTestInput::WaitFor([&] { return addressField().Other(0xFFFFFF) == 0; }, kStepTimeout))
        << "no empty address field on the web toolbar";
    const std::size_t blankView = DarkPixels(Board());
    person.Click(kAddressLeft + kAddressWidth / 2, kAddressTop + kAddressHeight / 2);
    person.Type(address);
    ASSERT_TRUE(XTestInput::WaitFor([&] { return DarkPixels(addressField()) > 100; }, kStepTimeout))
        << "the address did not show in its field";
    person.Key(XK_Return);
    EXPECT_TRUE(XTestInput::WaitFor([&] { return DarkPixels(Board()) > blankView + 1000; }, kStepTimeout))
        << "the web view did not show " << address;
    // The capture button puts the page onto the board as a new page, which the board
    // then shows (with its scroll bar): the page's text, not a blank page.
    person.Click(kWebCaptureX, kWebCaptureY);
    EXPECT_TRUE(XTestInput::WaitFor([&] { return ThumbRow(person) > 0 && DarkPixels(Board()) > 1000; }, kStepTimeout))
        << "the board did not show the captured page, or it is blank (" << DarkPixels(Board()) << " dark pixels)";
    ASSERT_TRUE(WaitForMainWindow(run, "Inkvale", seconds(1))) << "the program ended; the run said:\n" << run.Output();

    // The Writing tab, its panel's menu, "New essay..." and a title typed into the dialog
    // that asks for it: the writing board shows the manuscript paper, cells dark on white.
    const auto essay = [&] {
        return person.Grab(kEssayLeft, kEssayTop, kEssayRight - kEssayLeft, kEssayBottom - kEssayTop);
    };
    person.Click(kWritingTabX, kWritingTabY);
    ASSERT_TRUE(XTestInput::WaitFor([&] { return DarkPixels(essay()) == 0; }, kStepTimeout))
        << "the Writing tab did not show its empty board";
    person.Click(kWritingMenuX, kWritingMenuY);
    ASSERT_TRUE(person.WaitForWindow("", kStepTimeout,
                                     [](const XTestInput::WindowPlace& w) { return w.width < 400 && w.height < 200; }))
        << "the writing panel's menu did not open";
    person.Click(kNewEssayX, kNewEssayY);
    ASSERT_TRUE(person.WaitForWindow("", kStepTimeout,
                                     [&](const XTestInput::WindowPlace& w) {
                                         return w.width < 600 && w.height < 400 && person.HasFocus(w.id);
                                     }))
        << "no dialog took the new essay's title";
    person.Type("walk");
    person.Key(XK_Return);
    EXPECT_TRUE(XTestInput::WaitFor([&] { return DarkPixels(essay()) > 5000; }, kStepTimeout))
        << "the Writing tab shows no manuscript paper (" << DarkPixels(essay()) << " dark pixels)";
    ASSERT_TRUE(WaitForMainWindow(run, "Inkvale", seconds(1))) << "the program ended; the run said:\n" << run.Output();

    // A second run while this one runs: no server of its own, the program's notice.
    const std::string serverOut = TestFolder::Read(fs::path(SourceDir()) / "build/run/server.out");
    ScriptRun second({}, folders / "second.out");
    const auto notice = WaitWhileRunning(second, "Notice", kStartTimeout);
    ASSERT_TRUE(notice) << "no notice of the running program; the second run said:\n" << second.Output();
    EXPECT_NE(second.Output().find("already runs"), std::string::npos) << second.Output();
    person.Key(XK_Return);
    EXPECT_TRUE(XTestInput::WaitFor([&] { return person.Windows("Notice").empty(); }, kStepTimeout));
    EXPECT_EQ(TestFolder::Read(fs::path(SourceDir()) / "build/run/server.out"), serverOut)
        << "the second run touched the running servers' files";
    EXPECT_TRUE(WaitForMainWindow(run, "Inkvale", seconds(1))) << "the first program ended";
}

TEST_F(ReadmeWalk, ExamRunShowsTheAnswerSheetBesideThePaper)
{
    ScriptRun run({"exam"}, folders / "exam.out");
    ASSERT_TRUE(WaitForMainWindow(run, "Inkvale(Exam)", kStartTimeout)) << "no exam window; the run said:\n"
                                                                  << run.Output();
    EXPECT_TRUE(XTestInput::WaitFor(
        [&] { return DarkPixels(person.Grab(kSheetLeft, kSheetTop, kSheetRight - kSheetLeft, kSheetBottom - kSheetTop)) > 500; },
        kStepTimeout))
        << "no answer sheet";
    EXPECT_TRUE(XTestInput::WaitFor(
        [&] { return DarkPixels(person.Grab(kPaperLeft, kPaperTop, kPaperRight - kPaperLeft, kPaperBottom - kPaperTop)) > 2000; },
        kStepTimeout))
        << "the test's paper did not show on the board; the run said:\n"
        << run.Output();
}

}  // namespace
