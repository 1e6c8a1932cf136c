// The README's runs walked as a new user walks them, under a private X server with
// real pointer and key events: `./scripts/run` opens the login dialog, whose web login
// shows its page (as root too); the tutor logs in; a stroke and Esc leave the board
// where it was; a wheel turn down moves the scroll bar's thumb down; a PDF opened from
// the menu lands as a page on the FTP test server; a PDF uploaded to the class contents
// opens again from the server, and a picture uploaded there opens as a local copy
// through the image editor; a lesson recorded against the run's own sound server is
// handed in to a student's folder after its stop (O'Neil Dana's: a name with an
// apostrophe), and again through the main menu's
// "Upload assignment recording...", whose chooser lists the video for the person to
// click (each time the notice closes by itself once the file is on the FTP test server,
// and no box follows); the Web tab opens its view, which shows the page of a typed
// address, and its capture puts that page on the board with its whole height; a second
// `./scripts/run` builds nothing, starts no server and lets the program say that it
// already runs, and `./scripts/run board` meanwhile builds nothing and opens the board
// host; SIGTERM during a recording ends the program within a few seconds without a
// question, leaves a recording that plays, and the next `./scripts/run` offers its
// hand-in once the tutor has logged in. The run's terminal shows none of the program's
// traces, which its log file under run/log of the run's build tree holds. Without a
// display the run says so, and installs, builds and starts nothing.
// `./scripts/run exam` shows the answer sheet beside the test's paper.
// `./scripts/run board`: F9 opens the geometry board, where the person draws a circle;
// its capture pasted into the current document lands where the person clicks.
//
// The runs build (nothing to do in this test's own build tree, which they are given to
// build and run from), start their servers and write under its run folder, as they do
// under build-run/run for a person. The places clicked are those of the main
// window's layout on a 1600 x 900 screen.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "testing/ChildProcess.h"
#include "testing/HttpServer.h"
#include "testing/MediaProbe.h"
#include "testing/ReviewPictures.h"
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
// A logout gives a program a few seconds before it is killed. Ending during a recording
// is mostly finishing the recording, work that takes a busy machine longer: the program
// has the few seconds, or this many times what finishing a recording took the stop
// button in the same run.
constexpr seconds kSignalBound{10};
constexpr int kSignalToStopRatio = 3;

// Places on the main window (1600 x 900, frameless over the screen).
constexpr int kBoardLeft = 30, kBoardTop = 95, kBoardRight = 1350, kBoardBottom = 810;
// The top row of the board's page view, where a page shown from its top begins.
constexpr int kPageViewTop = 79;
constexpr int kVerticalBarLeft = 1364, kVerticalBarRight = 1386, kVerticalBarTop = 95, kVerticalBarBottom = 810;
constexpr int kWebTabX = 409, kWebTabY = 50;
// The inside of the web toolbar's address field.
constexpr int kAddressLeft = 580, kAddressTop = 42, kAddressWidth = 300, kAddressHeight = 12;
constexpr int kWebCaptureX = 973, kWebCaptureY = 48;  // the web toolbar's capture button
constexpr int kOpenMenuX = 561, kOpenMenuY = 48;     // the document toolbar's open drop-down
constexpr int kOpenLocalX = 610, kOpenLocalY = 71;   // its first entry, "Open local file..."
constexpr int kToolbarLeft = 450, kToolbarTop = 35, kToolbarRight = 1100, kToolbarBottom = 62;
// The open drop-down's entries with a submenu, below the drop-down's top: "Open from the
// server" and "Open a local copy"; each submenu's first entry is "Class contents".
constexpr int kFromServerRow = 32, kLocalCopyRow = 78, kSubmenuFirstRow = 11;
// The login dialog: its Web login button's row, and its id field.
constexpr int kWebLoginButtonY = 241, kLoginIdX = 188, kLoginIdY = 101;
// The server folder dialog (595 x 390): its list, the part of a row where the names
// stand, and its Upload and Open buttons.
constexpr int kFolderListLeft = 12, kFolderListTop = 54, kFolderListWidth = 476, kFolderListHeight = 274;
constexpr int kFolderNameLeft = 24, kFolderNameRight = 170;
constexpr int kUploadX = 66, kUploadY = 356, kFolderOpenX = 541, kFolderOpenY = 66;
// The image editor over the screen: its OK button from the window's bottom right.
constexpr int kEditorOkFromRight = 125, kEditorOkFromBottom = 19;
// The title bar's record and stop buttons, and the recording time beside them.
constexpr int kRecordX = 62, kStopX = 108, kRecordY = 49;
constexpr int kClockLeft = 125, kClockTop = 40, kClockWidth = 60, kClockHeight = 16;
// The assignment folder browser (595 x 390): the second student's row (the students sort
// by grade and class: [1학년 3반]박서연, HANBIT-S02), the third's ([2학년 1반]O'Neil Dana,
// HANBIT-S04; rows are 18 pixels apart) and OK.
constexpr int kStudentRowX = 110, kStudentRowY = 110, kThirdStudentRowY = 128, kBrowserOkX = 541, kBrowserOkY = 68;
// A question box's Yes button from its bottom right, and its question mark's place.
constexpr int kYesFromRight = 144, kBoxButtonFromBottom = 35;
constexpr int kQuestionIconLeft = 16, kQuestionIconTop = 44, kQuestionIconSize = 36;
// The title bar's menu button, and the menu's "Upload assignment recording..." entry
// below the menu's top.
constexpr int kMenuX = 57, kMenuY = 14, kUploadAssignmentRow = 126;
// The file chooser (624 x 412): the part of its file list below the column headers,
// and its Open button from its bottom right.
constexpr int kChooserListLeft = 110, kChooserListTop = 62, kChooserListRight = 600, kChooserListBottom = 335;
constexpr int kChooserOpenFromRight = 51, kChooserOpenFromBottom = 54;
// The title of the notice that waits for an assignment upload.
constexpr const char* kUploadNoticeTitle = "과제 동영상 파일 업로드";
// The board host of `./scripts/run board` (1020 x 640): an empty place of its page list,
// where its board begins, and the width of the board's scroll bars.
constexpr int kHostPanelX = 100, kHostPanelY = 400, kHostBoardLeft = 220, kHostScrollBar = 20;
// The geometry board over the host's board: its circle tool, where the circle is drawn,
// and its capture button from its bottom right.
constexpr int kCircleToolX = 160, kCircleToolY = 56;
constexpr int kCircleCentreX = 280, kCircleY = 300, kCircleRadius = 100;
constexpr int kCaptureFromRight = 59, kCaptureFromBottom = 20, kCaptureMenuFirstRow = 11;
// Where on the host's board the person pastes the figure (left of and above the popup).
constexpr int kPasteAtX = 180, kPasteAtY = 150;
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

// The files of the runs: "run" in the build tree that `./scripts/run` builds and runs
// from (SUITE_RUN_TREE: this test's own tree, whose programs are built already; a
// person's runs use build-run of the checkout).
fs::path RunFolder()
{
    const char* tree = std::getenv("SUITE_RUN_TREE");
    return fs::path(tree ? tree : SourceDir() + "/build-run") / "run";
}

// Whether a pixel is dark (text, strokes).
bool Dark(std::uint32_t p)
{
    return (((p >> 16) & 0xFF) * 11 + ((p >> 8) & 0xFF) * 16 + (p & 0xFF) * 5) / 32 < 96;
}

// How many pixels are dark in a shot.
std::size_t DarkPixels(const XTestInput::Shot& shot)
{
    std::size_t n = 0;
    for (std::uint32_t p : shot.pixels)
        n += Dark(p);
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

// A one-page PDF whose page is drawn by `text` (a content stream): a line of large text
// unless told otherwise.
void WritePdf(const fs::path& path, const std::string& text = "BT /F1 40 Tf 72 700 Td (Walked page) Tj ET")
{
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

// A picture as a 24-bit BMP: a green block with a white margin of a tenth of its size.
void WriteGreenBlock(const fs::path& path, int width, int height)
{
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    const std::uint32_t size = 54 + static_cast<std::uint32_t>(rowBytes * height);
    std::string out(54, '\0');
    const auto put = [&](std::size_t at, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    out[0] = 'B';
    out[1] = 'M';
    put(2, size, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<std::uint32_t>(width), 4);
    put(22, static_cast<std::uint32_t>(height), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    for (int y = 0; y < height; ++y) {
        std::string row(static_cast<std::size_t>(rowBytes), '\0');
        for (int x = 0; x < width; ++x) {
            const bool block = x >= width / 10 && x < width - width / 10 && y >= height / 10 && y < height - height / 10;
            const char bgr[3] = {static_cast<char>(block ? 20 : 255), static_cast<char>(block ? 140 : 255),
                                 static_cast<char>(block ? 20 : 255)};
            row.replace(static_cast<std::size_t>(x) * 3, 3, bgr, 3);
        }
        out += row;
    }
    TestFolder::Write(path, out);
}

// The screen row through the middle of the selected row of a list shown in `shot` (taken
// at `top`), read from the selection's blue; -1 without one.
int SelectedRow(const XTestInput::Shot& shot, int top)
{
    long sum = 0, count = 0;
    for (int y = 0; y < shot.height; ++y) {
        int blue = 0;
        for (int x = 0; x < shot.width; ++x) {
            const std::uint32_t p = shot.At(x, y);
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            blue += b > 150 && r < 110 && g > 80 && g < 200;
        }
        if (blue > shot.width / 3) {
            sum += y;
            ++count;
        }
    }
    return count ? top + static_cast<int>(sum / count) : -1;
}

// The bands of rows of a list shown in `shot` with text between the columns `left` and
// `right`: first and last row of each, top down.
std::vector<std::pair<int, int>> TextBands(const XTestInput::Shot& shot, int left, int right)
{
    std::vector<std::pair<int, int>> bands;
    int top = -1;
    for (int y = 0; y <= shot.height; ++y) {
        int dark = 0;
        for (int x = left; y < shot.height && x < right && x < shot.width; ++x)
            dark += Dark(shot.At(x, y));
        if (dark >= 3 && top < 0)
            top = y;
        else if (dark < 3 && top >= 0) {
            bands.emplace_back(top, y - 1);
            top = -1;
        }
    }
    return bands;
}

// The rows of the first name of a server folder list shown in `shot` (the band below the
// column headers' band); none while the list is empty.
std::optional<std::pair<int, int>> FirstNameRows(const XTestInput::Shot& shot)
{
    const auto bands = TextBands(shot, kFolderNameLeft, kFolderNameRight);
    if (bands.size() < 2)
        return std::nullopt;
    return bands[1];
}

// Whether the names in the rows `a` of `now` and `b` of `before` look the same.
bool SameRows(const XTestInput::Shot& now, const XTestInput::Shot& before, std::pair<int, int> a, std::pair<int, int> b)
{
    if (a.second - a.first != b.second - b.first)
        return false;
    for (int y = 0; y <= a.second - a.first; ++y)
        for (int x = kFolderNameLeft; x < kFolderNameRight; ++x)
            if (now.At(x, a.first + y) != before.At(x, b.first + y))
                return false;
    return true;
}

// A page of a known height for the web capture: a green block 300 px high below the
// body's margin of 8 px, and under it the block's margin of 150 px, which collapses
// through the body's bottom margin and so lies outside the body's scroll height; the
// light blue of the page fills the view around it. The document is 458 px high, and the
// capture adds 10 px below it.
constexpr const char* kBlockPage =
    "<!DOCTYPE html><html style=\"background:#b4b4ff\"><head><title>Block</title></head><body>"
    "<div style=\"height:300px;background:#00a000;margin-bottom:150px\"></div></body></html>";
constexpr int kBlockHeight = 300, kBlockPageHeight = 458, kCaptureBelowPage = 10;

bool PageBlue(std::uint32_t p)
{
    const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    return b > 220 && r > 150 && r < 210 && g > 150 && g < 210;
}
bool BlockGreen(std::uint32_t p)
{
    const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    return g > 120 && r < 60 && b < 60;
}

// The captured page as a column of `shot` shows it: the rows of the picture (from the
// first blue or green row to the last one before the page's white; a row or two where
// the colours meet may be neither) and of the green block in it.
struct CapturedRows {
    int picture = 0;
    int block = 0;
};
CapturedRows MeasureCapture(const XTestInput::Shot& shot, int column)
{
    CapturedRows rows;
    int first = -1, last = -1;
    for (int y = 0; y < shot.height && (last < 0 || y - last <= 3); ++y) {
        const std::uint32_t p = shot.At(column, y);
        if (!PageBlue(p) && !BlockGreen(p))
            continue;
        first = first < 0 ? y : first;
        last = y;
        rows.block += BlockGreen(p);
    }
    rows.picture = first < 0 ? 0 : last - first + 1;
    return rows;
}

// Whether the process has ended: gone, or left for its parent to collect.
// The lines of a run's terminal that are the programs' traces: the logging console's
// time-stamped lines ("[hh:mm:ss]: ...") and the web engine's start-up report.
std::vector<std::string> TraceLines(const std::string& said)
{
    std::vector<std::string> traces;
    std::size_t start = 0;
    while (start < said.size()) {
        std::size_t end = said.find('\n', start);
        if (end == std::string::npos)
            end = said.size();
        const std::string line = said.substr(start, end - start);
        const bool stamped = line.size() >= 12 && line[0] == '[' && line[3] == ':' && line[6] == ':' &&
                             line.compare(9, 3, "]: ") == 0;
        if (stamped || line.find("qt.webenginecontext") != std::string::npos)
            traces.push_back(line);
        start = end + 1;
    }
    return traces;
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

bool ProcessEnded(long pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

// The number of a handed-in copy "<name>-<n>.mp4"; -1 for another name.
int CopyNumber(const std::string& path)
{
    const std::size_t dash = path.rfind('-');
    if (dash == std::string::npos || !path.ends_with(".mp4"))
        return -1;
    const std::string digits = path.substr(dash + 1, path.size() - dash - 1 - 4);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::stoi(digits);
}

// The files under a folder with the extension `extension` (".mp4") that are not in
// `before`, by path.
std::vector<std::string> NewFiles(const fs::path& folder, const std::set<std::string>& before,
                                  const std::string& extension)
{
    std::vector<std::string> files;
    for (const std::string& f : FilesUnder(folder))
        if (!before.count(f) && fs::path(f).extension() == extension)
            files.push_back(f);
    return files;
}

// One `./scripts/run ARGS` in the checkout, its output in a file; ended (with the
// servers it started) when the object goes. `environment` ("env NAME=VALUE -u NAME")
// changes the run's environment.
class ScriptRun {
public:
    ScriptRun(const std::vector<std::string>& args, const fs::path& output, const std::string& environment = "")
        : m_output(output)
    {
        std::string line = "cd '" + SourceDir() + "' && exec " + environment + " ./scripts/run";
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

// The screen at each failed check, while the walk's windows are still there, for a
// person to look at (kept only where SUITE_ARTIFACT_DIR names a folder).
class ShotOnFailure : public ::testing::EmptyTestEventListener {
public:
    ShotOnFailure(XTestInput& person, std::string test) : m_person(person), m_test(std::move(test)) {}
    void OnTestPartResult(const ::testing::TestPartResult& result) override
    {
        if (result.failed())
            m_person.GrabScreen().SavePpm(
                ReviewFile(m_test + "-" + std::to_string(++m_count) + ".ppm", "readme-walk"));
    }

private:
    XTestInput& m_person;
    std::string m_test;
    int m_count = 0;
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
        // No sound server answers here: the default run starts its own.
        ::setenv("PULSE_SERVER", ("unix:" + (folders / "no-sound-server").string()).c_str(), 1);
        ASSERT_TRUE(person.Connected());
        if (!ReviewFolder().empty()) {
            shots = new ShotOnFailure(person, ::testing::UnitTest::GetInstance()->current_test_info()->name());
            ::testing::UnitTest::GetInstance()->listeners().Append(shots);
        }
    }
    void TearDown() override
    {
        if (shots)
            delete ::testing::UnitTest::GetInstance()->listeners().Release(shots);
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

    // A small window of the program (a drop-down, a submenu, a message box) other than
    // `besides`, that `accept` takes.
    std::optional<XTestInput::WindowPlace> WaitForSmallWindow(
        unsigned long besides, const std::function<bool(const XTestInput::WindowPlace&)>& accept = {})
    {
        return person.WaitForWindow("Inkvale", kStepTimeout, [&](const XTestInput::WindowPlace& w) {
            return w.id != besides && w.width < 500 && w.height < 200 && (!accept || accept(w));
        });
    }
    // The open drop-down of the document toolbar, the entry at `row` below its top and the
    // first entry of the submenu that entry opens ("Class contents"): the server folder
    // dialog it opens.
    std::optional<XTestInput::WindowPlace> OpenClassContents(int row)
    {
        person.Click(kOpenMenuX, kOpenMenuY);
        const auto menu = WaitForSmallWindow(0);
        if (!menu)
            return {};
        person.Click(menu->x + menu->width / 2, menu->y + row);
        const auto submenu = WaitForSmallWindow(
            menu->id, [&](const XTestInput::WindowPlace& w) { return w.x >= menu->x + menu->width / 2; });
        if (!submenu)
            return {};
        person.Click(submenu->x + submenu->width / 2, submenu->y + kSubmenuFirstRow);
        return person.WaitForWindow("Server folders", kStepTimeout);
    }
    // Whether the server folder dialog has its listing: the Upload button is not greyed.
    bool FolderListed(const XTestInput::WindowPlace& dialog)
    {
        return DarkPixels(person.Grab(dialog.x + kUploadX - 25, dialog.y + kUploadY - 6, 50, 12)) > 20;
    }
    XTestInput::Shot FolderList(const XTestInput::WindowPlace& dialog)
    {
        return person.Grab(dialog.x + kFolderListLeft, dialog.y + kFolderListTop, kFolderListWidth, kFolderListHeight);
    }
    // Upload in the server folder dialog, `file` typed into its chooser: true once the
    // file is on the FTP test server as `serverFile` and the person has found it in the
    // list and double-clicked it.
    bool UploadAndOpen(const XTestInput::WindowPlace& dialog, const fs::path& file, const fs::path& serverFile)
    {
        // The person waits until the folder is listed: its buttons are greyed while it is,
        // and a folder that holds files on the server shows them.
        std::error_code error;
        const bool serverHasFiles = !fs::is_empty(serverFile.parent_path(), error);
        XTestInput::Shot listed;
        if (!XTestInput::WaitFor(
                [&] {
                    const XTestInput::Shot before = listed;
                    listed = FolderList(dialog);
                    return FolderListed(dialog) && (!serverHasFiles || FirstNameRows(listed)) &&
                           listed.Differing(before) == 0;
                },
                kStepTimeout)) {
            ADD_FAILURE() << "the server folder was not listed";
            return false;
        }
        person.Click(dialog.x + kUploadX, dialog.y + kUploadY);
        const auto chooser = person.WaitForWindow("Choose files", kStepTimeout);
        if (!chooser || !XTestInput::WaitFor([&] { return person.HasFocus(chooser->id); }, kStepTimeout)) {
            ADD_FAILURE() << "no file chooser took the keyboard";
            return false;
        }
        person.Type(file.string());
        person.Key(XK_Return);
        if (!XTestInput::WaitFor([&] { return fs::exists(serverFile); }, kStepTimeout)) {
            ADD_FAILURE() << file.filename() << " did not reach the FTP test server as " << serverFile;
            return false;
        }
        // Listed again, the file's name (which sorts before the others) in the first row,
        // where the first name before was another. The person clicks it, sees it selected
        // and presses Open.
        const auto before = FirstNameRows(listed);
        int row = -1;
        if (!XTestInput::WaitFor(
                [&] {
                    const XTestInput::Shot now = FolderList(dialog);
                    const auto first = FirstNameRows(now);
                    if (!FolderListed(dialog) || !first || (before && SameRows(now, listed, *first, *before)))
                        return false;
                    row = (first->first + first->second) / 2;
                    return true;
                },
                kStepTimeout)) {
            ADD_FAILURE() << "the list did not show the uploaded file first";
            return false;
        }
        person.Click(dialog.x + kFolderListLeft + 90, dialog.y + kFolderListTop + row);
        if (!XTestInput::WaitFor([&] { return SelectedRow(FolderList(dialog), 0) >= 0; }, kStepTimeout)) {
            ADD_FAILURE() << "the click did not select the file's row";
            return false;
        }
        person.Click(dialog.x + kFolderOpenX, dialog.y + kFolderOpenY);
        return true;
    }

    // The login dialog of a run, once it shows its buttons (the Web login button's blue).
    std::optional<XTestInput::WindowPlace> WaitForLogin(ScriptRun& run)
    {
        const auto login = WaitWhileRunning(run, "Log in", kStartTimeout);
        if (!login) {
            ADD_FAILURE() << "no login dialog; the run said:\n" << run.Output();
            return {};
        }
        const int webX = login->x + login->width / 2, webY = login->y + kWebLoginButtonY;
        if (!XTestInput::WaitFor(
                [&] {
                    const std::uint32_t p = person.Grab(webX, webY, 1, 1).At(0, 0);
                    return (p & 0xFF) > ((p >> 16) & 0xFF) + 60;
                },
                kStepTimeout)) {
            ADD_FAILURE() << "the login dialog did not draw its buttons";
            return {};
        }
        return login;
    }
    // The demo tutor logs in: the id and the password typed over whatever their fields
    // hold (a start after the first offers the last id), Enter; the main window.
    std::optional<XTestInput::WindowPlace> LogInAsTutor(ScriptRun& run, const XTestInput::WindowPlace& login)
    {
        person.Click(login.x + kLoginIdX, login.y + kLoginIdY);
        if (!XTestInput::WaitFor([&] { return person.HasFocus(login.id); }, kStepTimeout)) {
            ADD_FAILURE() << "the login dialog did not take the keyboard";
            return {};
        }
        person.Key(XK_a, {XK_Control_L});
        person.Type("hanbit-t01");
        person.Key(XK_Tab);
        person.Key(XK_a, {XK_Control_L});
        person.Type("tutor-pass");
        person.Key(XK_Return);
        const auto mainWindow = WaitForMainWindow(run, "Inkvale", kStepTimeout);
        if (!mainWindow)
            ADD_FAILURE() << "no main window; the run said:\n" << run.Output();
        return mainWindow;
    }

    // The main menu, opened with its button. A box left open (a failure after an upload)
    // would hold the main window, so the menu opens only without one; none shows beside it.
    std::optional<XTestInput::WindowPlace> OpenMainMenu()
    {
        person.Click(kMenuX, kMenuY);
        const auto menu = person.WaitForWindow("Inkvale", kStepTimeout, [](const XTestInput::WindowPlace& w) {
            return w.x < kMenuX && w.y > kMenuY && w.width < 500 && w.height < 400;
        });
        std::string others;
        for (const XTestInput::WindowPlace& w : person.Windows(""))
            if ((!menu || w.id != menu->id) && w.width < kScreenWidth)
                others += " '" + w.title + "' " + std::to_string(w.width) + "x" + std::to_string(w.height);
        if (!menu)
            ADD_FAILURE() << "the main menu does not open; other windows:" << others;
        else
            EXPECT_TRUE(others.empty()) << "windows beside the main menu:" << others;
        return menu;
    }
    // The main menu opened and closed again with Esc: nothing holds the main window.
    void ExpectTheMainWindowFree()
    {
        const auto menu = OpenMainMenu();
        ASSERT_TRUE(menu);
        person.Key(XK_Escape);
        EXPECT_TRUE(XTestInput::WaitFor([&] { return Gone(menu->id); }, kStepTimeout)) << "Esc left the menu open";
    }
    bool Gone(unsigned long window)
    {
        for (const XTestInput::WindowPlace& w : person.Windows(""))
            if (w.id == window)
                return false;
        return true;
    }

    // The video chooser of "Upload assignment recording": the person waits for its list
    // to show a file, clicks that row, sees it selected and presses Open.
    bool PickTheListedVideo()
    {
        const auto chooser = person.WaitForWindow("Select a video to upload", kStepTimeout);
        if (!chooser) {
            ADD_FAILURE() << "no video chooser";
            return false;
        }
        const auto list = [&] {
            return person.Grab(chooser->x + kChooserListLeft, chooser->y + kChooserListTop,
                               kChooserListRight - kChooserListLeft, kChooserListBottom - kChooserListTop);
        };
        std::vector<std::pair<int, int>> rows;
        if (!XTestInput::WaitFor([&] { return !(rows = TextBands(list(), 0, kChooserListRight)).empty(); },
                                 kStepTimeout)) {
            ADD_FAILURE() << "the chooser lists no video";
            return false;
        }
        person.Click(chooser->x + kChooserListLeft + 100,
                     chooser->y + kChooserListTop + (rows.front().first + rows.front().second) / 2);
        if (!XTestInput::WaitFor([&] { return SelectedRow(list(), 0) >= 0; }, kStepTimeout)) {
            ADD_FAILURE() << "the click did not select the video's row";
            return false;
        }
        person.Click(chooser->x + chooser->width - kChooserOpenFromRight,
                     chooser->y + chooser->height - kChooserOpenFromBottom);
        if (!XTestInput::WaitFor([&] { return Gone(chooser->id); }, kStepTimeout)) {
            ADD_FAILURE() << "Open did not take the video";
            return false;
        }
        return true;
    }
    // The question whether to upload the video, answered Yes once it shows its question
    // mark (other small windows of the program come and go, such as the wait notice
    // between the login and the main window).
    bool AnswerYes(const char* what)
    {
        const auto question = WaitForSmallWindow(0, [&](const XTestInput::WindowPlace& w) {
            const XTestInput::Shot icon =
                person.Grab(w.x + kQuestionIconLeft, w.y + kQuestionIconTop, kQuestionIconSize, kQuestionIconSize);
            std::size_t teal = 0;
            for (std::uint32_t p : icon.pixels) {
                const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
                teal += g > 130 && r < 80 && b > 100 && b < 170;
            }
            return teal > 200;
        });
        if (!question) {
            ADD_FAILURE() << "no question " << what;
            return false;
        }
        person.Click(question->x + question->width - kYesFromRight, question->y + question->height - kBoxButtonFromBottom);
        return true;
    }

    // A recording started with the title bar's record button, the file name it offers
    // taken, and two seconds of it.
    void Record()
    {
        person.Click(kRecordX, kRecordY);
        const auto save = person.WaitForWindow("Save", kStepTimeout);
        ASSERT_TRUE(save) << "record asks for no file name";
        ASSERT_TRUE(XTestInput::WaitFor([&] { return person.HasFocus(save->id); }, kStepTimeout));
        person.Key(XK_Return);
        ASSERT_NO_FATAL_FAILURE(WaitForRecordingSeconds(2));
    }
    // The recording time beside the title bar's buttons runs on for `count` seconds.
    void WaitForRecordingSeconds(int count)
    {
        const auto clock = [&] { return person.Grab(kClockLeft, kClockTop, kClockWidth, kClockHeight); };
        XTestInput::Shot shown = clock();
        for (int second = 0; second < count; ++second) {
            ASSERT_TRUE(XTestInput::WaitFor([&] { return clock().Differing(shown) > 0; }, kStepTimeout))
                << "the recording time does not run: no recording";
            shown = clock();
        }
    }
    // The assignment folder browser an upload opens: the student's folder (its row at
    // `rowY`) selected and OK. The notice that waits for the upload shows, the video lands in `student` on the
    // FTP test server, and the notice closes by itself. The video is ordinary content:
    // the uploader asks the run's request gate for no conversion (it would ask before its
    // result ends the notice). The video's path; empty (with a failure) when it did not
    // come.
    std::string HandIn(const fs::path& student, int rowY = kStudentRowY)
    {
        const std::set<std::string> before = FilesUnder(student);
        const fs::path gateLog = RunFolder() / "gate.log";
        const std::size_t gateBefore = TestFolder::Read(gateLog).size();
        const auto browser = person.WaitForWindow("Select assignment folder", kStepTimeout);
        if (!browser) {
            ADD_FAILURE() << "no assignment folder browser";
            return {};
        }
        // The students' folders are listed once the student's row shows its name.
        if (!XTestInput::WaitFor(
                [&] { return DarkPixels(person.Grab(browser->x + 40, browser->y + rowY - 7, 150, 14)) > 20; },
                kStepTimeout)) {
            ADD_FAILURE() << "the folder browser lists no students' folders";
            return {};
        }
        person.Click(browser->x + kStudentRowX, browser->y + rowY);
        person.Click(browser->x + kBrowserOkX, browser->y + kBrowserOkY);
        const auto notice = person.WaitForWindow(kUploadNoticeTitle, kStepTimeout);
        EXPECT_TRUE(notice) << "no notice waits for the upload";
        std::string video;
        if (!XTestInput::WaitFor(
                [&] {
                    const std::vector<std::string> videos = NewFiles(student, before, ".mp4");
                    if (!videos.empty())
                        video = videos.back();
                    return !video.empty();
                },
                seconds(120))) {
            ADD_FAILURE() << "no video reached the student's folder " << student;
            return {};
        }
        EXPECT_TRUE(XTestInput::WaitFor(
            [&] { return person.Windows(kUploadNoticeTitle).empty() && person.Windows("Select assignment folder").empty(); },
            kStepTimeout))
            << "the notice did not close by itself once the video was there";
        const std::string gate = TestFolder::Read(gateLog);
        EXPECT_EQ(gate.find("ToMP4V3", gateBefore), std::string::npos)
            << "the hand-in asked for a conversion: " << gate.substr(std::min(gateBefore, gate.size()));
        return video;
    }

    XvfbServer xvfb{kScreenWidth, kScreenHeight};
    XTestInput person{xvfb.Display()};
    TestFolder folders;
    ShotOnFailure* shots = nullptr;
};

TEST_F(ReadmeWalk, DefaultRunFromTheLoginToASecondStart)
{
    const fs::path files = RunFolder() / "ftp-root/DocFiles";
    // The program's log file, where its traces go; earlier runs' lines stay before these.
    const fs::path programLog = RunFolder() / "log/Inkvale.log";
    const std::size_t loggedBefore = TestFolder::Read(programLog).size();
    ScriptRun run({}, folders / "run.out");

    // The login dialog, and its web login page (the web engine runs as root too). A
    // person clicks once the dialog shows its buttons.
    const auto login = WaitForLogin(run);
    ASSERT_TRUE(login);
    person.Click(login->x + login->width / 2, login->y + kWebLoginButtonY);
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
    ASSERT_TRUE(XTestInput::WaitFor([&] { return Gone(webLogin->id); }, kStepTimeout));

    // The demo tutor logs in.
    ASSERT_TRUE(LogInAsTutor(run, *login));
    EXPECT_NE(run.Output().find("a private sound server"), std::string::npos)
        << "the run did not start its own sound server; it said:\n" << run.Output();
    // The server folders the README names, where the program works: under the tutor's
    // id as the login made it.
    for (const char* tree : {"Contents", "_NOTE_", "_WRITING_"})
        EXPECT_TRUE(fs::is_directory(files / tree / "HANBIT-T01")) << tree;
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
    EXPECT_TRUE(XTestInput::WaitFor([&] { return !NewFiles(files, before, ".jpg").empty(); }, seconds(180)))
        << "no page of the opened PDF reached the FTP test server under " << files;

    // Class contents on the server: "Open from the server", "Class contents", Upload of a
    // PDF, and the uploaded file opened again from the list: its page (a large dark
    // block) shows on the board. The names are new on each walk (the run keeps the FTP
    // test server's files) and sort before those of the walks before it and of the file
    // uploaded before them: each is the first row of the list once it is uploaded, in sight
    // however many files earlier walks left.
    const long long countdown = 9999999999LL - std::time(nullptr);
    const auto uploadName = [&](long long number, const char* name) {
        return "0" + std::to_string(number) + "-" + std::to_string(::getpid()) + "-" + name;
    };
    const fs::path contents = files / "Contents" / "HANBIT-T01";
    const fs::path lesson = folders / uploadName(countdown, "lesson.pdf");
    WritePdf(lesson, "0 0 0 rg 72 250 468 450 re f");
    {
        const auto dialog = OpenClassContents(kFromServerRow);
        ASSERT_TRUE(dialog) << "no server folder dialog for the class contents";
        ASSERT_TRUE(UploadAndOpen(*dialog, lesson, contents / (lesson.filename().string() + "_HANBIT-T01")));
        EXPECT_TRUE(XTestInput::WaitFor([&] { return DarkPixels(Board()) > 150000; }, seconds(120)))
            << "the PDF opened from the server does not show on the board (" << DarkPixels(Board())
            << " dark pixels)";
        EXPECT_TRUE(person.Windows("Server folders").empty());
    }
    // "Open a local copy" of class contents: a picture uploaded there and opened again
    // goes through the image editor (OK as it is) onto the board.
    const fs::path picture = folders / uploadName(countdown - 1, "picture.bmp");
    WriteGreenBlock(picture, 400, 300);
    {
        const auto dialog = OpenClassContents(kLocalCopyRow);
        ASSERT_TRUE(dialog) << "no server folder dialog for a local copy of the class contents";
        ASSERT_TRUE(UploadAndOpen(*dialog, picture, contents / (picture.filename().string() + "_HANBIT-T01")));
        const auto editor = person.WaitForWindow("", kStepTimeout, [](const XTestInput::WindowPlace& w) {
            return w.width == kScreenWidth && w.height > 600 && w.height < kScreenHeight;
        });
        ASSERT_TRUE(editor) << "the local copy did not open in the image editor";
        ASSERT_TRUE(XTestInput::WaitFor([&] { return person.GrabScreen().Green() > 50000; }, kStepTimeout))
            << "the image editor does not show the picture";
        person.Click(editor->x + editor->width - kEditorOkFromRight, editor->y + editor->height - kEditorOkFromBottom);
        // The editor shows the same green picture over the board until it is gone, and a
        // click meant for the title bar would land on it: the person waits for it to close.
        ASSERT_TRUE(XTestInput::WaitFor(
            [&] {
                const auto shown = person.Windows("");
                return std::none_of(shown.begin(), shown.end(), [&](const auto& w) { return w.id == editor->id; });
            },
            kStepTimeout))
            << "the image editor does not close after OK";
        EXPECT_TRUE(XTestInput::WaitFor([&] { return Board().Green() > 50000; }, seconds(120)))
            << "the local copy does not show on the board (" << Board().Green() << " green pixels)";
    }

    // A lesson recorded with the title bar's buttons against the run's sound server,
    // handed in to a student's folder: record (the file name offered is taken), two
    // seconds, stop, yes to the upload question, the student's folder selected in the
    // folder browser and OK. The notice waits until the video is in the folder on the FTP
    // test server and closes by itself. The student is O'Neil Dana, whose name holds an
    // apostrophe (which the uploader takes in no file name): the video comes under a
    // name that keeps the student's id, numbered after those before it.
    const fs::path student = files / "_NOTE_" / "HANBIT-T01" / "[1학년 3반]박서연(HANBIT-S02)_HANBIT-T01";
    const fs::path oneil = files / "_NOTE_" / "HANBIT-T01" / "[2학년 1반]O'Neil Dana(HANBIT-S04)_HANBIT-T01";
    const fs::path recordings = folders / "documents" / "VELQUOR" / "record";
    // How long finishing a recording takes this machine now: the stop until its question.
    std::chrono::steady_clock::duration finishing{};
    {
        ASSERT_NO_FATAL_FAILURE(Record());
        const auto stopped = std::chrono::steady_clock::now();
        person.Click(kStopX, kRecordY);
        ASSERT_TRUE(AnswerYes("after the recording"));
        finishing = std::chrono::steady_clock::now() - stopped;
        const std::string handedIn = HandIn(oneil, kThirdStudentRowY);
        ASSERT_FALSE(handedIn.empty());
        EXPECT_NE(handedIn.find("(HANBIT-S04)-"), std::string::npos) << handedIn;
        EXPECT_GT(CopyNumber(handedIn), 0) << handedIn;
        const std::vector<std::string> recorded = NewFiles(recordings, {}, ".mp4");
        ASSERT_EQ(recorded.size(), 1u) << "not one recording in " << recordings;
        EXPECT_EQ(TestFolder::Read(handedIn), TestFolder::Read(recorded.front())) << "another file was handed in";

        // The same recording handed in again through the main menu's "Upload assignment
        // recording...": its chooser lists the video, which the person clicks in the list
        // and opens, then the question, the folder browser and the notice as before. The
        // menu opens only when no box (a failed upload) holds the main window.
        const auto menu = OpenMainMenu();
        ASSERT_TRUE(menu);
        person.Click(menu->x + 100, menu->y + kUploadAssignmentRow);
        ASSERT_TRUE(PickTheListedVideo());
        ASSERT_TRUE(AnswerYes("before the upload"));
        const std::string again = HandIn(oneil, kThirdStudentRowY);
        ASSERT_FALSE(again.empty());
        EXPECT_NE(again.find("(HANBIT-S04)-"), std::string::npos) << again;
        EXPECT_EQ(CopyNumber(again), CopyNumber(handedIn) + 1) << again;
        EXPECT_EQ(TestFolder::Read(again), TestFolder::Read(recorded.front())) << "another file was handed in";
        ASSERT_NO_FATAL_FAILURE(ExpectTheMainWindowFree());
    }
    ASSERT_TRUE(WaitForMainWindow(run, "Inkvale", seconds(1))) << "the program ended; the run said:\n" << run.Output();

    // The Web tab switches the toolbar to the web view's and the program stays.
    const auto toolbar = [&] {
        return person.Grab(kToolbarLeft, kToolbarTop, kToolbarRight - kToolbarLeft, kToolbarBottom - kToolbarTop);
    };
    const XTestInput::Shot documentBar = toolbar();
    person.Click(kWebTabX, kWebTabY);
    EXPECT_TRUE(XTestInput::WaitFor([&] { return toolbar().Differing(documentBar) > 1000; }, kStepTimeout))
        << "the Web tab did not switch the view";
    ASSERT_TRUE(WaitForMainWindow(run, "Inkvale", seconds(1))) << "the program ended; the run said:\n" << run.Output();
    // An address typed into the web toolbar opens its page in the view: a page of a
    // known height that the walk serves, its green block on light blue. The person types
    // once the address field shows, and presses Enter once the address shows in it.
    HttpServer pages;
    ASSERT_TRUE(pages.Running()) << pages.Error();
    TestFolder::Write(pages.Root() / "block.html", kBlockPage);
    const std::string address = pages.BaseUrl() + "block.html";
    const auto addressField = [&] { return person.Grab(kAddressLeft, kAddressTop, kAddressWidth, kAddressHeight); };
    ASSERT_TRUE(XTestInput::WaitFor([&] { return addressField().Other(0xFFFFFF) == 0; }, kStepTimeout))
        << "no empty address field on the web toolbar";
    person.Click(kAddressLeft + kAddressWidth / 2, kAddressTop + kAddressHeight / 2);
    person.Type(address);
    ASSERT_TRUE(XTestInput::WaitFor([&] { return DarkPixels(addressField()) > 100; }, kStepTimeout))
        << "the address did not show in its field";
    person.Key(XK_Return);
    EXPECT_TRUE(XTestInput::WaitFor([&] { return Board().Green() > 100000; }, kStepTimeout))
        << "the web view did not show " << address;
    // The capture button puts the page onto the board as a new page, which the board
    // then shows (with its scroll bar) from its top: the whole page, the block and the
    // margin below it, which the body's scroll height leaves out.
    person.Click(kWebCaptureX, kWebCaptureY);
    CapturedRows shown;
    const int column = (kBoardRight - kBoardLeft) / 2;
    const auto wholePage = [&] {
        const int expected = (kBlockPageHeight + kCaptureBelowPage) * shown.block / kBlockHeight;
        return shown.block > kBlockHeight / 2 && std::abs(shown.picture - expected) <= 4 + expected / 50;
    };
    EXPECT_TRUE(XTestInput::WaitFor(
        [&] {
            shown = MeasureCapture(person.Grab(kBoardLeft, kPageViewTop, kBoardRight - kBoardLeft,
                                               kBoardBottom - kPageViewTop),
                                   column);
            return ThumbRow(person) > 0 && wholePage();
        },
        kStepTimeout))
        << "the captured page on the board is " << shown.picture << " rows high with a block of " << shown.block
        << " rows: the page is " << kBlockPageHeight << " px high with a block of " << kBlockHeight
        << " px, and the capture adds " << kCaptureBelowPage << " px";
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
    const std::string serverOut = TestFolder::Read(RunFolder() / "server.out");
    ScriptRun second({}, folders / "second.out");
    const auto notice = WaitWhileRunning(second, "Notice", kStartTimeout);
    ASSERT_TRUE(notice) << "no notice of the running program; the second run said:\n" << second.Output();
    EXPECT_NE(second.Output().find("already runs"), std::string::npos) << second.Output();
    // The lock comes first: no package check, no build beside the running programs.
    EXPECT_EQ(second.Output().find("Building the programs"), std::string::npos) << second.Output();
    person.Key(XK_Return);
    EXPECT_TRUE(XTestInput::WaitFor([&] { return person.Windows("Notice").empty(); }, kStepTimeout));
    EXPECT_EQ(TestFolder::Read(RunFolder() / "server.out"), serverOut)
        << "the second run touched the running servers' files";
    // A board run meanwhile installs and builds nothing either: it opens the board host
    // as it was built, beside the running program, and ends with its window. The host's
    // record of its calls reaches its log file line by line as it makes them.
    const fs::path hostLog = RunFolder() / "log/boardhost.log";
    const std::size_t hostLoggedBefore = TestFolder::Read(hostLog).size();
    ScriptRun board({"board"}, folders / "board-beside.out");
    const auto host = WaitWhileRunning(board, "Board host", kStartTimeout);
    ASSERT_TRUE(host) << "no board host beside the running program; the board run said:\n" << board.Output();
    EXPECT_EQ(board.Output().find("Building the programs"), std::string::npos) << board.Output();
    EXPECT_TRUE(XTestInput::WaitFor(
        [&] {
            const std::string text = TestFolder::Read(hostLog);
            return text.find("command -> 1", std::min(hostLoggedBefore, text.size())) != std::string::npos;
        },
        kStepTimeout))
        << "the board host's record of its start calls is not in " << hostLog;
    const long hostPid = person.WindowPid(host->id);
    ASSERT_GT(hostPid, 0) << "the board host's window names no process";
    ASSERT_EQ(::kill(static_cast<pid_t>(hostPid), SIGTERM), 0);
    ASSERT_TRUE(XTestInput::WaitFor([&] { return board.Ended(); }, kStepTimeout))
        << "the board run did not end with its host; it said:\n" << board.Output();
    const auto mainWindow = WaitForMainWindow(run, "Inkvale", seconds(1));
    ASSERT_TRUE(mainWindow) << "the first program ended";

    // A logout during a recording: the program gets SIGTERM. It finishes the recording,
    // asks nothing and ends within a few seconds, and the run stops its servers.
    const std::set<std::string> recorded = FilesUnder(recordings);
    ASSERT_NO_FATAL_FAILURE(Record());
    const long pid = person.WindowPid(mainWindow->id);
    ASSERT_GT(pid, 0) << "the main window names no process";
    std::error_code ignored;
    ASSERT_EQ(fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ignored).filename(), "Inkvale");
    const auto bound = std::max<std::chrono::steady_clock::duration>(kSignalBound, kSignalToStopRatio * finishing);
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGTERM), 0);
    std::string asked;
    const bool ended = XTestInput::WaitFor(
        [&] {
            for (const XTestInput::WindowPlace& w : person.Windows("Inkvale"))
                if (w.id != mainWindow->id)
                    asked = w.title + " " + std::to_string(w.width) + "x" + std::to_string(w.height);
            return ProcessEnded(pid);
        },
        std::chrono::duration_cast<std::chrono::milliseconds>(bound));
    EXPECT_TRUE(asked.empty()) << "a window showed after SIGTERM: " << asked;
    ASSERT_TRUE(ended) << "the program did not end within " << Seconds(bound) << " s of SIGTERM (the stop button's "
                       << "recording was finished in " << Seconds(finishing) << " s)";
    ASSERT_TRUE(XTestInput::WaitFor([&] { return run.Ended(); }, kStepTimeout))
        << "the run did not end with its program; it said:\n" << run.Output();
    // The run's terminal held the run's own progress, not the program's traces (its
    // switch line, its server calls, its web engine's start): those went to its log file.
    const std::vector<std::string> traces = TraceLines(run.Output());
    EXPECT_TRUE(traces.empty()) << traces.size() << " trace lines on the terminal, the first: " << traces.front()
                                << "\nThe run said:\n" << run.Output();
    const std::string programLogText = TestFolder::Read(programLog);
    const std::string logged = programLogText.substr(std::min(loggedBefore, programLogText.size()));
    EXPECT_NE(logged.find("Value(0)="), std::string::npos) << "no switch line in " << programLog << ":\n" << logged;
    EXPECT_NE(logged.find("ISession::Disconnect()"), std::string::npos) << "no server call in " << programLog;
    // The recording plays, and is kept for its hand-in.
    const std::vector<std::string> kept = NewFiles(recordings, recorded, ".mp4");
    ASSERT_EQ(kept.size(), 1u) << "not one new recording in " << recordings;
    const MediaInfo info = ProbeMedia(kept.front());
    ASSERT_TRUE(info.readable) << kept.front() << " does not play";
    EXPECT_GE(info.duration, 1.0) << kept.front();
    EXPECT_TRUE(info.Find("video") && info.Find("audio")) << kept.front();
    EXPECT_NE(TestFolder::Read(folders / "local" / "Inkvale" / "handins.ini").find(kept.front()), std::string::npos)
        << "the recording is not kept for its hand-in";

    // The next `./scripts/run`: once the tutor has logged in, the program offers the
    // kept recording's hand-in; yes, and it goes to the student's folder as any other.
    ScriptRun next({}, folders / "next.out");
    const auto nextLogin = WaitForLogin(next);
    ASSERT_TRUE(nextLogin);
    ASSERT_TRUE(LogInAsTutor(next, *nextLogin));
    ASSERT_TRUE(AnswerYes("offering the kept recording")) << next.Output();
    const std::string handedIn = HandIn(student);
    ASSERT_FALSE(handedIn.empty());
    EXPECT_EQ(TestFolder::Read(handedIn), TestFolder::Read(kept.front())) << "another file was handed in";
    ASSERT_NO_FATAL_FAILURE(ExpectTheMainWindowFree());
}

// `./scripts/run` from a terminal without a display: it says so and what to do, before
// it installs, builds or starts anything (the build tree it is given stays empty).
TEST_F(ReadmeWalk, RunWithoutADisplaySaysSoAndStartsNothing)
{
    const fs::path tree = folders / "no-display-tree";
    fs::create_directories(tree);
    ScriptRun run({}, folders / "no-display.out",
                  "env -u DISPLAY -u WAYLAND_DISPLAY SUITE_RUN_TREE='" + tree.string() + "'");
    // It ends by itself; a run that goes on makes its files in the tree first.
    ASSERT_TRUE(XTestInput::WaitFor([&] { return run.Ended() || !fs::is_empty(tree); }, kStepTimeout))
        << "the run neither ended nor began; it said:\n" << run.Output();
    EXPECT_TRUE(run.Ended()) << run.Output();
    EXPECT_TRUE(fs::is_empty(tree)) << "the run made files without a display; it said:\n" << run.Output();
    const std::string said = run.Output();
    for (const char* words : {"no display", "nothing was installed, built or started", "desktop session",
                              "Xvfb", "DISPLAY=:99 ./scripts/run"})
        EXPECT_NE(said.find(words), std::string::npos) << "missing \"" << words << "\" in:\n" << said;
    EXPECT_EQ(said.find("Building"), std::string::npos) << said;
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

// `./scripts/run board`: the board host with its pen. The person clicks into the window,
// F9 opens the geometry board, where a circle is drawn with its circle tool; the capture
// menu's "Capture and paste it into the current document", OK in the picture editor, and
// a click on the page: the figure lands there, its top left corner at the click.
TEST_F(ReadmeWalk, BoardRunPastesTheGeometryCaptureWhereThePersonClicks)
{
    ScriptRun run({"board"}, folders / "board.out");
    const auto host = WaitWhileRunning(run, "Board host", kStartTimeout);
    ASSERT_TRUE(host) << "no board host; the run said:\n" << run.Output();
    person.Click(host->x + kHostPanelX, host->y + kHostPanelY);
    ASSERT_TRUE(XTestInput::WaitFor([&] { return person.HasFocus(host->id); }, kStepTimeout))
        << "the board host did not take the keyboard";
    const auto others = [&](int minWidth, int minHeight) {
        std::vector<XTestInput::WindowPlace> found;
        for (const XTestInput::WindowPlace& w : person.Windows(""))
            if (w.id != host->id && w.width >= minWidth && w.height >= minHeight)
                found.push_back(w);
        return found;
    };
    std::optional<XTestInput::WindowPlace> geometry;
    person.Key(XK_F9);
    ASSERT_TRUE(XTestInput::WaitFor(
        [&] {
            const auto found = others(600, 400);
            if (!found.empty())
                geometry = found.front();
            return geometry.has_value();
        },
        kStepTimeout))
        << "F9 did not open the geometry board; the run said:\n"
        << run.Output();
    const int gx = geometry->x, gy = geometry->y;
    const auto toolbar = [&] { return person.Grab(gx + 5, gy + 36, 680, 46); };
    const auto drawing = [&] { return person.Grab(gx + 5, gy + 90, geometry->width - 120, 450); };
    ASSERT_TRUE(XTestInput::WaitFor([&] { return toolbar().Other(0xFFFFFF) > 2000; }, kStepTimeout))
        << "the geometry page did not show";
    // The circle tool (it shows chosen), a click for the centre (its point shows) and one
    // on the circle: the circle shows.
    const auto circleTool = [&] { return person.Grab(gx + kCircleToolX - 15, gy + kCircleToolY - 15, 30, 30); };
    const XTestInput::Shot toolBefore = circleTool();
    person.Click(gx + kCircleToolX, gy + kCircleToolY);
    ASSERT_TRUE(XTestInput::WaitFor([&] { return circleTool().Differing(toolBefore) > 50; }, kStepTimeout))
        << "the circle tool does not show chosen";
    const XTestInput::Shot empty = drawing();
    person.Click(gx + kCircleCentreX, gy + kCircleY);
    ASSERT_TRUE(XTestInput::WaitFor([&] { return drawing().Differing(empty) > 20; }, kStepTimeout))
        << "the centre's point does not show";
    const std::size_t centred = DarkPixels(drawing());
    person.Click(gx + kCircleCentreX + kCircleRadius, gy + kCircleY);
    ASSERT_TRUE(XTestInput::WaitFor([&] { return DarkPixels(drawing()) > centred + 500; }, kStepTimeout))
        << "the circle did not show on the geometry page";

    // The capture menu's first entry, then OK in the picture editor over the screen.
    person.Click(gx + geometry->width - kCaptureFromRight, gy + geometry->height - kCaptureFromBottom);
    std::optional<XTestInput::WindowPlace> menu;
    ASSERT_TRUE(XTestInput::WaitFor(
        [&] {
            for (const XTestInput::WindowPlace& w : others(100, 0))
                if (w.id != geometry->id && w.height < 100)
                    menu = w;
            return menu.has_value();
        },
        kStepTimeout))
        << "the capture menu did not open";
    person.Click(menu->x + menu->width / 2, menu->y + kCaptureMenuFirstRow);
    std::optional<XTestInput::WindowPlace> editor;
    ASSERT_TRUE(XTestInput::WaitFor(
        [&] {
            for (const XTestInput::WindowPlace& w : others(1000, geometry->height + 1))
                editor = w;
            return editor.has_value();
        },
        kStepTimeout))
        << "the picture editor did not open; the run said:\n"
        << run.Output();
    person.Click(editor->x + editor->width - kEditorOkFromRight, editor->y + editor->height - kEditorOkFromBottom);

    // The popup that tells the person to click on the page, alone beside the host.
    std::optional<XTestInput::WindowPlace> hint;
    ASSERT_TRUE(XTestInput::WaitFor(
        [&] {
            const auto found = others(0, 0);
            if (found.size() == 1 && found.front().height < 300)
                hint = found.front();
            return hint.has_value();
        },
        kStepTimeout))
        << "after the capture nothing tells the person to click on the page, or the geometry board stayed";
    // The host's page, its scroll bars left out.
    const int boardX = host->x + kHostBoardLeft;
    const auto page = [&] {
        return person.Grab(boardX, host->y, host->width - kHostBoardLeft - kHostScrollBar, host->height - kHostScrollBar);
    };
    const auto underHint = [&](int x, int y) {
        return x >= hint->x && x < hint->x + hint->width && y >= hint->y && y < hint->y + hint->height;
    };
    // The dark pixels of the page that `before` did not have, the popup's place left out:
    // how many, and their box on the screen.
    struct Box {
        std::size_t count = 0;
        int left = kScreenWidth, top = kScreenHeight, right = -1, bottom = -1;
    };
    const auto newlyDark = [&](const XTestInput::Shot& shot, const XTestInput::Shot& before) {
        Box box;
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x) {
                const int sx = boardX + x, sy = host->y + y;
                if (underHint(sx, sy) || !Dark(shot.At(x, y)) || (!before.Empty() && Dark(before.At(x, y))))
                    continue;
                ++box.count;
                box.left = std::min(box.left, sx);
                box.top = std::min(box.top, sy);
                box.right = std::max(box.right, sx);
                box.bottom = std::max(box.bottom, sy);
            }
        return box;
    };
    // The board has drawn itself again where the geometry board was: a blank page.
    XTestInput::Shot blank;
    ASSERT_TRUE(XTestInput::WaitFor([&] { return newlyDark(blank = page(), {}).count < 100; }, kStepTimeout))
        << "the page is not blank before the click";
    const int clickX = boardX + kPasteAtX, clickY = host->y + kPasteAtY;
    ASSERT_FALSE(underHint(clickX, clickY)) << "the popup is where the person would click";
    person.Click(clickX, clickY);
    Box placed;
    EXPECT_TRUE(XTestInput::WaitFor([&] { return (placed = newlyDark(page(), blank)).count > 300; }, kStepTimeout))
        << "the click did not put the figure on the page: " << placed.count << " pixels turned dark";
    EXPECT_NEAR(placed.left, clickX, 12) << "the figure's left edge is not at the click";
    EXPECT_NEAR(placed.top, clickY, 12) << "the figure's top edge is not at the click";
    EXPECT_LT(placed.right, host->x + host->width - 20) << "the figure runs out of sight";
    EXPECT_LT(placed.bottom, host->y + host->height - 20) << "the figure runs out of sight";
    EXPECT_TRUE(XTestInput::WaitFor([&] { return others(0, 0).empty(); }, kStepTimeout))
        << "the popup stays after the figure was placed";
}

}  // namespace
