// Captures taken in the board host on a private X server and placed with a real click,
// as a person does it: the screen capture command, or the geometry board's "paste into
// the current document", then a click on the page; the page must show the captured
// picture there, not a blank page. And F9, which opens the geometry board, pressed as
// soon as the host's window shows; and a file opened there over a drawing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testing/ChildProcess.h"
#include "testing/FileServerAccount.h"
#include "testing/FtpServer.h"
#include "testing/TestFolder.h"
#include "testing/XTestInput.h"
#include "testing/XvfbServer.h"
#include "testing/ReviewPictures.h"

namespace fs = std::filesystem;

namespace {

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 800;
// The board area starts 220 pixels right of the host window's left edge.
constexpr int kBoardLeft = 220;
constexpr std::chrono::seconds kStepBound{60};

// A strong red, as JPEG leaves it.
bool Red(std::uint32_t p)
{
    return ((p >> 16) & 0xFF) > 170 && ((p >> 8) & 0xFF) < 90 && (p & 0xFF) < 90;
}

std::size_t RedPixels(const XTestInput::Shot& shot)
{
    std::size_t n = 0;
    for (std::uint32_t p : shot.pixels)
        n += Red(p);
    return n;
}

class BoardHostCapture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(xvfb.Running());
        ASSERT_TRUE(person.Connected());
    }

    // The board host on the private server, running `script` and staying.
    std::unique_ptr<ChildProcess> StartHost(const std::string& script)
    {
        const fs::path file = folder / "script.txt";
        std::ofstream(file) << script;
        ::setenv("VARSK_LOCAL_APPDATA", folder.Path().c_str(), 1);
        const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
        // The geometry board's page runs in the web engine, which as root needs this.
        ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
        xvfb.UseInThisProcess();
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        const std::string platformBefore = platform ? platform : "";
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        auto host = std::make_unique<ChildProcess>(
            std::vector<std::string>{(fs::current_path() / "boardhost").string(), "--script", file.string(), "--stay"},
            folder / "host.err");
        if (platform)
            ::setenv("QT_QPA_PLATFORM", platformBefore.c_str(), 1);
        else
            ::unsetenv("QT_QPA_PLATFORM");
        if (display.empty())
            ::unsetenv("DISPLAY");
        else
            ::setenv("DISPLAY", display.c_str(), 1);
        ::unsetenv("VARSK_LOCAL_APPDATA");
        ::unsetenv("QTWEBENGINE_DISABLE_SANDBOX");
        return host;
    }

    // The mapped windows other than the host's own, at least `minWidth` wide.
    std::vector<XTestInput::WindowPlace> Popups(unsigned long host, int minWidth, int maxHeight = kScreenHeight)
    {
        std::vector<XTestInput::WindowPlace> found;
        for (const XTestInput::WindowPlace& w : person.Windows(""))
            if (w.id != host && w.width >= minWidth && w.height >= 100 && w.height <= maxHeight &&
                w.width <= kScreenWidth)
                found.push_back(w);
        return found;
    }

    std::string Said() { return TestFolder::Read(folder / "host.err"); }

    // The geometry board over the host's window, once it shows.
    std::optional<XTestInput::WindowPlace> GeometryBoard(unsigned long host)
    {
        std::optional<XTestInput::WindowPlace> viewer;
        XTestInput::WaitFor(
            [&] {
                for (const XTestInput::WindowPlace& w : Popups(host, 600))
                    if (w.height > 400)
                        viewer = w;
                return viewer.has_value();
            },
            kStepBound);
        return viewer;
    }
    XTestInput::Shot GeometryToolbar(const XTestInput::WindowPlace& viewer)
    {
        return person.Grab(viewer.x + 5, viewer.y + 36, 680, 46);
    }
    XTestInput::Shot GeometryPage(const XTestInput::WindowPlace& viewer)
    {
        return person.Grab(viewer.x + 5, viewer.y + 90, viewer.width - 120, 450);
    }
    // The person waits for the geometry page's toolbar, then constructs a circle through
    // its input field, and sees it on the page below the toolbar. `emptyPage`: what of
    // the page was not white before the circle.
    void DrawACircle(const XTestInput::WindowPlace& viewer, std::size_t& emptyPage)
    {
        ASSERT_TRUE(XTestInput::WaitFor([&] { return GeometryToolbar(viewer).Other(0xFFFFFF) > 2000; }, kStepBound))
            << "the geometry page did not show";
        emptyPage = GeometryPage(viewer).Other(0xFFFFFF);
        person.Click(viewer.x + 415, viewer.y + 57);
        for (const char* line : {"A = (0, 0)", "B = (3, 0)", "Circle(A, B)"}) {
            person.Type(line);
            person.Key(XK_Return);
        }
        ASSERT_TRUE(
            XTestInput::WaitFor([&] { return GeometryPage(viewer).Other(0xFFFFFF) > emptyPage + 500; }, kStepBound))
            << "the circle did not show on the geometry page";
    }

    XvfbServer xvfb{kScreenWidth, kScreenHeight};
    XTestInput person{xvfb.Display()};
    TestFolder folder;
};

// The screen capture command: once the screen is taken, the popup tells the person to
// click on the page; one click there puts the picture (with the red stroke that was on
// the screen) on the page and the popup goes.
TEST_F(BoardHostCapture, ScreenCaptureShowsItsHintAndAClickPutsThePictureOnThePage)
{
    // Pen, red, width 8, a stroke on the page; then the screen capture (command 10).
    auto host = StartHost(
        "init\nauthority 3\nview 1\n"
        "command 13\ncommand 24 255\ncommand 25 8\n"
        "drag 420 300 720 360\n"
        "command 10\n");
    const auto window = person.WaitForWindow("Board host", kStepBound);
    ASSERT_TRUE(window) << Said();
    const int boardX = window->x + kBoardLeft;
    const int boardY = window->y;
    const int boardWidth = window->width - kBoardLeft;
    const int boardHeight = window->height;
    const auto board = [&] { return person.Grab(boardX, boardY, boardWidth, boardHeight); };

    // The capture is taken at once (its file is written in the board folder); then the
    // popup shows its hint over the board.
    const auto captureFile = [&] {
        for (const auto& entry : fs::recursive_directory_iterator(folder.Path()))
            if (entry.path().filename().string().rfind("Cap_", 0) == 0)
                return true;
        return false;
    };
    ASSERT_TRUE(XTestInput::WaitFor(captureFile, kStepBound)) << "no capture was written; the host said:\n"
                                                              << Said();
    std::optional<XTestInput::WindowPlace> popup;
    EXPECT_TRUE(XTestInput::WaitFor(
        [&] {
            const auto found = Popups(window->id, 300);
            if (!found.empty())
                popup = found.front();
            return popup.has_value();
        },
        kStepBound))
        << "after the capture nothing tells the person to click on the page; the host said:\n"
        << Said();
    const XTestInput::Shot before = board();
    const std::size_t redBefore = RedPixels(before);
    ASSERT_GT(redBefore, 500u) << "the stroke does not show";

    // A click on the page, left of and above the popup and the stroke.
    const int clickX = boardX + 40, clickY = boardY + 40;
    if (popup)
        ASSERT_TRUE(clickX < popup->x || clickY < popup->y);
    person.Click(clickX, clickY);
    // The picture of the screen lies from the click over the page: the page changed, and
    // the stroke shows where the picture holds it, away from where it was drawn.
    std::size_t changed = 0, newRed = 0;
    EXPECT_TRUE(XTestInput::WaitFor(
        [&] {
            const XTestInput::Shot placed = board();
            changed = placed.Differing(before);
            newRed = 0;
            for (std::size_t i = 0; i < placed.pixels.size(); ++i)
                newRed += Red(placed.pixels[i]) && !Red(before.pixels[i]);
            return changed > 5000 && newRed > 500;
        },
        kStepBound))
        << "the click did not put the captured picture on the page: " << changed << " pixels changed, " << newRed
        << " newly red";
    EXPECT_TRUE(XTestInput::WaitFor([&] { return Popups(window->id, 300).empty(); }, kStepBound))
        << "the popup stays after the capture was placed";
    if (HasFailure() && !ReviewFolder().empty())
        board().SavePpm(ReviewFile("boardhost_capture.ppm"));
}

// The geometry board's capture menu, "paste into the current document": the picture
// editor's OK hands the picture to the board, the popup tells the person to click on the
// page, and one click puts the figure there, its corner where the person clicked.
TEST_F(BoardHostCapture, GeometryCapturePastedIntoTheCurrentPageShowsWhereThePersonClicks)
{
    auto host = StartHost("init\nauthority 3\nview 1\nggb 1\n");
    const auto window = person.WaitForWindow("Board host", kStepBound);
    ASSERT_TRUE(window) << Said();
    // The geometry board over the board area, once its toolbar shows.
    const std::optional<XTestInput::WindowPlace> viewer = GeometryBoard(window->id);
    ASSERT_TRUE(viewer) << "the geometry board did not open; the host said:\n" << Said();
    std::size_t emptyPage = 0;
    ASSERT_NO_FATAL_FAILURE(DrawACircle(*viewer, emptyPage));
    // Its capture menu button at the bottom right, then the menu's first entry.
    const int captureX = viewer->x + viewer->width - 59, captureY = viewer->y + viewer->height - 20;
    std::optional<XTestInput::WindowPlace> menu;
    ASSERT_TRUE(XTestInput::WaitFor(
        [&] {
            person.Click(captureX, captureY);
            return XTestInput::WaitFor(
                [&] {
                    for (const XTestInput::WindowPlace& w : person.Windows(""))
                        if (w.id != window->id && w.id != viewer->id && w.height < 100 && w.width > 100)
                            menu = w;
                    return menu.has_value();
                },
                std::chrono::seconds(5));
        },
        kStepBound))
        << "the capture menu did not open";
    person.Click(menu->x + menu->width / 2, menu->y + 11);
    // The picture editor over the screen; its OK hands the picture on.
    std::optional<XTestInput::WindowPlace> editor;
    ASSERT_TRUE(XTestInput::WaitFor(
        [&] {
            for (const XTestInput::WindowPlace& w : Popups(window->id, 1000))
                if (w.id != viewer->id && w.height > viewer->height)
                    editor = w;
            return editor.has_value();
        },
        kStepBound))
        << "the picture editor did not open; the host said:\n"
        << Said();
    person.Click(editor->x + editor->width - 125, editor->y + editor->height - 19);

    const int boardX = window->x + kBoardLeft;
    const auto board = [&] { return person.Grab(boardX, window->y, window->width - kBoardLeft, window->height); };
    // The popup with the hint to click, small over the board.
    std::optional<XTestInput::WindowPlace> hint;
    EXPECT_TRUE(XTestInput::WaitFor(
        [&] {
            const auto found = Popups(window->id, 300, 300);
            if (found.size() == 1)
                hint = found.front();
            return hint.has_value();
        },
        kStepBound))
        << "after the capture nothing tells the person to click on the page; the host said:\n"
        << Said();
    ASSERT_TRUE(XTestInput::WaitFor([&] { return person.Windows("").size() <= 2; }, kStepBound))
        << "the geometry board or the editor stayed";
    // The page's dark pixels (lines, text), those under the popup left out.
    const auto darkOnPage = [&] {
        const XTestInput::Shot shot = board();
        std::size_t n = 0;
        for (int y = 0; y < shot.height; ++y)
            for (int x = 0; x < shot.width; ++x) {
                const int sx = boardX + x, sy = window->y + y;
                if (hint && sx >= hint->x && sx < hint->x + hint->width && sy >= hint->y && sy < hint->y + hint->height)
                    continue;
                const std::uint32_t p = shot.At(x, y);
                n += ((p >> 16) & 0xFF) < 96 && ((p >> 8) & 0xFF) < 96 && (p & 0xFF) < 96;
            }
        return n;
    };
    // Once the board has drawn itself again where the geometry board was, the page is
    // blank (the scroll bars' arrows aside): the picture is not there before the click.
    std::size_t darkBefore = 0;
    ASSERT_TRUE(XTestInput::WaitFor([&] { return (darkBefore = darkOnPage()) < 100; }, kStepBound))
        << darkBefore << " dark pixels on the page before the click";
    // A click on the page, left of and above the popup and away from the page's corner:
    // the picture shows the circle from there on, whole and in sight.
    const int clickX = boardX + 150, clickY = window->y + 150;
    if (hint)
        ASSERT_TRUE(clickX < hint->x || clickY < hint->y) << "the popup is where the person would click";
    const XTestInput::Shot blank = board();
    person.Click(clickX, clickY);
    std::size_t darkAfter = 0;
    EXPECT_TRUE(XTestInput::WaitFor([&] { return (darkAfter = darkOnPage()) > darkBefore + 300; }, kStepBound))
        << "the click did not put the geometry picture on the page: " << darkAfter << " dark pixels, "
        << darkBefore << " before";
    // Where the figure landed: the box of the pixels that turned dark (the popup's place
    // left out), on the screen.
    const XTestInput::Shot placed = board();
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    for (int y = 0; y < placed.height; ++y)
        for (int x = 0; x < placed.width; ++x) {
            const int sx = boardX + x, sy = window->y + y;
            if (hint && sx >= hint->x && sx < hint->x + hint->width && sy >= hint->y && sy < hint->y + hint->height)
                continue;
            const auto dark = [](std::uint32_t p) {
                return ((p >> 16) & 0xFF) < 96 && ((p >> 8) & 0xFF) < 96 && (p & 0xFF) < 96;
            };
            if (!dark(placed.At(x, y)) || dark(blank.At(x, y)))
                continue;
            left = std::min(left, sx);
            top = std::min(top, sy);
            right = std::max(right, sx);
            bottom = std::max(bottom, sy);
        }
    ASSERT_GE(right, 0) << "nothing turned dark";
    EXPECT_NEAR(left, clickX, 12) << "the figure's left edge is not at the click";
    EXPECT_NEAR(top, clickY, 12) << "the figure's top edge is not at the click";
    EXPECT_LT(right, window->x + window->width - 20) << "the figure runs out of sight";
    EXPECT_LT(bottom, window->y + window->height - 20) << "the figure runs out of sight";
    EXPECT_TRUE(XTestInput::WaitFor([&] { return Popups(window->id, 300, 300).empty(); }, kStepBound))
        << "the popup stays after the picture was placed";
    if (HasFailure() && !ReviewFolder().empty())
        board().SavePpm(ReviewFile("boardhost_geometry_capture.ppm"));
}

// F9 pressed as soon as the host's window shows, while its start lines still run: a
// later start line (a tool chosen) would hide the geometry board again, so the key takes
// effect once they are done and the geometry board shows and stays.
TEST_F(BoardHostCapture, F9PressedWhileTheStartLinesRunOpensTheGeometryBoardOnceTheyAreDone)
{
    // Start lines that take a few seconds, each letting the window's events through
    // (pictures of the window), then the pen chosen, and a mark that they are done.
    const fs::path done = folder / "started.png";
    std::string script = "init\nauthority 3\nview 1\n";
    for (int i = 0; i < 150; ++i)
        script += "screenshot " + (folder / "starting.png").string() + "\n";
    script += "command 13\nscreenshot " + done.string() + "\n";
    auto host = StartHost(script);
    const auto window = person.WaitForWindow("Board host", kStepBound);
    ASSERT_TRUE(window) << Said();
    // A click into the page list gives the window the keyboard, then F9.
    person.Click(window->x + 100, window->y + 400);
    ASSERT_TRUE(XTestInput::WaitFor([&] { return person.HasFocus(window->id); }, kStepBound));
    person.Key(XK_F9);
    ASSERT_FALSE(fs::exists(done)) << "the start lines were done before F9: the case was not met";
    ASSERT_TRUE(XTestInput::WaitFor([&] { return fs::exists(done); }, kStepBound)) << Said();
    const auto geometry = [&] {
        for (const XTestInput::WindowPlace& w : Popups(window->id, 600))
            if (w.height > 400)
                return true;
        return false;
    };
    EXPECT_TRUE(XTestInput::WaitFor(geometry, kStepBound))
        << "the geometry board is not on screen after the start lines; the host said:\n"
        << Said();
}

// A circle drawn on the geometry board opened with F9, before any document, then a .ggb
// file opened from the disk through the document menu: the file shows, and the drawing
// is kept as a document of its own, which the document selector brings back.
TEST_F(BoardHostCapture, OpeningAFileKeepsTheDrawingOnTheGeometryBoardAsADocument)
{
    // An empty geometry document to open: the circle must go from the page as it opens.
    const fs::path opened = folder / "Lines.ggb";
    fs::copy_file(fs::current_path() / "files" / "nullpage.ggb", opened);
    // The board of the teacher t01 on the FTP test server, as `./scripts/run board`
    // starts it: its geometry board holds the teacher's documents.
    FtpServer server;
    ASSERT_TRUE(server.Running()) << server.Error();
    FileServerAccount account(server);
    auto host = StartHost("init\nfile-server 127.0.0.1 " + std::to_string(server.Port()) +
                          " 1 1 t01 Teacher\nauthority 3\nview 1\n");
    const auto window = person.WaitForWindow("Board host", kStepBound);
    ASSERT_TRUE(window) << Said();
    person.Click(window->x + 100, window->y + 400);
    ASSERT_TRUE(XTestInput::WaitFor([&] { return person.HasFocus(window->id); }, kStepBound));
    person.Key(XK_F9);
    const std::optional<XTestInput::WindowPlace> viewer = GeometryBoard(window->id);
    ASSERT_TRUE(viewer) << "the geometry board did not open; the host said:\n" << Said();
    std::size_t emptyPage = 0;
    ASSERT_NO_FATAL_FAILURE(DrawACircle(*viewer, emptyPage));
    const auto page = [&] { return GeometryPage(*viewer); };
    const auto circleShown = [&] { return page().Other(0xFFFFFF) > emptyPage + 500; };

    // The document menu (bottom left, beside the selector): its fourth entry, past the
    // separator, opens a file from the disk.
    std::optional<XTestInput::WindowPlace> menu;
    ASSERT_TRUE(XTestInput::WaitFor(
        [&] {
            person.Click(viewer->x + 355, viewer->y + viewer->height - 20);
            return XTestInput::WaitFor(
                [&] {
                    for (const XTestInput::WindowPlace& w : person.Windows(""))
                        if (w.id != window->id && w.id != viewer->id && w.height < 200 && w.width > 100)
                            menu = w;
                    return menu.has_value();
                },
                std::chrono::seconds(5));
        },
        kStepBound))
        << "the document menu did not open";
    for (int i = 0; i < 3; ++i)
        person.Key(XK_Down);
    person.Key(XK_Return);
    std::optional<XTestInput::WindowPlace> chooser;
    ASSERT_TRUE(XTestInput::WaitFor(
        [&] {
            for (const XTestInput::WindowPlace& w : Popups(window->id, 300))
                if (w.id != viewer->id && w.height >= 200)
                    chooser = w;
            return chooser.has_value() && person.HasFocus(chooser->id);
        },
        kStepBound))
        << "no file chooser opened; the host said:\n"
        << Said();
    person.Type(opened.string());
    person.Key(XK_Return);

    // The file shows: the page is empty again.
    EXPECT_TRUE(XTestInput::WaitFor([&] { return page().Other(0xFFFFFF) < emptyPage + 200; }, kStepBound))
        << "the opened document does not show; the host said:\n"
        << Said();
    // The drawing is a document of its own, first in the selector: chosen there, the
    // circle shows again.
    const int selectorX = viewer->x + 150, selectorY = viewer->y + viewer->height - 20;
    person.Click(selectorX, selectorY);
    std::optional<XTestInput::WindowPlace> list;
    ASSERT_TRUE(XTestInput::WaitFor(
        [&] {
            for (const XTestInput::WindowPlace& w : person.Windows(""))
                if (w.id != window->id && w.id != viewer->id && w.width > 100 && w.height < 200)
                    list = w;
            return list.has_value();
        },
        kStepBound))
        << "the document selector did not open";
    person.Key(XK_Home);
    person.Key(XK_Return);
    EXPECT_TRUE(XTestInput::WaitFor(circleShown, kStepBound)) << "the kept drawing is not in the selector";
    if (HasFailure() && !ReviewFolder().empty())
        person.GrabScreen().SavePpm(ReviewFile("boardhost_geometry_open.ppm"));
}

}  // namespace
