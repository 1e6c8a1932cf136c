// The main program as a process on a private X server, read with the keys as a person
// reads a new page on the board: a tutor opens a PDF from the document toolbar, and Page
// Down scrolls the opened page at once; after the contents list had the keys, a click on
// the page gives them back to it. A web page captured from the Web tab's toolbar lands on
// the board, which shows it and scrolls it with Page Down without a click first. The
// places clicked are those of the main window's layout on a 1600 x 900 screen.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "inkvale/shell/tests/PrivateFolders.h"
#include "inkvale/shell/tests/TutorSwitchLine.h"
#include "testing/ClassroomServer.h"
#include "testing/HttpServer.h"
#include "testing/PdfFixture.h"
#include "testing/ProgramChild.h"
#include "testing/TestFolder.h"
#include "testing/XvfbServer.h"

// Xlib's macros (None, Bool, Status) would break the headers before it.
#include "testing/XTestInput.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr int kScreenWidth = 1600, kScreenHeight = 900;
constexpr int kOpenMenuX = 561, kOpenMenuY = 48;    // the document toolbar's open drop-down
constexpr int kOpenLocalX = 610, kOpenLocalY = 71;  // its first entry, "Open local file..."
constexpr int kPageX = 300, kPageY = 450;           // on the opened page
constexpr int kListX = 1450, kListY = 400;          // the contents list, below its rows
// The board's vertical scroll bar; its thumb is drawn in this grey.
constexpr int kBarLeft = 1364, kBarRight = 1386, kBarTop = 95, kBarBottom = 810;
constexpr std::uint32_t kThumb = 0xB8B8B8;
// The Web tab, the inside of the web toolbar's address field and its capture button;
// the board's area, where the web view shows its page too.
constexpr int kWebTabX = 409, kWebTabY = 50;
constexpr int kAddressLeft = 580, kAddressTop = 42, kAddressWidth = 300, kAddressHeight = 12;
constexpr int kWebCaptureX = 973, kWebCaptureY = 48;
constexpr int kToolbarLeft = 450, kToolbarTop = 35, kToolbarRight = 1100, kToolbarBottom = 62;
constexpr int kBoardLeft = 30, kBoardTop = 95, kBoardRight = 1350, kBoardBottom = 810;
// A web page several screens high: green bands on white, so every part of it shows
// some green.
constexpr const char* kTallPage =
    "<!DOCTYPE html><html><head><title>Tall</title></head><body style=\"margin:0;background:#ffffff\">"
    "<div style=\"height:3600px;background:repeating-linear-gradient(#00a000 0 200px,#ffffff 200px 300px)\">"
    "</div></body></html>";

class BoardKeysRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(xvfb.Running());
        ASSERT_TRUE(person.Connected());
        ::setenv("VARSK_RUNTIME_DIR", (folder / "run").c_str(), 1);
    }
    void TearDown() override
    {
        if (program)
            program->Terminate();
        ::unsetenv("VARSK_RUNTIME_DIR");
    }

    // The main program as the tutor, on the private X server, once its window shows.
    void StartProgram()
    {
        ClassroomServer& server = ClassroomServer::Shared();
        server.Clear();
        const char* platformBefore = std::getenv("QT_QPA_PLATFORM");
        const std::string platform = platformBefore ? platformBefore : "";
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ::setenv("DISPLAY", xvfb.Display().c_str(), 1);
        program = std::make_unique<ProgramChild>("Inkvale", TutorSwitchLine(server.Port()), folder / "inkvale.err");
        if (platformBefore)
            ::setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
        else
            ::unsetenv("QT_QPA_PLATFORM");
        ASSERT_TRUE(program->Spawned());
        ASSERT_TRUE(person.WaitForWindow("Inkvale", 60s)) << Said();
    }

    std::string Said() { return TestFolder::Read(folder / "inkvale.err"); }

    // The first screen row of the vertical bar's thumb; -1 when none shows.
    int ThumbTop()
    {
        const XTestInput::Shot bar = person.Grab(kBarLeft, kBarTop, kBarRight - kBarLeft, kBarBottom - kBarTop);
        for (int y = 0; y < bar.height; ++y) {
            int thumb = 0;
            for (int x = 0; x < bar.width; ++x)
                thumb += (bar.At(x, y) & 0xFFFFFF) == kThumb;
            if (thumb >= bar.width / 3)
                return kBarTop + y;
        }
        return -1;
    }

    // Page Down, pressed without touching the board first, moves the thumb from `top`
    // down by more than a little.
    void ExpectPageDownScrolls(int top, const char* page)
    {
        person.Key(XK_Next);
        int down = top;
        EXPECT_TRUE(XTestInput::WaitFor([&] { return (down = ThumbTop()) > top + 20; }, 30s))
            << "Page Down did not scroll the " << page << ": the thumb at row " << down << ", was at " << top;
    }

    XvfbServer xvfb{kScreenWidth, kScreenHeight};
    XTestInput person{xvfb.Display()};
    PrivateFolders folders;
    TestFolder folder;
    std::unique_ptr<ProgramChild> program;
};

TEST_F(BoardKeysRun, AnOpenedDocumentScrollsWithTheKeysAndAClickedPageTakesThemBack)
{
    const fs::path pdf = folder / "reading.pdf";
    ASSERT_TRUE(WritePdfFixture(pdf.string(), 2));
    ASSERT_NO_FATAL_FAILURE(StartProgram());

    // Open local file... from the document toolbar, the PDF typed into the chooser. A
    // person whose first click came before the toolbar was ready clicks again.
    const auto dropDown = [&] {
        person.Click(kOpenMenuX, kOpenMenuY);
        return bool(person.WaitForWindow(
            "Inkvale", 5s, [](const XTestInput::WindowPlace& w) { return w.width < 400 && w.height < 200; }));
    };
    ASSERT_TRUE(XTestInput::WaitFor(dropDown, 60s)) << "the open drop-down did not open";
    person.Click(kOpenLocalX, kOpenLocalY);
    const auto chooser = person.WaitForWindow("Open", 60s);
    ASSERT_TRUE(chooser) << "no file dialog";
    ASSERT_TRUE(XTestInput::WaitFor([&] { return person.HasFocus(chooser->id); }, 60s));
    person.Type(pdf.string());
    person.Key(XK_Return);
    // Its first page on the board, from the top.
    const auto pageShows = [&] {
        const XTestInput::Shot at = person.Grab(kPageX, kPageY, 1, 1);
        const QColor seen((at.pixels.empty() ? 0 : at.pixels[0]) | 0xFF000000u);
        const QColor want = PdfPageColour(0);
        return std::abs(seen.red() - want.red()) < 24 && std::abs(seen.green() - want.green()) < 24 &&
               std::abs(seen.blue() - want.blue()) < 24;
    };
    ASSERT_TRUE(XTestInput::WaitFor(pageShows, 120s)) << "the opened page does not show:\n" << Said();
    int top = -1;
    ASSERT_TRUE(XTestInput::WaitFor([&] { return (top = ThumbTop()) >= 0; }, 60s)) << "no scroll bar";

    // Page Down at once, without touching the board first, once the chooser has gone.
    ASSERT_TRUE(XTestInput::WaitFor([&] { return person.Windows("Open").empty(); }, 60s));
    ExpectPageDownScrolls(top, "opened page");

    // The contents list takes the keys when clicked; a click on the page takes them back,
    // and the arrow keys scroll it.
    person.Click(kListX, kListY);
    person.Click(kPageX, kPageY);
    const int before = ThumbTop();
    for (int i = 0; i < 4; ++i)
        person.Key(XK_Up);
    int up = before;
    EXPECT_TRUE(XTestInput::WaitFor([&] { return (up = ThumbTop()) >= 0 && up < before - 10; }, 30s))
        << "the arrow keys did not scroll the clicked page: the thumb at row " << up << ", was at " << before;
}

TEST_F(BoardKeysRun, ACapturedWebPageScrollsWithPageDownWithoutAClick)
{
    HttpServer pages;
    ASSERT_TRUE(pages.Running()) << pages.Error();
    TestFolder::Write(pages.Root() / "tall.html", kTallPage);
    ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ::unsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    const auto board = [&] {
        return person.Grab(kBoardLeft, kBoardTop, kBoardRight - kBoardLeft, kBoardBottom - kBoardTop);
    };

    // The Web tab, the page's address typed into the web toolbar's field (once it shows)
    // and Enter: the page shows in the web view.
    const auto toolbar = [&] {
        return person.Grab(kToolbarLeft, kToolbarTop, kToolbarRight - kToolbarLeft, kToolbarBottom - kToolbarTop);
    };
    const auto addressField = [&] { return person.Grab(kAddressLeft, kAddressTop, kAddressWidth, kAddressHeight); };
    // The document toolbar as it shows once the board shows its first page.
    ASSERT_TRUE(XTestInput::WaitFor([&] { return ThumbTop() >= 0; }, 60s)) << "the board shows no page";
    const XTestInput::Shot documentBar = toolbar();
    ASSERT_TRUE(XTestInput::WaitFor(
        [&] {
            person.Click(kWebTabX, kWebTabY);
            return XTestInput::WaitFor([&] { return toolbar().Differing(documentBar) > 1000; }, 5s);
        },
        60s))
        << "the Web tab did not switch the toolbar:\n" << Said();
    ASSERT_TRUE(XTestInput::WaitFor([&] { return addressField().Other(0xFFFFFF) == 0; }, 30s))
        << "no empty address field on the web toolbar";
    // The starting engine may take the keys from the field once more while it sets up
    // its view: a person whose typing did not land clicks into the field again, selects
    // what is there and types the address anew.
    ASSERT_TRUE(XTestInput::WaitFor(
        [&] {
            person.Click(kAddressLeft + kAddressWidth / 2, kAddressTop + kAddressHeight / 2);
            person.Key(XK_a, {XK_Control_L});
            person.Type(pages.BaseUrl() + "tall.html");
            person.Key(XK_Return);
            return XTestInput::WaitFor([&] { return board().Green() > 100000; }, 10s);
        },
        90s))
        << "the web view did not show the page:\n" << Said();
    ASSERT_EQ(ThumbTop(), -1) << "a scroll bar shows before the capture";

    // The capture puts the page on the board, which shows it from its top with its
    // scroll bar; Page Down, pressed without a click on the board, scrolls it.
    person.Click(kWebCaptureX, kWebCaptureY);
    int top = -1;
    ASSERT_TRUE(XTestInput::WaitFor([&] { return (top = ThumbTop()) >= 0 && board().Green() > 100000; }, 60s))
        << "the captured page does not show on the board with its scroll bar:\n" << Said();
    ExpectPageDownScrolls(top, "captured web page");
}

}  // namespace
