// The main program as a process on a private X server: a tutor opens a PDF from the
// document toolbar, as a person does, and reads it with the keys: Page Down scrolls the
// opened page at once, and after the contents list had the keys, a click on the page
// gives them back to it. The places clicked are those of the main window's layout on a
// 1600 x 900 screen.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "inkvale/shell/tests/PrivateFolders.h"
#include "inkvale/shell/tests/TutorSwitchLine.h"
#include "testing/ClassroomServer.h"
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

// The first screen row of the vertical bar's thumb; -1 when none shows.
int ThumbTop(XTestInput& person)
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

TEST(DocumentKeysRun, AnOpenedDocumentScrollsWithTheKeysAndAClickedPageTakesThemBack)
{
    XvfbServer xvfb(kScreenWidth, kScreenHeight);
    ASSERT_TRUE(xvfb.Running());
    XTestInput person(xvfb.Display());
    ASSERT_TRUE(person.Connected());
    PrivateFolders folders;
    TestFolder folder;
    ::setenv("VARSK_RUNTIME_DIR", (folder / "run").c_str(), 1);
    ClassroomServer& server = ClassroomServer::Shared();
    server.Clear();
    const fs::path pdf = folder / "reading.pdf";
    ASSERT_TRUE(WritePdfFixture(pdf.string(), 2));

    const char* platformBefore = std::getenv("QT_QPA_PLATFORM");
    const std::string platform = platformBefore ? platformBefore : "";
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::setenv("DISPLAY", xvfb.Display().c_str(), 1);
    ProgramChild program("Inkvale", TutorSwitchLine(server.Port()), folder / "inkvale.err");
    if (platformBefore)
        ::setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
    else
        ::unsetenv("QT_QPA_PLATFORM");
    ASSERT_TRUE(program.Spawned());
    const auto said = [&] { return TestFolder::Read(folder / "inkvale.err"); };
    ASSERT_TRUE(person.WaitForWindow("Inkvale", 60s)) << said();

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
    ASSERT_TRUE(XTestInput::WaitFor(pageShows, 120s)) << "the opened page does not show:\n" << said();
    int top = -1;
    ASSERT_TRUE(XTestInput::WaitFor([&] { return (top = ThumbTop(person)) >= 0; }, 60s)) << "no scroll bar";

    // Page Down at once, without touching the board first, once the chooser has gone.
    ASSERT_TRUE(XTestInput::WaitFor([&] { return person.Windows("Open").empty(); }, 60s));
    person.Key(XK_Next);
    int down = top;
    EXPECT_TRUE(XTestInput::WaitFor([&] { return (down = ThumbTop(person)) > top + 20; }, 30s))
        << "Page Down did not scroll the opened page: the thumb at row " << down << ", was at " << top;

    // The contents list takes the keys when clicked; a click on the page takes them back,
    // and the arrow keys scroll it.
    person.Click(kListX, kListY);
    person.Click(kPageX, kPageY);
    const int before = ThumbTop(person);
    for (int i = 0; i < 4; ++i)
        person.Key(XK_Up);
    int up = before;
    EXPECT_TRUE(XTestInput::WaitFor([&] { return (up = ThumbTop(person)) >= 0 && up < before - 10; }, 30s))
        << "the arrow keys did not scroll the clicked page: the thumb at row " << up << ", was at " << before;

    program.Terminate();
    ::unsetenv("VARSK_RUNTIME_DIR");
}

}  // namespace
