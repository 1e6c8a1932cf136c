// Captures taken in the board host on a private X server and placed with a real click,
// as a person does it: the screen capture command, then a click on the page; the page
// must show the captured picture there, not a blank page.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testing/ChildProcess.h"
#include "testing/TestFolder.h"
#include "testing/XTestInput.h"
#include "testing/XvfbServer.h"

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
        return host;
    }

    // The mapped windows other than the host's own, at least `minWidth` wide.
    std::vector<XTestInput::WindowPlace> Popups(unsigned long host, int minWidth)
    {
        std::vector<XTestInput::WindowPlace> found;
        for (const XTestInput::WindowPlace& w : person.Windows(""))
            if (w.id != host && w.width >= minWidth && w.height >= 100 && w.width < kScreenWidth)
                found.push_back(w);
        return found;
    }

    std::string Said() { return TestFolder::Read(folder / "host.err"); }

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
    if (HasFailure())
        board().SavePpm((fs::current_path() / ".." / "test-artifacts" / "boardhost_capture.ppm").string());
}

}  // namespace
