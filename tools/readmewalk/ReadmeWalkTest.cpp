// The README's runs walked as a new user walks them, under a private X server with
// real pointer and key events: `./scripts/run` opens the login dialog, whose web login
// shows its page (as root too); the tutor logs in; a stroke and Esc leave the board
// where it was; a wheel turn down moves the scroll bar's thumb down; a PDF opened from
// the menu lands as a page on the FTP test server; a PDF uploaded to the class contents
// opens again from the server, and a picture uploaded there opens as a local copy
// through the image editor; a lesson recorded against the run's own sound server is
// handed in to a student's folder (the file on the FTP test server, its request in the
// gate's log, and the program's word that it is done); the Web tab opens its view, which
// shows the page of a typed address, and its capture puts that page (not a blank one)
// on the board; a second `./scripts/run` builds nothing, starts no server and lets the
// program say that it already runs.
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
#include <ctime>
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
// The open drop-down's entries with a submenu, below the drop-down's top: "Open from the
// server" and "Open a local copy"; each submenu's first entry is "Class contents".
constexpr int kFromServerRow = 32, kLocalCopyRow = 78, kSubmenuFirstRow = 11;
// The server folder dialog (595 x 390): its list, and its Upload button.
constexpr int kFolderListLeft = 12, kFolderListTop = 54, kFolderListWidth = 476, kFolderListHeight = 274;
constexpr int kUploadX = 66, kUploadY = 356;
// The image editor over the screen: its OK button from the window's bottom right.
constexpr int kEditorOkFromRight = 125, kEditorOkFromBottom = 19;
// The title bar's record and stop buttons, and the recording time beside them.
constexpr int kRecordX = 62, kStopX = 108, kRecordY = 49;
constexpr int kClockLeft = 125, kClockTop = 40, kClockWidth = 60, kClockHeight = 16;
// The assignment folder browser (595 x 390): the second student's row (the students sort
// by grade and class: [1학년 3반]박서연, HANBIT-S02) and OK.
constexpr int kStudentRowX = 110, kStudentRowY = 110, kBrowserOkX = 541, kBrowserOkY = 68;
// A message box's buttons from its bottom right: Yes of Yes/No, and OK alone.
constexpr int kYesFromRight = 144, kOkFromRight = 60, kBoxButtonFromBottom = 35;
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

// How many pixels of a shot are the block's green.
std::size_t GreenPixels(const XTestInput::Shot& shot)
{
    std::size_t n = 0;
    for (std::uint32_t p : shot.pixels) {
        const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        n += g > 100 && r < 70 && b < 70;
    }
    return n;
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
        // No sound server answers here: the default run starts its own.
        ::setenv("PULSE_SERVER", ("unix:" + (folders / "no-sound-server").string()).c_str(), 1);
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
    XTestInput::Shot FolderList(const XTestInput::WindowPlace& dialog)
    {
        return person.Grab(dialog.x + kFolderListLeft, dialog.y + kFolderListTop, kFolderListWidth, kFolderListHeight);
    }
    // Upload in the server folder dialog, `file` typed into its chooser: true once the
    // file is on the FTP test server as `serverFile` and the person has found it in the
    // list and double-clicked it.
    bool UploadAndOpen(const XTestInput::WindowPlace& dialog, const fs::path& file, const fs::path& serverFile)
    {
        const XTestInput::Shot listed = FolderList(dialog);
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
        // Listed again with the new row: the person clicks into the list and types the
        // file's name, which selects its row, and double-clicks the row.
        if (!XTestInput::WaitFor([&] { return FolderList(dialog).Differing(listed) > 100; }, kStepTimeout)) {
            ADD_FAILURE() << "the list did not show the uploaded file";
            return false;
        }
        person.Click(dialog.x + kFolderListLeft + 90, dialog.y + kFolderListTop + kFolderListHeight - 24);
        person.Type(file.filename().string());
        int row = -1;
        if (!XTestInput::WaitFor([&] { return (row = SelectedRow(FolderList(dialog), dialog.y + kFolderListTop)) > 0; },
                                 kStepTimeout)) {
            ADD_FAILURE() << "typing the file's name selected no row";
            return false;
        }
        person.Click(dialog.x + kFolderListLeft + 90, row);
        person.Click(dialog.x + kFolderListLeft + 90, row);
        return true;
    }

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

    // Class contents on the server: "Open from the server", "Class contents", Upload of a
    // PDF, and the uploaded file opened again from the list: its page (a large dark
    // block) shows on the board. The names are new on each walk: the run keeps the FTP
    // test server's files.
    const std::string stamp = std::to_string(std::time(nullptr)) + "-" + std::to_string(::getpid());
    const fs::path contents = files / "Contents" / "HANBIT-T01";
    const fs::path lesson = folders / ("lesson-" + stamp + ".pdf");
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
    const fs::path picture = folders / ("picture-" + stamp + ".bmp");
    WriteGreenBlock(picture, 400, 300);
    {
        const auto dialog = OpenClassContents(kLocalCopyRow);
        ASSERT_TRUE(dialog) << "no server folder dialog for a local copy of the class contents";
        ASSERT_TRUE(UploadAndOpen(*dialog, picture, contents / (picture.filename().string() + "_HANBIT-T01")));
        const auto editor = person.WaitForWindow("", kStepTimeout, [](const XTestInput::WindowPlace& w) {
            return w.width == kScreenWidth && w.height > 600 && w.height < kScreenHeight;
        });
        ASSERT_TRUE(editor) << "the local copy did not open in the image editor";
        ASSERT_TRUE(XTestInput::WaitFor([&] { return GreenPixels(person.GrabScreen()) > 50000; }, kStepTimeout))
            << "the image editor does not show the picture";
        person.Click(editor->x + editor->width - kEditorOkFromRight, editor->y + editor->height - kEditorOkFromBottom);
        EXPECT_TRUE(XTestInput::WaitFor([&] { return GreenPixels(Board()) > 50000; }, seconds(120)))
            << "the local copy does not show on the board (" << GreenPixels(Board()) << " green pixels)";
    }

    // A lesson recorded with the title bar's buttons against the run's sound server,
    // handed in to a student's folder: record (the file name offered is taken), two
    // seconds, stop, yes to the upload question, the student's folder selected in the
    // folder browser and OK. The video lands in the folder on the FTP test server, its
    // request in the gate's log, and the program says so.
    const fs::path student = files / "_NOTE_" / "HANBIT-T01" / "[1학년 3반]박서연(HANBIT-S02)_HANBIT-T01";
    const fs::path gateLog = fs::path(SourceDir()) / "build/run/gate.log";
    const std::set<std::string> handedBefore = FilesUnder(student);
    const std::string gateBefore = TestFolder::Read(gateLog);
    {
        person.Click(kRecordX, kRecordY);
        const auto save = person.WaitForWindow("Save", kStepTimeout);
        ASSERT_TRUE(save) << "record asks for no file name; the run said:\n" << run.Output();
        ASSERT_TRUE(XTestInput::WaitFor([&] { return person.HasFocus(save->id); }, kStepTimeout));
        person.Key(XK_Return);
        const auto clock = [&] { return person.Grab(kClockLeft, kClockTop, kClockWidth, kClockHeight); };
        XTestInput::Shot shown = clock();
        for (int second = 0; second < 2; ++second) {
            ASSERT_TRUE(XTestInput::WaitFor([&] { return clock().Differing(shown) > 0; }, kStepTimeout))
                << "the recording time does not run: no recording";
            shown = clock();
        }
        person.Click(kStopX, kRecordY);
        const auto question = WaitForSmallWindow(0);
        ASSERT_TRUE(question) << "no question after the recording";
        person.Click(question->x + question->width - kYesFromRight, question->y + question->height - kBoxButtonFromBottom);
        const auto browser = person.WaitForWindow("Select assignment folder", kStepTimeout);
        ASSERT_TRUE(browser) << "no assignment folder browser";
        // The students' folders are listed once the second row shows its name.
        ASSERT_TRUE(XTestInput::WaitFor(
            [&] { return DarkPixels(person.Grab(browser->x + 40, browser->y + kStudentRowY - 7, 150, 14)) > 20; },
            kStepTimeout))
            << "the folder browser lists no students' folders";
        person.Click(browser->x + kStudentRowX, browser->y + kStudentRowY);
        person.Click(browser->x + kBrowserOkX, browser->y + kBrowserOkY);
        std::string video;
        ASSERT_TRUE(XTestInput::WaitFor(
            [&] {
                for (const std::string& f : FilesUnder(student))
                    if (!handedBefore.count(f) && f.size() > 4 && f.compare(f.size() - 4, 4, ".mp4") == 0)
                        video = f;
                return !video.empty();
            },
            seconds(120)))
            << "no video reached the student's folder " << student;
        const std::string name = fs::path(video).filename().string();
        const std::string ascii = name.substr(name.find('('));  // the request's log escapes the rest
        EXPECT_TRUE(XTestInput::WaitFor(
            [&] {
                const std::string log = TestFolder::Read(gateLog);
                return log.size() > gateBefore.size() && log.find("ToMP4V3", gateBefore.size()) != std::string::npos &&
                       log.find(ascii, gateBefore.size()) != std::string::npos;
            },
            kStepTimeout))
            << "no request for " << name << " in " << gateLog;
        // The notice that waited for the upload gives way to the message that says it is done.
        const auto done = WaitForSmallWindow(0, [](const XTestInput::WindowPlace& w) { return w.height > 100; });
        ASSERT_TRUE(done) << "the program did not say that the video was handed in";
        EXPECT_TRUE(XTestInput::WaitFor([&] { return person.Windows("Select assignment folder").empty(); }, kStepTimeout));
        person.Click(done->x + done->width - kOkFromRight, done->y + done->height - kBoxButtonFromBottom);
        EXPECT_TRUE(XTestInput::WaitFor(
            [&] {
                for (const auto& w : person.Windows("Inkvale"))
                    if (w.id == done->id)
                        return false;
                return true;
            },
            kStepTimeout));
    }
    ASSERT_TRUE(WaitForMainWindow(run, "Inkvale", seconds(1))) << "the program ended; the run said:\n" << run.Output();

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
    // The lock comes first: no package check, no build beside the running programs.
    EXPECT_EQ(second.Output().find("Building the programs"), std::string::npos) << second.Output();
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
