// The main program as a person meets it: Inkvale started as its own process on a private
// X server against the classroom test server, logged in through its login dialog with
// real key presses and clicks, then every control of the table below looked at (its
// picture on the screen, inside its window) and clicked, every drop-down item chosen,
// menu entries taken, and the program closed with its close button. After each step the
// program must still live and answer.
#include <gtest/gtest.h>


#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "inkvale/shell/BoardSideWnds.h"
#include "inkvale/shell/BoardToolMapping.h"
#include "inkvale/shell/DlgLogin.h"
#include "inkvale/shell/DocShareToolBarWnd.h"
#include "inkvale/shell/DocShareToolWnd.h"
#include "inkvale/shell/PresentDlg.h"
#include "inkvale/shell/WebShareToolBarWnd.h"
#include "inkvale/shell/WritingToolWnd.h"
#include "inkvale/shell/ZephaMainControl.h"
#include "inkvale/shell/tests/PrivateFolders.h"
#include "inkvale/tests/ScreenPictures.h"
#include "inkvale/ui/InkvaleSkinTables.h"
#include "inkvale/ui/tests/InkvaleTestSupport.h"
#include "platform/TextCodec.h"
#include "slatehall/contents/transfer/TransferTexts.h"
#include "testing/ClassroomServer.h"
#include "testing/FtpServer.h"
#include "testing/MediaProbe.h"
#include "testing/PollUntil.h"
#include "testing/ProgramChild.h"
#include "testing/RecordingRig.h"
#include "testing/ReviewPictures.h"
#include "testing/TestFolder.h"
#include "uikit/Language.h"
#include "inkvale/tests/XDesk.h"  // Xlib last

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr int kScreenWidth = 1366;
constexpr int kScreenHeight = 900;
// The side pane's width on the right of the main window, its border included.
constexpr int kSidePaneWidth = 205;
// Below this line the title band ends and the board view starts.
constexpr int kTitleBandBottom = 70;
// A bound for anything the program does on one click, on a loaded machine.
constexpr auto kStepBound = 30s;

template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds timeout = kStepBound)
{
    return PollUntil(condition, timeout);
}

// Where on the main window a control lives.
enum class Area {
    TitleBand,  // the title bar and the toolbars under it
    SidePane,   // the pane at the right of the board view
    Present,    // the presentation toolbar window
};

// How a picture is looked for: all of it, or its border band only (a caption covers
// the middle of a captioned button), or all of it with a part covered (the folded
// panel's strip writes its title from 15 px down, over the foot of its button).
enum class Look { Whole, Outline, PartlyCovered };

// A skinned control: its layout row gives its picture (or a skin image replaces it).
struct Control {
    const char* name;
    int row;
    Area area;
    int image = 0;  // a skin image shown instead of the row's picture
    Look look = Look::Whole;
    // Two buttons at the foot of a pane wear the same picture, side by side: the one in
    // the pane's right half is looked for there alone.
    bool rightHalf = false;
};

// A drop-down: its own picture with its item's picture over it.
struct DropDown {
    const char* name;
    int row;
    Area area;
    std::vector<int> itemImages;
    int actionItem = -1;  // an item that acts once (clears the page): the tool before stays shown
};

std::vector<int> ImagesOf(std::span<const ToolDropItem> items)
{
    std::vector<int> images;
    for (const ToolDropItem& item : items)
        images.push_back(item.imageEntry);
    return images;
}

// The controls that show from the start in the board view.
const std::vector<Control>& BoardViewControls()
{
    static const std::vector<Control> controls = {
        {"menu", ID_TITLE_MENU, Area::TitleBand, 0, Look::Outline},
        {"minimise", ID_TITLE_MINIMIZE, Area::TitleBand},
        {"maximise", ID_TITLE_MAXIMIZE, Area::TitleBand},
        {"close", ID_TITLE_CLOSE, Area::TitleBand},
        {"record", ID_TITLE_RECORD, Area::TitleBand},
        {"writing tab", ID_TITLE_TAB_WRITING, Area::TitleBand, 0, Look::Outline},
        {"web tab", ID_TITLE_TAB_WEB, Area::TitleBand, 0, Look::Outline},
        {"new page", ID_DOCBAR_NEW_PAGE, Area::TitleBand},
        {"save image", ID_DOCBAR_SAVE_IMAGE, Area::TitleBand},
        {"print", ID_DOCBAR_PRINT, Area::TitleBand},
        {"undo", ID_DOCBAR_UNDO, Area::TitleBand},
        {"redo", ID_DOCBAR_REDO, Area::TitleBand},
        {"move", ID_DOCBAR_MOVE, Area::TitleBand},
        {"text", ID_DOCBAR_TEXT, Area::TitleBand},
        {"colour", ID_DOCBAR_COLOR, Area::TitleBand},
        {"width", ID_DOCBAR_WIDTH, Area::TitleBand},
        {"present", ID_DOCBAR_PRESENT, Area::TitleBand},
        {"geometry", ID_DOCBAR_GEOMETRY, Area::TitleBand},
        {"local files", ID_DOCBAR_LOCAL_FILES, Area::TitleBand, 142},
        {"pane: panel toggle", ID_OPEN_CONTENT_PANEL, Area::SidePane},
        {"pane: view toggle", ID_SIDE_VIEW_TOGGLE, Area::SidePane},
        {"pane: shared files", ID_SIDE_SHARED_FILES, Area::SidePane},
        {"pane: quick colour 1", ID_SIDE_QUICK_COLOR_FIRST, Area::SidePane},
        {"pane: quick colour 5", ID_SIDE_QUICK_COLOR_FIRST + 4, Area::SidePane},
        {"pane: colour", ID_SIDE_COLOR, Area::SidePane},
        {"pane: width 2", ID_SIDE_WIDTH_2, Area::SidePane},
        {"pane: eraser", ID_SIDE_ERASER, Area::SidePane},
        {"pane: width menu", ID_SIDE_WIDTH_MENU, Area::SidePane},
        {"pane: local files", ID_SIDE_LOCAL_FILES, Area::SidePane, 142},
        {"pane: save page", ID_SIDE_SAVE_PAGE, Area::SidePane, 0, Look::Outline},
        {"pane: save all", ID_SIDE_SAVE_PAGES, Area::SidePane, 0, Look::Outline, true},
    };
    return controls;
}

const std::vector<DropDown>& BoardViewDropDowns()
{
    static const std::vector<DropDown> drops = {
        {"toolbar capture", ID_DOCBAR_CAPTURE, Area::TitleBand, {kCaptureRectImage, kCaptureScreenImage}},
        {"toolbar pen", ID_DOCBAR_PEN, Area::TitleBand, ImagesOf(PenDropItems())},
        {"toolbar shape", ID_DOCBAR_SHAPE, Area::TitleBand, ImagesOf(ShapeDropItems())},
        {"toolbar eraser", ID_DOCBAR_ERASER, Area::TitleBand, ImagesOf(EraserDropItems()), 3},
        {"pane capture", ID_SIDE_CAPTURE, Area::SidePane, {kCaptureRectImage, kCaptureScreenImage}},
        {"pane pen", ID_SIDE_PEN, Area::SidePane, ImagesOf(PenDropItems())},
        {"pane shape", ID_SIDE_SHAPE, Area::SidePane, ImagesOf(ShapeDropItems())},
        {"pane eraser", ID_SIDE_ERASERS, Area::SidePane, ImagesOf(EraserDropItems()), 3},
    };
    return drops;
}

// What a click on a control must do that a person sees.
enum class Opens {
    Nothing,  // no window opens (the program's own state changes)
    Popup,    // a menu or a palette opens under the control; Escape closes it
    Window,   // a window opens; it is closed as a window manager would
};

struct Click {
    Control control;
    Opens opens;
    const char* window = nullptr;  // the title of the window that opens
    // The key that closes a popup: Esc, but during a presentation Esc ends the
    // presentation whatever has the keyboard; Return takes the popup's marked entry.
    KeySym popupKey = XK_Escape;
};

// The board view's buttons in the order a person may try them; each leaves the view as
// it found it (a toggle is clicked twice).
const std::vector<Click>& BoardViewClicks()
{
    static const std::vector<Click> clicks = {
        {{"new page", ID_DOCBAR_NEW_PAGE, Area::TitleBand}, Opens::Nothing},
        {{"save image", ID_DOCBAR_SAVE_IMAGE, Area::TitleBand}, Opens::Window, "Save page as"},
        {{"print", ID_DOCBAR_PRINT, Area::TitleBand}, Opens::Window, "Print page"},
        {{"text", ID_DOCBAR_TEXT, Area::TitleBand}, Opens::Nothing},
        {{"colour", ID_DOCBAR_COLOR, Area::TitleBand}, Opens::Popup},
        {{"width", ID_DOCBAR_WIDTH, Area::TitleBand}, Opens::Popup},
        {{"local files", ID_DOCBAR_LOCAL_FILES, Area::TitleBand, 142}, Opens::Popup},
        {{"pane: view toggle", ID_SIDE_VIEW_TOGGLE, Area::SidePane}, Opens::Nothing},
        {{"pane: shared files", ID_SIDE_SHARED_FILES, Area::SidePane}, Opens::Window, "Shared page viewer"},
        {{"pane: quick colour 1", ID_SIDE_QUICK_COLOR_FIRST, Area::SidePane}, Opens::Nothing},
        {{"pane: quick colour 2", ID_SIDE_QUICK_COLOR_FIRST + 1, Area::SidePane}, Opens::Nothing},
        {{"pane: quick colour 3", ID_SIDE_QUICK_COLOR_FIRST + 2, Area::SidePane}, Opens::Nothing},
        {{"pane: quick colour 4", ID_SIDE_QUICK_COLOR_FIRST + 3, Area::SidePane}, Opens::Nothing},
        {{"pane: quick colour 5", ID_SIDE_QUICK_COLOR_FIRST + 4, Area::SidePane}, Opens::Nothing},
        {{"pane: colour", ID_SIDE_COLOR, Area::SidePane}, Opens::Popup},
        {{"pane: width 2", ID_SIDE_WIDTH_2, Area::SidePane}, Opens::Nothing},
        {{"pane: eraser", ID_SIDE_ERASER, Area::SidePane}, Opens::Nothing},
        {{"pane: width menu", ID_SIDE_WIDTH_MENU, Area::SidePane}, Opens::Popup},
        {{"pane: local files", ID_SIDE_LOCAL_FILES, Area::SidePane, 142}, Opens::Popup},
        // The whiteboard's page is no note page: a box says that it is not saved.
        {{"pane: save page", ID_SIDE_SAVE_PAGE, Area::SidePane, 0, Look::Outline}, Opens::Window, "Save page"},
        // The board holds no note page yet: a box says there is nothing to store.
        {{"pane: save all", ID_SIDE_SAVE_PAGES, Area::SidePane, 0, Look::Outline, true}, Opens::Window, "Save page"},
        {{"pane: panel toggle", ID_OPEN_CONTENT_PANEL, Area::SidePane}, Opens::Nothing},
        {{"pane: panel toggle again", ID_OPEN_CONTENT_PANEL, Area::SidePane, 0, Look::PartlyCovered}, Opens::Nothing},
        // The desktop sharing module is not part of this system: a box says so.
        {{"desktop sharing", ID_DOCBAR_SHARING, Area::TitleBand, 0, Look::Outline}, Opens::Window, "Inkvale"},
        {{"minimise", ID_TITLE_MINIMIZE, Area::TitleBand}, Opens::Nothing},
        {{"maximise", ID_TITLE_MAXIMIZE, Area::TitleBand}, Opens::Nothing},
    };
    return clicks;
}

// The presentation toolbar, a window of its own.
const std::vector<Control>& PresentControls()
{
    static const std::vector<Control> controls = {
        {"present: exit", ID_PRESENT_EXIT, Area::Present},   {"present: previous", ID_PRESENT_PREV, Area::Present},
        {"present: next", ID_PRESENT_NEXT, Area::Present},   {"present: text", ID_PRESENT_TEXT, Area::Present},
        {"present: colour", ID_PRESENT_COLOR, Area::Present}, {"present: width", ID_PRESENT_WIDTH, Area::Present},
    };
    return controls;
}

const std::vector<DropDown>& PresentDropDowns()
{
    static const std::vector<DropDown> drops = {
        {"present pen", ID_PRESENT_PEN, Area::Present, ImagesOf(PenDropItems())},
        {"present shape", ID_PRESENT_SHAPE, Area::Present, ImagesOf(ShapeDropItems())},
        {"present eraser", ID_PRESENT_ERASER, Area::Present, ImagesOf(EraserDropItems()), 3},
    };
    return drops;
}

const std::vector<Click>& PresentClicks()
{
    static const std::vector<Click> clicks = {
        {{"present: next", ID_PRESENT_NEXT, Area::Present}, Opens::Nothing},
        {{"present: previous", ID_PRESENT_PREV, Area::Present}, Opens::Nothing},
        {{"present: text", ID_PRESENT_TEXT, Area::Present}, Opens::Nothing},
        {{"present: colour", ID_PRESENT_COLOR, Area::Present}, Opens::Popup, nullptr, XK_Return},
        {{"present: width", ID_PRESENT_WIDTH, Area::Present}, Opens::Popup, nullptr, XK_Return},
    };
    return clicks;
}

// The writing view's pane.
const std::vector<Control>& WritingControls()
{
    static const std::vector<Control> controls = {
        {"writing: essay menu", ID_WRITING_ESSAY_MENU, Area::SidePane, 0, Look::Outline},
        {"writing: save", ID_WRITING_SAVE, Area::SidePane, 0, Look::Outline},
        {"writing: submit", ID_WRITING_SUBMIT, Area::SidePane, 0, Look::Outline, true},
    };
    return controls;
}

// The writing view's pane as a person tries it.
const std::vector<Click>& WritingClicks()
{
    static const std::vector<Click> clicks = {
        {{"writing: essay menu", ID_WRITING_ESSAY_MENU, Area::SidePane, 0, Look::Outline}, Opens::Popup},
        {{"writing: save", ID_WRITING_SAVE, Area::SidePane, 0, Look::Outline}, Opens::Nothing},
        {{"writing: submit", ID_WRITING_SUBMIT, Area::SidePane, 0, Look::Outline, true}, Opens::Nothing},
    };
    return clicks;
}

// The web toolbar where the document toolbar stands; back and forward stay off until
// the page has a history.
const std::vector<Click>& WebClicks()
{
    static const std::vector<Click> clicks = {
        {{"web: stop", ID_WEBBAR_STOP, Area::TitleBand}, Opens::Nothing},
        {{"web: refresh", ID_WEBBAR_REFRESH, Area::TitleBand}, Opens::Nothing},
        {{"web: go", ID_WEBBAR_GO, Area::TitleBand}, Opens::Nothing},
        // Only a web page can be captured: the view shows none here, and a box says so.
        {{"web: capture", ID_WEBBAR_CAPTURE, Area::TitleBand}, Opens::Window, "Web page capture"},
        // The sharing switch asks first; the question is answered with its cancel.
        {{"web: sharing", ID_WEBBAR_SHARING, Area::TitleBand, kWebSharingOffImage}, Opens::Window, "Confirm"},
    };
    return clicks;
}

// A student's note on the file server in the teacher's notes: its folder sorts first in
// the server folder dialog (folders by name, "0" before letters and "[").
constexpr char kNoteFolder[] = "DocFiles/_NOTE_/HANBIT-T01/0 Kim(s01)_t01";
constexpr char kNoteFile[] = "Note 1.jpg_t01";
constexpr QRgb kNoteColour = 0xFF00A000;
// The server folder dialog's file list, in the dialog.
const QRect kServerFolderList(12, 54, 476, 274);

// The entries of the two drop-down menus: the pane's local files and the writing pane's
// essay menu, each as the keys that take it (the HWP entries stay greyed without the
// HWP control). Server notes open further below, with a note to draw on.
const Control kLocalFilesButton{"pane: local files", ID_SIDE_LOCAL_FILES, Area::SidePane, 142};
const Control kEssayMenuButton{"writing: essay menu", ID_WRITING_ESSAY_MENU, Area::SidePane, 0, Look::Outline};

struct PopupEntry {
    const char* name;
    std::vector<KeySym> keys;
    const char* window;       // the title of the window it opens
    bool ownClose = false;    // the window ends only by its own close button, not by Esc or a close request
};

const std::vector<PopupEntry>& LocalFilesEntries()
{
    static const std::vector<PopupEntry> entries = {
        {"local files: open a document", {XK_Down, XK_Return}, "Open"},
        {"local files: server contents", {XK_Down, XK_Down, XK_Right, XK_Return}, "Server folders - class contents"},
        {"local files: open an image to edit", {XK_Down, XK_Down, XK_Down, XK_Return}, "Open"},
        {"local files: local contents", {XK_Down, XK_Down, XK_Down, XK_Down, XK_Right, XK_Return},
         "Server folders - class contents"},
        {"local files: local notes", {XK_Down, XK_Down, XK_Down, XK_Down, XK_Right, XK_Down, XK_Return},
         "Server folders - notes"},
    };
    return entries;
}

const std::vector<PopupEntry>& EssayMenuEntries()
{
    static const std::vector<PopupEntry> entries = {
        {"essay menu: new essay", {XK_Down, XK_Return}, "Create Essay"},
        {"essay menu: open essay", {XK_Down, XK_Down, XK_Return}, "Open Essay", true},
    };
    return entries;
}

// The zoom list: fit page, width, height, 10% ... 200%; 100% is the eighth.
constexpr int kZoom100Index = 7;

// Main menu entries, by their place in the menu (Down presses from its top).
constexpr int kOpenRecordFolderDowns = 4;
constexpr int kUploadRecordingDowns = 5;
struct MenuEntry {
    const char* name;
    int downs;
    Opens opens;
    const char* window = nullptr;
};

const std::vector<MenuEntry>& MenuEntries()
{
    static const std::vector<MenuEntry> entries = {
        {"menu: device settings", 1, Opens::Window, "Device Check"},
        {"menu: recording settings", 3, Opens::Window, "Record Settings"},
        {"menu: upload assignment recording", 6, Opens::Window, "Select a video to upload"},
        // No camera here: a box with the program's caption says so.
        {"menu: show camera image", 7, Opens::Window, "Inkvale"},
        {"menu: do not use the HWP control", 8, Opens::Nothing},
        {"menu: use the HWP control again", 8, Opens::Nothing},
        // The close entry asks first; the question is answered with its cancel.
        {"menu: close", 9, Opens::Window, "Inkvale"},
    };
    return entries;
}

class MainWindowWalkTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { inktest::LoadInkvaleSkin(1033); }

    void SetUp() override
    {
        ASSERT_TRUE(m_rig.Ready()) << m_rig.Error();
        m_desk = std::make_unique<XDesk>(m_rig.xvfb.Display());
        ASSERT_TRUE(m_desk->Open());
        ASSERT_TRUE(m_ftp.Running()) << m_ftp.Error();
        Server().Clear();
    }
    void TearDown() override
    {
        if (::testing::Test::HasFailure())
            SaveScreen("main-window-walk-failure.png");
    }

    static ClassroomServer& Server() { return ClassroomServer::Shared(); }

    void SaveScreen(const char* name)
    {
        SaveForReview(m_desk->Grab(), name);
    }

    // Starts the program with the child's own display and platform, and `more` switches
    // after its own; its file server is the fixture's unless another is named. The
    // desktop's opener (xdg-open) found first on its PATH notes what it was asked to
    // open, as a file manager would show it.
    std::unique_ptr<ProgramChild> Start(const std::vector<std::string>& more = {}, const FtpServer* fileServer = nullptr)
    {
        const FtpServer& ftp = fileServer ? *fileServer : m_ftp;
        const fs::path opener = m_folder / "opener";
        fs::create_directories(opener);
        {
            std::ofstream script(opener / "xdg-open");
            script << "#!/bin/sh\nprintf '%s\\n' \"$@\" >>'" << OpenerLog().string() << "'\n";
        }
        fs::permissions(opener / "xdg-open", fs::perms::owner_all);
        // The FTP test server is the file server; the file-sharing kit logs on with the
        // account of its settings in the all-users data folder.
        fs::create_directories(m_folders.Common() / "FileClient");
        TestFolder::Write(m_folders.Common() / "FileClient/fileclient.ini",
                          "[Account]\nUser=" + ftp.User() + "\nPassword=" + ftp.Password() + "\n");
        const char* path = std::getenv("PATH");
        const std::string ownPath = path ? path : "/usr/bin:/bin";
        ::setenv("PATH", (opener.string() + ":" + ownPath).c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ::setenv("LANG", "C", 1);
        std::vector<std::string> switches{"/SIP:127.0.0.1", "/MSP:" + std::to_string(Server().Port()), "/PID:VELQUOR",
                                          "/CAP:Inkvale", "/LID:1033", "/FSP:" + std::to_string(ftp.Port())};
        switches.insert(switches.end(), more.begin(), more.end());
        auto program = std::make_unique<ProgramChild>("Inkvale", switches, m_folder / "inkvale.err");
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("PATH", ownPath.c_str(), 1);
        return program;
    }
    fs::path OpenerLog() const { return m_folder / "opened.txt"; }

    std::string Said() { return TestFolder::Read(m_folder / "inkvale.err"); }

    std::optional<XDesk::TopLevel> WindowNamed(const std::string& name, bool popup = false)
    {
        for (const XDesk::TopLevel& w : m_desk->Windows()) {
            if (w.name == name && w.popup == popup)
                return w;
        }
        return std::nullopt;
    }
    // The main window: the screen-sized "Inkvale" window.
    std::optional<XDesk::TopLevel> MainWindow()
    {
        for (const XDesk::TopLevel& w : m_desk->Windows()) {
            if (w.name == "Inkvale" && !w.popup && w.rect.width() >= 1000)
                return w;
        }
        return std::nullopt;
    }
    std::optional<XDesk::TopLevel> Popup()
    {
        for (const XDesk::TopLevel& w : m_desk->Windows()) {
            if (w.popup)
                return w;
        }
        return std::nullopt;
    }

    QRect AreaRect(Area area)
    {
        const QRect main = m_main.rect;
        switch (area) {
        case Area::TitleBand: return QRect(main.left(), main.top(), main.width(), kTitleBandBottom);
        case Area::SidePane:
            return QRect(main.right() - kSidePaneWidth, main.top() + kTitleBandBottom, kSidePaneWidth,
                         main.height() - kTitleBandBottom);
        case Area::Present: return m_present.rect;
        }
        return {};
    }

    // Where one of the frames shows in the area, as a rectangle on the screen; at most 3%
    // of the pixels looked at may differ (15% of a partly covered picture).
    std::optional<QRect> Locate(const QImage& screen, const std::vector<QImage>& frames, QRect area,
                                Look look = Look::Whole)
    {
        for (const QImage& frame : frames) {
            // The search covers every top-left that keeps the picture inside the area.
            const QRect where(area.topLeft(), area.size() - frame.size() + QSize(1, 1));
            if (const auto at = FindPattern(screen, PatternOf(frame, look), where, look == Look::PartlyCovered ? 0.15 : 0.03))
                return QRect(*at, frame.size());
        }
        return std::nullopt;
    }

    // Where one of the frames shows in the area, once it shows within a step's bound: a
    // person looks again until the window has drawn it. `seen` gets the last screen
    // looked at, for a failure's message.
    std::optional<QRect> WaitToShow(const std::vector<QImage>& frames, QRect area, Look look = Look::Whole,
                                    QImage* seen = nullptr)
    {
        return m_desk->WaitToSee([&](const QImage& screen) { return Locate(screen, frames, area, look); }, kStepBound,
                                 seen);
    }

    // Where the control shows in its area (or the area's right half).
    std::optional<QRect> LocateControl(const QImage& screen, const Control& c)
    {
        return Locate(screen, FramesOf(c), SearchArea(c), c.look);
    }
    // Where the drop-down shows its picture with one of its items' over it.
    std::optional<QRect> LocateDropDown(const QImage& screen, const DropDown& d)
    {
        std::optional<QRect> shown;
        for (std::size_t item = 0; item < d.itemImages.size() && !shown; ++item)
            shown = Locate(screen, FramesOf(d, item), AreaRect(d.area));
        return shown;
    }
    QRect SearchArea(const Control& c)
    {
        QRect area = AreaRect(c.area);
        if (c.rightHalf)
            area.setLeft(area.left() + area.width() / 2 - 4);
        return area;
    }

    static ScreenPattern PatternOf(const QImage& frame, Look look)
    {
        // The border band starts at the picture's edge: that is where a plain button's
        // frame line is drawn.
        return look == Look::Outline ? MakePattern(frame, 0, 3) : MakePattern(frame);
    }

    // Why a picture was not found: its closest place and how much differs there.
    std::string Closest(const QImage& screen, const std::vector<QImage>& frames, QRect area, Look look = Look::Whole)
    {
        std::string text;
        for (const QImage& frame : frames) {
            const ScreenPattern pattern = PatternOf(frame, look);
            const QRect where(area.topLeft(), area.size() - frame.size() + QSize(1, 1));
            const auto [at, share] = ClosestPattern(screen, pattern, where);
            text += " [" + std::to_string(pattern.pixels.size()) + " px, closest at " + std::to_string(at.x()) + "," +
                    std::to_string(at.y()) + " differs in " + std::to_string(static_cast<int>(share * 100)) + "%]";
        }
        return text;
    }

    std::vector<QImage> FramesOf(const Control& c)
    {
        if (c.image) {
            const SkinImage& image = GetSkinImage(c.image);
            return StripFrames(image.bitmap, image.frames);
        }
        const SkinLayoutItem& row = GetSkinLayout(c.row);
        return StripFrames(row.bitmap, row.frames);
    }
    std::vector<QImage> FramesOf(const DropDown& d, std::size_t item)
    {
        const SkinLayoutItem& row = GetSkinLayout(d.row);
        const SkinImage& over = GetSkinImage(d.itemImages.at(item));
        return StripFrames(row.bitmap, row.frames, over.bitmap, over.frames);
    }

    // The three view tabs wear the same picture: a tab is the one that shows it at its
    // own place in the title band.
    QRect TabRect(int row)
    {
        const RECT client{0, 0, m_main.rect.width(), m_main.rect.height()};
        const RECT at = CalcAnchoredRect(client, GetSkinLayout(row));
        // The row places the tab; its size is its picture's.
        const QSize size = FramesOf(Control{"", row, Area::TitleBand}).front().size();
        return QRect(QPoint(at.left, at.top) + m_main.rect.topLeft(), size);
    }
    void ClickTab(ProgramChild& program, const char* name, int row)
    {
        const QRect tab = TabRect(row);
        const std::vector<QImage> frames = FramesOf(Control{name, row, Area::TitleBand});
        QImage screen;
        ASSERT_TRUE(WaitToShow(frames, tab.adjusted(-2, -2, 2, 2), Look::Outline, &screen))
            << name << " does not show at its place" << Closest(screen, frames, tab.adjusted(-2, -2, 2, 2), Look::Outline);
        m_desk->Click(tab.center());
        ASSERT_NO_FATAL_FAILURE(ExpectOpens(program, name, Opens::Nothing, nullptr, XK_Escape));
    }
    // Whether the board view's pane shows (its first quick colour, which no other pane has).
    bool BoardPaneShows()
    {
        return Locate(m_desk->Grab(), FramesOf(Control{"", ID_SIDE_QUICK_COLOR_FIRST, Area::SidePane}),
                      AreaRect(Area::SidePane))
            .has_value();
    }

    // Waits for a window over the main window (no popup, not the presentation toolbar),
    // the program's own or another's, and gives the topmost; none once the program ended.
    std::optional<XDesk::TopLevel> WaitForWindow(ProgramChild& program)
    {
        std::optional<XDesk::TopLevel> found;
        WaitUntil([&] {
            for (const XDesk::TopLevel& w : m_desk->Windows()) {
                if (w.id != m_main.id && w.id != m_present.id && !w.popup)
                    found = w;
            }
            return found.has_value() || !program.Alive();
        });
        return found;
    }
    // Waits until the window holds the keyboard: a window maps a moment before it takes
    // the focus, and a key typed in between goes to the window under the pointer (for a
    // modal question, the main window it blocks, which drops the key).
    bool WaitForKeyboard(const XDesk::TopLevel& window)
    {
        return WaitUntil([&] { return m_desk->HasFocus(window.id); });
    }
    // Waits until the window is gone from the screen.
    bool WaitGone(::Window window)
    {
        return WaitUntil([&] {
            const std::vector<XDesk::TopLevel> windows = m_desk->Windows();
            return std::none_of(windows.begin(), windows.end(), [&](const XDesk::TopLevel& w) { return w.id == window; });
        });
    }

    // The program lives and its main window answers.
    void ExpectAnswers(ProgramChild& program, const std::string& after)
    {
        ASSERT_TRUE(program.Alive()) << "after " << after << ": " << program.Ending() << "\n" << Said();
        EXPECT_TRUE(m_desk->Answers(m_main.id, kStepBound)) << "no answer after " << after;
    }

    // A top-level window as a failure names it: its title, the program that shows it
    // (boxes of two programs may carry one caption) and its place.
    static std::string Describe(const XDesk::TopLevel& w)
    {
        std::ostringstream text;
        text << (w.popup ? "popup " : "") << '"' << w.name << "\" of " << (w.program.empty() ? "?" : w.program) << " at "
             << w.rect.x() << ',' << w.rect.y() << ' ' << w.rect.width() << 'x' << w.rect.height();
        return text.str();
    }
    // Every top-level window on the screen, bottom to top, one a line.
    std::string Present()
    {
        std::string text;
        for (const XDesk::TopLevel& w : m_desk->Windows())
            text += "\n  " + Describe(w) + (w.id == m_main.id ? " (main)" : w.id == m_present.id ? " (toolbar)" : "");
        return text;
    }

    // Closes whatever opened over the main window: a popup with Escape, a window as its
    // window manager would ask; returns each window that was open (Describe).
    std::vector<std::string> CloseOthers(KeySym popupKey = XK_Escape)
    {
        std::vector<std::string> closed;
        for (int round = 0; round < 5; ++round) {
            std::vector<XDesk::TopLevel> others;
            for (const XDesk::TopLevel& w : m_desk->Windows()) {
                if (w.id != m_main.id && w.id != m_present.id)
                    others.push_back(w);
            }
            if (others.empty())
                break;
            const XDesk::TopLevel& top = others.back();
            closed.push_back(Describe(top));
            if (top.popup)
                m_desk->Key(popupKey);
            else
                m_desk->AskToClose(top.id);
            WaitGone(top.id);
        }
        return closed;
    }

    void LogIn(ProgramChild& program)
    {
        std::optional<XDesk::TopLevel> login;
        ASSERT_TRUE(WaitUntil([&] { return (login = WindowNamed("Log in")) || !program.Alive(); }, 120s))
            << Said();
        ASSERT_TRUE(program.Alive()) << program.Ending() << "\n" << Said();
        const RECT client{0, 0, login->rect.width(), login->rect.height()};
        const auto centreOf = [&](int row) {
            const RECT r = CalcAnchoredRect(client, GetSkinLayout(row));
            return login->rect.topLeft() + QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        };
        // A person types once the dialog shows its login button and holds the keyboard.
        const std::vector<QImage> logInButton = FramesOf(Control{"log in", CLoginDlg::kOkButton, Area::TitleBand});
        QImage seen;
        ASSERT_TRUE(WaitToShow(logInButton, login->rect, Look::Outline, &seen))
            << "the login dialog does not show its login button" << Closest(seen, logInButton, login->rect, Look::Outline);
        m_desk->Click(centreOf(CLoginDlg::kIdCombo));
        ASSERT_TRUE(WaitForKeyboard(*login)) << "the login dialog does not take the keyboard";
        m_desk->Type("hanbit-t01");
        m_desk->Click(centreOf(CLoginDlg::kPasswordEdit));
        m_desk->Type("tutor-pass");
        m_desk->Key(XK_Return);
        std::optional<XDesk::TopLevel> main;
        ASSERT_TRUE(WaitUntil([&] { return (main = MainWindow()) && !WindowNamed("Log in"); }, 120s)) << Said();
        m_main = *main;
        // One login for one Enter: the server was asked for the user once.
        const std::vector<std::string> queries = Server().Texts("620");
        EXPECT_EQ(std::count_if(queries.begin(), queries.end(),
                                [](const std::string& q) { return q.find("'HANBIT-T01'") != std::string::npos; }),
                  1)
            << "Enter in the login dialog logs in more than once";
        WaitForTheBoard(program);
    }
    // Started: the side pane shows its save button. The window may still take its final
    // place and size meanwhile: its place is read again each time.
    void WaitForTheBoard(ProgramChild& program)
    {
        std::optional<XDesk::TopLevel> main;
        ASSERT_TRUE(WaitUntil([&] { return (main = MainWindow()).has_value() || !program.Alive(); }, 120s)) << Said();
        ASSERT_TRUE(program.Alive()) << program.Ending() << "\n" << Said();
        m_main = *main;
        const std::vector<QImage> save = FramesOf(Control{"", ID_SIDE_SAVE_PAGE, Area::SidePane});
        ASSERT_TRUE(m_desk->WaitToSee(
            [&](const QImage& screen) {
                if (const auto now = MainWindow())
                    m_main = *now;
                return Locate(screen, save, AreaRect(Area::SidePane), Look::Outline).has_value();
            },
            120s))
            << Said();
        ExpectAnswers(program, "the login");
    }

    // Each control shows one of its pictures inside its area of the window, once the
    // window has drawn them all; the last screen looked at tells which do not.
    void ExpectPictures(const std::vector<Control>& controls, const char* when)
    {
        m_desk->MoveTo(QPoint(m_main.rect.center().x(), m_main.rect.bottom() - 5));
        QImage screen;
        m_desk->WaitToSee(
            [&](const QImage& shown) {
                return std::all_of(controls.begin(), controls.end(),
                                   [&](const Control& c) { return LocateControl(shown, c).has_value(); });
            },
            kStepBound, &screen);
        for (const Control& c : controls) {
            EXPECT_TRUE(LocateControl(screen, c))
                << when << ": " << c.name << " (" << c.row << ") does not show in its window"
                << Closest(screen, FramesOf(c), SearchArea(c), c.look);
        }
    }

    // Opens the drop-down, chooses the item by its picture in the list, and checks the
    // drop-down shows the item afterwards.
    void ChooseItem(ProgramChild& program, const DropDown& d, std::size_t item)
    {
        const std::string what = std::string(d.name) + " item " + std::to_string(item);
        const auto button = m_desk->WaitToSee([&](const QImage& screen) { return LocateDropDown(screen, d); }, kStepBound);
        ASSERT_TRUE(button) << what << ": the drop-down does not show its picture";
        m_desk->Click(button->center());
        std::optional<XDesk::TopLevel> list;
        ASSERT_TRUE(WaitUntil([&] { return (list = Popup()).has_value() || !program.Alive(); })) << what;
        ExpectAnswers(program, what + " (opened)");
        const SkinImage& image = GetSkinImage(d.itemImages[item]);
        const std::vector<QImage> itemFrames = StripFrames(image.bitmap, image.frames);
        const auto entry = WaitToShow({itemFrames.front()}, list->rect);
        ASSERT_TRUE(entry) << what << ": the list does not show the item";
        m_desk->Click(entry->center());
        ASSERT_TRUE(WaitUntil([&] { return !Popup() || !program.Alive(); })) << what;
        ExpectAnswers(program, what);
    }

    // Opens the presentation with the toolbar's button; its toolbar window shows.
    void StartPresentation(ProgramChild& program)
    {
        const std::vector<QImage> present = FramesOf(Control{"", ID_DOCBAR_PRESENT, Area::TitleBand});
        const auto at = WaitToShow(present, AreaRect(Area::TitleBand));
        ASSERT_TRUE(at) << "the present button does not show";
        m_desk->Click(at->center());
        // The board becomes a window of its own over the whole monitor, and the toolbar a
        // small one in its bottom-right corner; either may map first.
        const QSize screen = m_desk->Grab().size();
        std::optional<XDesk::TopLevel> bar;
        ASSERT_TRUE(WaitUntil([&] {
            for (const XDesk::TopLevel& w : m_desk->Windows()) {
                if (w.id != m_main.id && !w.popup && w.rect.width() < screen.width() / 2 &&
                    w.rect.right() >= screen.width() - 2 && w.rect.bottom() >= screen.height() - 2)
                    bar = w;
            }
            return bar.has_value() || !program.Alive();
        })) << "the presentation toolbar does not open in the monitor's corner";
        ASSERT_TRUE(program.Alive()) << program.Ending();
        m_present = *bar;
        ASSERT_TRUE(WaitToShow(FramesOf(PresentControls().front()), AreaRect(Area::Present)))
            << "the presentation toolbar does not show its exit button";
    }
    // The presentation has ended: its toolbar is gone and the board view is back.
    void ExpectPresentationEnded(ProgramChild& program, const char* how)
    {
        EXPECT_TRUE(WaitGone(m_present.id)) << how << " leaves the presentation toolbar open";
        m_present = {};
        ExpectAnswers(program, how);
        EXPECT_TRUE(WaitToShow(FramesOf(Control{"", ID_SIDE_SAVE_PAGE, Area::SidePane}), AreaRect(Area::SidePane),
                               Look::Outline))
            << "the board view does not come back after " << how;
    }

    // Clicks the control where its picture shows and checks what opens.
    void ClickControl(ProgramChild& program, const Click& click)
    {
        ASSERT_NO_FATAL_FAILURE(ClickShown(click.control));
        ExpectOpens(program, click.control.name, click.opens, click.window, click.popupKey);
    }

    // Checks what the last action opened (nothing, a popup, a window with its title)
    // and closes it again; the program answers throughout.
    void ExpectOpens(ProgramChild& program, const std::string& name, Opens opens, const char* window, KeySym popupKey)
    {
        std::optional<XDesk::TopLevel> opened;
        const auto other = [&] {
            for (const XDesk::TopLevel& w : m_desk->Windows()) {
                if (w.id != m_main.id && w.id != m_present.id)
                    opened = w;
            }
            return opened.has_value();
        };
        if (opens != Opens::Nothing) {
            ASSERT_TRUE(WaitUntil([&] { return other() || !program.Alive(); })) << name << " opened nothing";
            ExpectAnswers(program, name + " (opened)");
            EXPECT_EQ(opened->popup, opens == Opens::Popup) << name << " opened " << opened->name;
            if (window)
                EXPECT_EQ(opened->name, window) << name;
        } else {
            // Two answers in a row: what the action posted for later has run in between.
            ExpectAnswers(program, name);
            ExpectAnswers(program, name);
        }
        const std::string present = Present();
        const std::vector<std::string> closed = CloseOthers(popupKey);
        if (opens == Opens::Nothing) {
            for (const std::string& window : closed)
                ADD_FAILURE() << name << " opened " << window << "; the windows then:" << present;
        }
        ExpectAnswers(program, name + " (closed again)");
    }

    // Clicks a control that shows with its picture in its area.
    void ClickShown(const Control& c)
    {
        m_desk->MoveTo(QPoint(m_main.rect.center().x(), m_main.rect.bottom() - 5));
        QImage screen;
        const auto at = WaitToShow(FramesOf(c), SearchArea(c), c.look, &screen);
        ASSERT_TRUE(at) << c.name << " does not show" << Closest(screen, FramesOf(c), SearchArea(c), c.look);
        m_desk->Click(at->center());
    }
    // Another program's or our own large window (not a popup, not the main window).
    std::optional<XDesk::TopLevel> LargeWindow(const std::string& program)
    {
        for (const XDesk::TopLevel& w : m_desk->Windows()) {
            if (w.id != m_main.id && !w.popup && w.program == program && w.rect.width() >= 800)
                return w;
        }
        return std::nullopt;
    }

    // The geometry board opens over the board view (a wait window may show while its
    // page loads) and the same button takes it away again.
    void ToggleGeometryBoard(ProgramChild& program)
    {
        const Control geometry{"geometry", ID_DOCBAR_GEOMETRY, Area::TitleBand};
        ASSERT_NO_FATAL_FAILURE(ClickShown(geometry));
        std::optional<XDesk::TopLevel> board;
        ASSERT_TRUE(WaitUntil([&] { return (board = LargeWindow("Inkvale")) || !program.Alive(); }, 2 * kStepBound))
            << "the geometry button opens no geometry board";
        ExpectAnswers(program, "the geometry button");
        EXPECT_EQ(board->name, "GeoGebra");
        EXPECT_TRUE(m_main.rect.contains(board->rect)) << "the geometry board is not over the board view";
        SaveScreen("main-window-walk-geometry.png");
        ASSERT_NO_FATAL_FAILURE(ClickShown(geometry));
        EXPECT_TRUE(WaitUntil([&] { return !LargeWindow("Inkvale"); })) << "the geometry button leaves its board open";
        ExpectAnswers(program, "the geometry button again");
    }

    // "Open recording folder" hands the recording folder to the desktop's opener.
    void OpenRecordingFolder(ProgramChild& program)
    {
        ASSERT_NO_FATAL_FAILURE(TakeMenuEntry(program, kOpenRecordFolderDowns));
        std::string opened;
        ASSERT_TRUE(WaitUntil([&] {
            opened = TestFolder::Read(OpenerLog());
            return !opened.empty();
        })) << "the recording folder is not handed to the desktop's opener";
        ASSERT_NO_FATAL_FAILURE(ExpectOpens(program, "menu: open recording folder", Opens::Nothing, nullptr, XK_Escape));
        const std::string url = opened.substr(0, opened.find('\n'));
        ASSERT_TRUE(url.starts_with("file://")) << url;
        const fs::path folder = url.substr(std::string("file://").size());
        EXPECT_EQ(folder.filename(), "record") << url;
        EXPECT_TRUE(folder.string().starts_with(m_folders.Root().string())) << url;
    }

    // "Upload recording" starts the note uploader, a program of its own; without a file
    // server it says so in a box. Both are closed as a window manager would.
    void StartNoteUploader(ProgramChild& program)
    {
        ASSERT_NO_FATAL_FAILURE(TakeMenuEntry(program, kUploadRecordingDowns));
        std::optional<XDesk::TopLevel> uploader;
        ASSERT_TRUE(WaitUntil([&] { return (uploader = LargeWindow("Sendwell")).has_value(); }, 2 * kStepBound))
            << "the note uploader does not open";
        EXPECT_FALSE(uploader->name.empty()) << "the note uploader's window has no title";
        ExpectAnswers(program, "menu: upload recording");
        CloseOthers();
        EXPECT_FALSE(LargeWindow("Sendwell")) << "the note uploader stays open";
        ExpectAnswers(program, "menu: upload recording (closed again)");
    }

    // The text rows of a list with a header, as the screen heights of their middles.
    std::vector<int> ListRows(QRect list)
    {
        const QImage image = m_desk->Grab(list);
        const auto white = [](QRgb p) { return qRed(p) > 245 && qGreen(p) > 245 && qBlue(p) > 245; };
        // The header ends with a grey line under its captions.
        int first = 5;
        while (first < image.height() && qGray(image.pixel(3, first)) >= 200)
            ++first;
        std::vector<std::pair<int, int>> bands;
        for (int y = first + 1; y < image.height(); ++y) {
            bool text = false;
            for (int x = 20; white(image.pixel(3, y)) && x < std::min(200, image.width()) && !text; ++x)
                text = qGray(image.pixel(x, y)) < 110;
            if (!text)
                continue;
            // A line a few pixels under the last belongs to the same text (the dot of an i).
            if (!bands.empty() && y - bands.back().second <= 4)
                bands.back().second = y;
            else
                bands.emplace_back(y, y);
        }
        std::vector<int> rows;
        for (const auto& [top, bottom] : bands)
            rows.push_back(list.top() + (top + bottom) / 2);
        return rows;
    }
    // Waits until the list shows `count` rows and its picture holds still for a moment
    // (a listing may still be adding rows).
    bool ListSettles(QRect list, std::size_t count)
    {
        QImage last;
        auto lastChange = std::chrono::steady_clock::now();
        return WaitUntil([&] {
            const QImage now = m_desk->Grab(list);
            if (now != last) {
                last = now;
                lastChange = std::chrono::steady_clock::now();
                return false;
            }
            return ListRows(list).size() == count && std::chrono::steady_clock::now() - lastChange > 500ms;
        });
    }

    // The middle of the board view, where a page shows.
    QPoint BoardMiddle() const
    {
        return QPoint(m_main.rect.left() + (m_main.rect.width() - kSidePaneWidth) / 2,
                      m_main.rect.top() + (kTitleBandBottom + m_main.rect.height()) / 2);
    }

    // Whether a dark line crosses the middle of the board view.
    bool LineShows()
    {
        const QImage around = m_desk->Grab(QRect(BoardMiddle() - QPoint(10, 10), QSize(21, 21)));
        for (int y = 0; y < around.height(); ++y) {
            for (int x = 0; x < around.width(); ++x) {
                if (qGray(around.pixel(x, y)) < 60)
                    return true;
            }
        }
        return false;
    }

    // Opens the student's note from the server through the local files drop-down and
    // the server folder dialog, and draws a black line across it with the pen.
    void DrawOnAServerNote(ProgramChild& program)
    {
        const fs::path folder = m_ftp.Root() / kNoteFolder;
        fs::create_directories(folder);
        // Larger than the board view: the page covers the view whatever its zoom and place.
        QImage note(1600, 1200, QImage::Format_RGB32);
        note.fill(kNoteColour);
        ASSERT_TRUE(note.save(QString::fromStdString((folder / kNoteFile).string()), "JPG"));

        // Local files > Server > Notes.
        ASSERT_NO_FATAL_FAILURE(TakeEntry(program, kLocalFilesButton, {XK_Down, XK_Down, XK_Right, XK_Down, XK_Return}));
        const std::optional<XDesk::TopLevel> dialog = WaitForWindow(program);
        ASSERT_TRUE(dialog) << "the server notes open no dialog";
        ExpectAnswers(program, "local files > server > notes");
        const QRect list = kServerFolderList.translated(dialog->rect.topLeft());
        // The teacher's notes: the student folders, ours first.
        ASSERT_TRUE(WaitUntil([&] { return !ListRows(list).empty(); })) << "the notes are not listed";
        SaveScreen("main-window-walk-notes.png");
        m_desk->DoubleClick(QPoint(list.left() + 60, ListRows(list).front()));
        // In the folder: the way up and the note.
        ASSERT_TRUE(ListSettles(list, 2)) << "the student's folder is not listed";
        SaveScreen("main-window-walk-note-folder.png");
        m_desk->DoubleClick(QPoint(list.left() + 60, ListRows(list).back()));
        ASSERT_TRUE(WaitGone(dialog->id)) << "the server folder dialog stays open";
        ExpectAnswers(program, "opening the note");
        const auto noteShows = [&] {
            const QRgb p = m_desk->Grab(QRect(BoardMiddle(), QSize(1, 1))).pixel(0, 0);
            return std::abs(qRed(p) - qRed(kNoteColour)) < 30 && std::abs(qGreen(p) - qGreen(kNoteColour)) < 30 &&
                   std::abs(qBlue(p) - qBlue(kNoteColour)) < 30;
        };
        ASSERT_TRUE(WaitUntil(noteShows)) << "the note does not show on the board";

        // The pen in black across the middle of the page.
        const DropDown& pen = BoardViewDropDowns()[5];
        ASSERT_EQ(pen.row, ID_SIDE_PEN);
        ASSERT_NO_FATAL_FAILURE(ChooseItem(program, pen, 1));  // select, pen, highlighter
        ASSERT_NO_FATAL_FAILURE(ClickShown(Control{"pane: quick colour 1", ID_SIDE_QUICK_COLOR_FIRST, Area::SidePane}));
        m_desk->Drag(BoardMiddle() - QPoint(120, 0), BoardMiddle() + QPoint(120, 0));
        EXPECT_TRUE(WaitUntil([&] { return LineShows(); })) << "the pen draws nothing on the note";
        SaveScreen("main-window-walk-note.png");
        ExpectAnswers(program, "drawing on the note");
        // Undo takes the line away, redo brings it back.
        ASSERT_NO_FATAL_FAILURE(ClickControl(program, Click{{"undo", ID_DOCBAR_UNDO, Area::TitleBand}, Opens::Nothing}));
        EXPECT_TRUE(WaitUntil([&] { return !LineShows(); })) << "undo leaves the line";
        ASSERT_NO_FATAL_FAILURE(ClickControl(program, Click{{"redo", ID_DOCBAR_REDO, Area::TitleBand}, Opens::Nothing}));
        EXPECT_TRUE(WaitUntil([&] { return LineShows(); })) << "redo does not bring the line back";
    }

    // The entry opened its window; it is closed as a person would: by a close request,
    // or by its own close button where it takes no other.
    void ExpectOpensWindow(ProgramChild& program, const PopupEntry& entry)
    {
        if (!entry.ownClose) {
            ExpectOpens(program, entry.name, Opens::Window, entry.window, XK_Escape);
            return;
        }
        const std::optional<XDesk::TopLevel> opened = WaitForWindow(program);
        ASSERT_TRUE(opened) << entry.name << " opened nothing";
        ExpectAnswers(program, std::string(entry.name) + " (opened)");
        EXPECT_EQ(opened->name, entry.window) << entry.name;
        ASSERT_NO_FATAL_FAILURE(ClickOwnClose(*opened));
        EXPECT_TRUE(WaitGone(opened->id)) << entry.name << ": its close button leaves it open";
        ExpectAnswers(program, std::string(entry.name) + " (closed again)");
    }
    // A skinned window's own close button: the dark cross at the right end of its title band.
    void ClickOwnClose(const XDesk::TopLevel& window)
    {
        const QRect band(window.rect.right() - 40, window.rect.top(), 40, 32);
        // The cross's middle, once the window has drawn it.
        const auto cross = m_desk->WaitToSee(
            [&](const QImage& screen) -> std::optional<QPoint> {
                const QRect seen = band.intersected(screen.rect());
                QPoint sum;
                int count = 0;
                for (int y = seen.top(); y <= seen.bottom(); ++y) {
                    for (int x = seen.left(); x <= seen.right(); ++x) {
                        if (qGray(screen.pixel(x, y)) < 110) {
                            sum += QPoint(x, y);
                            ++count;
                        }
                    }
                }
                if (count <= 4)
                    return std::nullopt;
                return sum / count;
            },
            kStepBound);
        ASSERT_TRUE(cross) << window.name << " shows no close button";
        m_desk->Click(*cross);
    }

    // Every zoom of the zoom list (a plain list beside the width button), then 100% again.
    void ChooseEveryZoom(ProgramChild& program)
    {
        const Control width{"width", ID_DOCBAR_WIDTH, Area::TitleBand};
        const auto widthAt = WaitToShow(FramesOf(width), AreaRect(Area::TitleBand));
        ASSERT_TRUE(widthAt) << "the width button does not show";
        // The list stands 25 pixels right of the width button, 60 wide.
        const QPoint list = widthAt->topLeft() + QPoint(25 + 30, 12);
        const auto choose = [&](int index) {
            m_desk->Click(list);
            ASSERT_TRUE(WaitUntil([&] { return Popup().has_value() || !program.Alive(); }))
                << "the zoom list does not open";
            m_desk->Key(XK_Home);
            for (int i = 0; i < index; ++i)
                m_desk->Key(XK_Down);
            m_desk->Key(XK_Return);
            ASSERT_TRUE(WaitUntil([&] { return !Popup().has_value() || !program.Alive(); })) << "the zoom list stays open";
            ExpectAnswers(program, "zoom " + std::to_string(index));
        };
        for (int index = 0; index < kZoomItemCount; ++index)
            ASSERT_NO_FATAL_FAILURE(choose(index));
        ASSERT_NO_FATAL_FAILURE(choose(kZoom100Index));
    }

    // Whether the control shows its first picture (enabled, the pointer away from it).
    bool ShowsEnabled(const Control& c)
    {
        m_desk->MoveTo(QPoint(m_main.rect.center().x(), m_main.rect.bottom() - 5));
        return Locate(m_desk->Grab(), {FramesOf(c).front()}, AreaRect(c.area), c.look).has_value();
    }

    // A lesson recorded with the title bar's buttons: record (its file is named in the
    // save prompt, taken as offered), pause, record again to go on, stop (the upload
    // offer is declined). The file in the recording folder plays with sound.
    void RecordALesson(ProgramChild& program)
    {
        const Control record{"record", ID_TITLE_RECORD, Area::TitleBand};
        const Control pause{"pause", ID_TITLE_PAUSE, Area::TitleBand};
        const Control stop{"stop", ID_TITLE_STOP, Area::TitleBand};
        ASSERT_NO_FATAL_FAILURE(ClickShown(record));
        const std::optional<XDesk::TopLevel> prompt = WaitForWindow(program);
        ASSERT_TRUE(prompt) << "record asks for no file name";
        ExpectAnswers(program, "record");
        ASSERT_TRUE(WaitForKeyboard(*prompt)) << "the save prompt does not take the keyboard";
        SaveScreen("main-window-walk-record-prompt.png");
        m_desk->Key(XK_Return);
        ASSERT_TRUE(WaitUntil([&] { return ShowsEnabled(stop) || !program.Alive(); })) << "the recording does not start";
        ExpectAnswers(program, "the recording's start");

        // The recording time in the title band, between the stop button and the tabs,
        // changes each second: two changes are two seconds recorded.
        const auto stopAt = WaitToShow(FramesOf(stop), AreaRect(Area::TitleBand));
        ASSERT_TRUE(stopAt) << "the stop button does not show";
        const QRect time(stopAt->right() + 4, stopAt->top() - 4, TabRect(ID_TITLE_TAB_BOARD).left() - stopAt->right() - 8,
                         stopAt->height() + 8);
        const auto waitSeconds = [&](int changes) {
            QImage last = m_desk->Grab(time);
            int seen = 0;
            return WaitUntil([&] {
                const QImage now = m_desk->Grab(time);
                if (now != last) {
                    last = now;
                    ++seen;
                }
                return seen >= changes;
            });
        };
        EXPECT_TRUE(waitSeconds(2)) << "the recording time does not run";
        ASSERT_NO_FATAL_FAILURE(ClickControl(program, Click{pause, Opens::Nothing}));
        EXPECT_TRUE(WaitUntil([&] { return ShowsEnabled(record); })) << "record does not offer to go on after pause";
        ASSERT_NO_FATAL_FAILURE(ClickControl(program, Click{record, Opens::Nothing}));
        EXPECT_TRUE(waitSeconds(1)) << "the recording time does not run after the pause";
        SaveScreen("main-window-walk-recording.png");
        // Stop offers the upload, which is declined.
        ASSERT_NO_FATAL_FAILURE(ClickControl(program, Click{stop, Opens::Window, "Inkvale"}));
        EXPECT_TRUE(WaitUntil([&] { return ShowsEnabled(record); })) << "record is not offered after stop";

        std::vector<fs::path> videos;
        for (const auto& entry : fs::recursive_directory_iterator(m_folders.Root()))
            if (entry.path().extension() == ".mp4")
                videos.push_back(entry.path());
        ASSERT_EQ(videos.size(), 1u) << "the recording is not in the recording folder";
        EXPECT_EQ(videos.front().parent_path().filename(), "record");
        const MediaInfo info = ProbeMedia(videos.front());
        ASSERT_TRUE(info.readable) << videos.front();
        EXPECT_GE(info.duration, 2.5) << videos.front();
        EXPECT_TRUE(info.Find("video") && info.Find("audio")) << videos.front();
    }

    // Opens the main menu with its button and takes the entry `downs` Down presses away.
    void TakeMenuEntry(ProgramChild& program, int downs)
    {
        std::vector<KeySym> keys(static_cast<std::size_t>(downs), XK_Down);
        keys.push_back(XK_Return);
        TakeEntry(program, Control{"menu", ID_TITLE_MENU, Area::TitleBand, 0, Look::Outline}, keys);
    }
    // Opens the menu of `button` and walks it with `keys` (the last takes an entry).
    void TakeEntry(ProgramChild& program, const Control& button, const std::vector<KeySym>& keys)
    {
        ASSERT_NO_FATAL_FAILURE(ClickShown(button));
        ASSERT_TRUE(WaitUntil([&] { return Popup().has_value() || !program.Alive(); }))
            << "the menu of " << button.name << " does not open";
        for (const KeySym key : keys)
            m_desk->Key(key);
        ASSERT_TRUE(WaitUntil([&] { return !Popup().has_value() || !program.Alive(); }))
            << "the menu of " << button.name << " stays open";
    }

    // The copies of the note kept on this computer until the file server takes them (in
    // the unsent folder, in the system account's own data folder).
    fs::path UnsentFolder() const { return m_folders.Local() / "Slatehall" / "Unsent"; }
    std::vector<fs::path> KeptNotes() const
    {
        std::vector<fs::path> kept;
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(UnsentFolder(), error);
             !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            if (it->path().filename() == kNoteFile)
                kept.push_back(it->path());
        }
        return kept;
    }
    // The dark pixels of a page picture: the line drawn on the note is dark, the note green.
    static int DarkPixels(const fs::path& file)
    {
        const QImage page(QString::fromStdString(file.string()), "JPG");
        int dark = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                dark += qGray(page.pixel(x, y)) < 60 ? 1 : 0;
        return dark;
    }
    // A box of the page saves shows ("Save page", the one of the board's save buttons);
    // the person reads it and takes its first button with Return.
    void AnswerSaveBox(ProgramChild& program, const std::string& why)
    {
        std::optional<XDesk::TopLevel> box;
        ASSERT_TRUE(WaitUntil([&] { return (box = WindowNamed("Save page")) || !program.Alive(); }, 2 * kStepBound))
            << why << ": no box says it\n" << Said();
        ASSERT_TRUE(program.Alive()) << why << ": " << program.Ending() << "\n" << Said();
        ASSERT_TRUE(WaitForKeyboard(*box)) << why << ": the box does not take the keyboard";
        m_desk->Key(XK_Return);
        ASSERT_TRUE(WaitGone(box->id)) << why << ": the box stays";
    }
    // The close button, its question answered with OK.
    void CloseWithTheCloseButton(ProgramChild& program)
    {
        const auto closeAt = WaitToShow(FramesOf(Control{"", ID_TITLE_CLOSE, Area::TitleBand}), AreaRect(Area::TitleBand));
        ASSERT_TRUE(closeAt) << "the close button does not show";
        m_desk->Click(closeAt->center());
        const std::optional<XDesk::TopLevel> question = WaitForWindow(program);
        ASSERT_TRUE(question) << "the close button asks nothing";
        EXPECT_EQ(question->name, "Inkvale");
        ASSERT_TRUE(WaitForKeyboard(*question)) << "the close question does not take the keyboard";
        m_desk->Key(XK_Return);
    }

    TestFolder m_folder;
    PrivateFolders m_folders;
    FtpServer m_ftp;
    // The X server, and a sound server with a microphone for the recordings; the
    // program finds both through this process's environment.
    RecordingRig m_rig{kScreenWidth, kScreenHeight};
    std::unique_ptr<XDesk> m_desk;
    XDesk::TopLevel m_main;
    XDesk::TopLevel m_present;
    std::unique_ptr<ProgramChild> m_program;
};

TEST_F(MainWindowWalkTest, EveryControlShowsAndAnswersAClick)
{
    // The program lives in the fixture: a failure's picture shows its windows.
    m_program = Start();
    ProgramChild* program = m_program.get();
    ASSERT_NO_FATAL_FAILURE(LogIn(*program));
    SaveScreen("main-window-walk-start.png");
    ExpectPictures(BoardViewControls(), "board view");
    QImage screen;
    const std::vector<DropDown>& drops = BoardViewDropDowns();
    m_desk->WaitToSee(
        [&](const QImage& shown) {
            return std::all_of(drops.begin(), drops.end(),
                               [&](const DropDown& d) { return LocateDropDown(shown, d).has_value(); });
        },
        kStepBound, &screen);
    for (const DropDown& d : drops) {
        EXPECT_TRUE(LocateDropDown(screen, d)) << d.name << " does not show its picture with its item's"
                                               << Closest(screen, FramesOf(d, 0), AreaRect(d.area));
    }

    // Every item of the tool drop-downs; the drop-down shows the chosen item after.
    for (const DropDown& d : BoardViewDropDowns()) {
        if (d.row == ID_DOCBAR_CAPTURE || d.row == ID_SIDE_CAPTURE)
            continue;
        for (std::size_t item = 0; item < d.itemImages.size(); ++item) {
            ASSERT_NO_FATAL_FAILURE(ChooseItem(*program, d, item));
            CloseOthers();
            const std::size_t expected = static_cast<int>(item) == d.actionItem ? item - 1 : item;
            EXPECT_TRUE(WaitToShow(FramesOf(d, expected), AreaRect(d.area)))
                << d.name << " does not show item " << expected << " after choosing item " << item;
        }
    }

    for (const Click& click : BoardViewClicks())
        ASSERT_NO_FATAL_FAILURE(ClickControl(*program, click));
    ASSERT_NO_FATAL_FAILURE(ToggleGeometryBoard(*program));
    ASSERT_NO_FATAL_FAILURE(ChooseEveryZoom(*program));
    for (const PopupEntry& entry : LocalFilesEntries()) {
        ASSERT_NO_FATAL_FAILURE(TakeEntry(*program, kLocalFilesButton, entry.keys));
        ASSERT_NO_FATAL_FAILURE(ExpectOpensWindow(*program, entry));
    }

    // The main menu's entries; the recording folder and the note upload start other
    // programs.
    for (const MenuEntry& entry : MenuEntries()) {
        ASSERT_NO_FATAL_FAILURE(TakeMenuEntry(*program, entry.downs));
        ASSERT_NO_FATAL_FAILURE(ExpectOpens(*program, entry.name, entry.opens, entry.window, XK_Escape));
    }
    ASSERT_NO_FATAL_FAILURE(RecordALesson(*program));
    ASSERT_NO_FATAL_FAILURE(OpenRecordingFolder(*program));
    ASSERT_NO_FATAL_FAILURE(StartNoteUploader(*program));
    // The shared documents move to the left and back.
    ASSERT_NO_FATAL_FAILURE(TakeMenuEntry(*program, 2));
    const std::vector<QImage> savePage = FramesOf(Control{"", ID_SIDE_SAVE_PAGE, Area::SidePane});
    const QRect leftBand(m_main.rect.left(), m_main.rect.top() + kTitleBandBottom, kSidePaneWidth,
                         m_main.rect.height() - kTitleBandBottom);
    EXPECT_TRUE(WaitToShow(savePage, leftBand, Look::Outline)) << "the shared documents do not move to the left";
    ASSERT_NO_FATAL_FAILURE(TakeMenuEntry(*program, 2));
    EXPECT_TRUE(WaitToShow(savePage, AreaRect(Area::SidePane), Look::Outline))
        << "the shared documents do not come back to the right";

    // The writing view by its tab, with its own pane, and back to the board view.
    ASSERT_NO_FATAL_FAILURE(ClickTab(*program, "writing tab", ID_TITLE_TAB_WRITING));
    EXPECT_TRUE(WaitUntil([&] { return !BoardPaneShows(); })) << "the writing view does not replace the board pane";
    ExpectPictures(WritingControls(), "writing view");
    SaveScreen("main-window-walk-writing.png");
    for (const Click& click : WritingClicks())
        ASSERT_NO_FATAL_FAILURE(ClickControl(*program, click));
    for (const PopupEntry& entry : EssayMenuEntries()) {
        ASSERT_NO_FATAL_FAILURE(TakeEntry(*program, kEssayMenuButton, entry.keys));
        ASSERT_NO_FATAL_FAILURE(ExpectOpensWindow(*program, entry));
    }
    ASSERT_NO_FATAL_FAILURE(ClickTab(*program, "notes tab", ID_TITLE_TAB_BOARD));
    ASSERT_TRUE(WaitUntil([&] { return BoardPaneShows(); })) << "the board view does not come back";

    // The web view by its tab, with its toolbar where the document toolbar stands.
    ASSERT_NO_FATAL_FAILURE(ClickTab(*program, "web tab", ID_TITLE_TAB_WEB));
    const Control webStop = WebClicks().front().control;
    ASSERT_TRUE(WaitToShow(FramesOf(webStop), AreaRect(Area::TitleBand))) << "the web view does not show its toolbar";
    SaveScreen("main-window-walk-web.png");
    for (const Click& click : WebClicks())
        ASSERT_NO_FATAL_FAILURE(ClickControl(*program, click));
    ASSERT_NO_FATAL_FAILURE(ClickTab(*program, "notes tab", ID_TITLE_TAB_BOARD));
    const std::vector<QImage> present = FramesOf(Control{"", ID_DOCBAR_PRESENT, Area::TitleBand});
    ASSERT_TRUE(WaitToShow(present, AreaRect(Area::TitleBand))) << "the board view does not come back after the web view";

    // The presentation: its toolbar opens as a window of its own, shows its controls,
    // takes their clicks and every item of its drop-downs, and its exit ends it.
    ASSERT_NO_FATAL_FAILURE(StartPresentation(*program));
    ExpectPictures(PresentControls(), "presentation");
    for (const DropDown& d : PresentDropDowns()) {
        for (std::size_t item = 0; item < d.itemImages.size(); ++item) {
            ASSERT_NO_FATAL_FAILURE(ChooseItem(*program, d, item));
            CloseOthers();
            const std::size_t expected = static_cast<int>(item) == d.actionItem ? item - 1 : item;
            EXPECT_TRUE(WaitToShow(FramesOf(d, expected), AreaRect(d.area)))
                << d.name << " does not show item " << expected << " after choosing item " << item;
        }
    }
    for (const Click& click : PresentClicks())
        ASSERT_NO_FATAL_FAILURE(ClickControl(*program, click));
    const auto exit = WaitToShow(FramesOf(PresentControls().front()), AreaRect(Area::Present));
    ASSERT_TRUE(exit) << "the presentation's exit button does not show";
    m_desk->Click(exit->center());
    ExpectPresentationEnded(*program, "the exit button");

    // Esc ends the presentation also while another program has the keyboard (the page
    // shown may be that program's window).
    ASSERT_NO_FATAL_FAILURE(StartPresentation(*program));
    const ::Window other = m_desk->OpenFocusedWindow(QRect(10, 200, 300, 200));
    ASSERT_EQ(m_desk->Focus(), other);
    m_desk->Key(XK_Escape);
    ExpectPresentationEnded(*program, "Esc typed into another program");
    m_desk->CloseWindow(other);

    // A note from the server, drawn on: closing writes its page back over the note.
    ASSERT_NO_FATAL_FAILURE(DrawOnAServerNote(*program));

    // The captures: each item opens the capture's window (which may map a while after
    // the list closed), closed again; the program must live through it.
    for (const DropDown& d : BoardViewDropDowns()) {
        if (d.row != ID_DOCBAR_CAPTURE && d.row != ID_SIDE_CAPTURE)
            continue;
        for (std::size_t item = 0; item < d.itemImages.size(); ++item) {
            ASSERT_NO_FATAL_FAILURE(ChooseItem(*program, d, item));
            ASSERT_NO_FATAL_FAILURE(ExpectOpens(*program, std::string(d.name) + " item " + std::to_string(item),
                                                Opens::Window, "Screen capture", XK_Escape));
        }
    }

    // Closing with the close button: the question box is answered with its OK.
    const std::vector<QImage> close = FramesOf(Control{"", ID_TITLE_CLOSE, Area::TitleBand});
    const auto closeAt = WaitToShow(close, AreaRect(Area::TitleBand));
    ASSERT_TRUE(closeAt) << "the close button does not show";
    m_desk->Click(closeAt->center());
    const std::optional<XDesk::TopLevel> question = WaitForWindow(*program);
    ASSERT_TRUE(question) << "the close button asks nothing";
    ASSERT_TRUE(WaitForKeyboard(*question)) << "the close question does not take the keyboard";
    m_desk->Key(XK_Return);
    ASSERT_TRUE(WaitUntil([&] { return !program->Alive(); }, 60s)) << Said();
    EXPECT_EQ(program->Ending(), "exit 0") << Said();

    // The saved page: the note on the server is the page with the line, and no second
    // file stands beside it.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_ftp.Root() / kNoteFolder))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{kNoteFile});
    const QImage saved(QString::fromStdString((m_ftp.Root() / kNoteFolder / kNoteFile).string()), "JPG");
    ASSERT_FALSE(saved.isNull()) << "the note on the server is no picture";
    int dark = 0;
    for (int y = 0; y < saved.height(); ++y)
        for (int x = 0; x < saved.width(); ++x)
            dark += qGray(saved.pixel(x, y)) < 60 ? 1 : 0;
    EXPECT_GT(dark, 100) << "the note on the server does not hold the line drawn on it";
}

// A note page saved while the file server is down: Save page and Save all each say in a
// box that the page was not stored and where it stays, and the page is kept on this
// computer past the close (whose own Save all says so again), a logout (SIGTERM) and a
// crash (kill -9), both while the next start offers it. Once the server is back, the
// next start offers it, and Yes stores it: the note on the server is the page with the
// line, once, and nothing is kept or offered any more.
TEST_F(MainWindowWalkTest, APageTheFileServerDidNotTakeIsSaidKeptAndStoredOnceItIsBack)
{
    const fs::path serverNote = m_ftp.Root() / kNoteFolder / kNoteFile;
    const Control savePage{"pane: save page", ID_SIDE_SAVE_PAGE, Area::SidePane, 0, Look::Outline};
    const Control saveAll{"pane: save all", ID_SIDE_SAVE_PAGES, Area::SidePane, 0, Look::Outline, true};
    // The later starts come without the login dialog, as a portal starts the program.
    const std::vector<std::string> kTutorFromThePortal{"/UID:HANBIT-T01", "/MID:HANBIT-T01", "/ALS:Kim"};
    m_program = Start();
    ASSERT_NO_FATAL_FAILURE(LogIn(*m_program));
    ASSERT_NO_FATAL_FAILURE(DrawOnAServerNote(*m_program));
    const std::string original = TestFolder::Read(serverNote);

    m_ftp.Stop();
    ASSERT_NO_FATAL_FAILURE(ClickShown(savePage));
    ASSERT_NO_FATAL_FAILURE(AnswerSaveBox(*m_program, "save page with the file server stopped"));
    std::vector<fs::path> kept = KeptNotes();
    ASSERT_EQ(kept.size(), 1u) << "the page is not kept:\n" << Said();
    EXPECT_GT(DarkPixels(kept[0]), 100) << "the kept page does not hold the line";
    ASSERT_NO_FATAL_FAILURE(ClickShown(saveAll));
    ASSERT_NO_FATAL_FAILURE(AnswerSaveBox(*m_program, "save all with the file server stopped"));
    EXPECT_EQ(KeptNotes(), kept) << "a second save keeps a second copy";
    ASSERT_NO_FATAL_FAILURE(CloseWithTheCloseButton(*m_program));
    ASSERT_NO_FATAL_FAILURE(AnswerSaveBox(*m_program, "the close's save with the file server stopped"));
    ASSERT_TRUE(WaitUntil([&] { return !m_program->Alive(); }, 60s)) << Said();
    EXPECT_EQ(m_program->Ending(), "exit 0") << Said();
    EXPECT_EQ(KeptNotes(), kept) << "the close lost the page";
    EXPECT_GT(DarkPixels(kept[0]), 100);
    // The close still clears the board's room folder; the kept page is in the account's
    // own folder, closed to other accounts of the computer.
    std::vector<std::string> left;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(m_folders.Common() / "VELQUOR" / "Board Files" / "Slatehall", error))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{});
    EXPECT_EQ(fs::status(UnsentFolder()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(kept[0]).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    // The server still down: the next start offers the page; a logout and a crash while
    // it asks leave it kept.
    for (const int signal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGKILL");
        m_program = Start(kTutorFromThePortal);
        ASSERT_NO_FATAL_FAILURE(WaitForTheBoard(*m_program));
        // With the file server down the start may first say that it cannot reach it: a
        // person takes that box's OK, and the offer follows once no other box is open.
        const auto offerShows = [&] {
            if (WindowNamed("Save page") || !m_program->Alive())
                return true;
            for (const XDesk::TopLevel& w : m_desk->Windows()) {
                if (w.id != m_main.id && !w.popup && m_desk->HasFocus(w.id)) {
                    m_desk->Key(XK_Return);
                    break;
                }
            }
            return false;
        };
        ASSERT_TRUE(WaitUntil(offerShows, 2 * kStepBound)) << "the start does not offer the kept page\n" << Said();
        EXPECT_NE(Said().find("OfferUnsentPages => 1 page(s)"), std::string::npos) << Said();
        m_program->Signal(signal);
        ASSERT_NE(m_program->Wait(10s), -1) << "the program did not end\n" << Said();
        if (signal == SIGTERM)
            EXPECT_EQ(m_program->Ending(), "exit 0") << Said();
        EXPECT_EQ(KeptNotes(), kept) << "the page was lost";
    }
    EXPECT_EQ(TestFolder::Read(serverNote), original) << "the stopped server's note changed";

    // The server is back. Another teacher's board starts on this computer first: it is
    // not asked about the first teacher's page, which stays kept.
    ASSERT_TRUE(m_ftp.Restart()) << m_ftp.Error();
    m_program = Start({"/UID:HANBIT-T02", "/MID:HANBIT-T02", "/ALS:Park"});
    ASSERT_NO_FATAL_FAILURE(WaitForTheBoard(*m_program));
    ASSERT_TRUE(WaitUntil([&] { return Said().find("OfferUnsentPages => ") != std::string::npos || !m_program->Alive(); },
                          2 * kStepBound))
        << "the kept pages are not looked at\n" << Said();
    EXPECT_NE(Said().find("OfferUnsentPages => 0 page(s) of HANBIT-T02"), std::string::npos) << Said();
    EXPECT_FALSE(WindowNamed("Save page")) << "the second teacher is asked about the first's page";
    ASSERT_NO_FATAL_FAILURE(CloseWithTheCloseButton(*m_program));
    ASSERT_TRUE(WaitUntil([&] { return !m_program->Alive(); }, 60s)) << Said();
    EXPECT_EQ(KeptNotes(), kept) << "the second teacher's board lost the first's page";
    EXPECT_EQ(TestFolder::Read(serverNote), original) << "the second teacher's board stored the first's page";

    // The first teacher's start offers the page, Yes stores it.
    m_program = Start(kTutorFromThePortal);
    ASSERT_NO_FATAL_FAILURE(WaitForTheBoard(*m_program));
    ASSERT_NO_FATAL_FAILURE(AnswerSaveBox(*m_program, "the offer with the file server back"));
    ASSERT_TRUE(WaitUntil([&] { return KeptNotes().empty() || !m_program->Alive(); })) << Said();
    EXPECT_EQ(Said().find("SendNotePage => not stored", Said().find("OfferUnsentPages")), std::string::npos);
    ExpectAnswers(*m_program, "storing the kept page");
    EXPECT_FALSE(WindowNamed("Save page")) << "a box says the page was not stored\n" << Said();
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_ftp.Root() / kNoteFolder))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{kNoteFile});
    EXPECT_GT(DarkPixels(serverNote), 100) << "the note on the server does not hold the line";
    // Stored once: the list holds nothing for a next start.
    const std::string list = TestFolder::Read(UnsentFolder() / "unsent.ini");
    EXPECT_EQ(list.find('['), std::string::npos) << list;
    ASSERT_NO_FATAL_FAILURE(CloseWithTheCloseButton(*m_program));
    ASSERT_TRUE(WaitUntil([&] { return !m_program->Alive(); }, 60s)) << Said();
    EXPECT_EQ(m_program->Ending(), "exit 0") << Said();
}

// A file chosen in the class contents list for upload that the file server refuses to
// store: one box says which file was not stored, why, and that the chosen file stays;
// the server holds nothing of it. The box's words are read from the program's log: a
// logout (SIGTERM) while the box is open ends it and names it there, and names as well
// any box that would follow it.
TEST_F(MainWindowWalkTest, AnUploadTheFileServerRefusesIsSaidInOneBox)
{
    FtpServer::Options options;
    options.refuse = "STOR";
    options.root = m_ftp.Root();
    options.commandLog = m_folder / "ftp-commands.log";
    FtpServer refusing(options);
    ASSERT_TRUE(refusing.Running()) << refusing.Error();
    const fs::path own = m_ftp.Root() / "DocFiles/Contents/HANBIT-T01";
    fs::create_directories(own);
    const fs::path chosen = m_folder / "worksheet.pdf";
    TestFolder::Write(chosen, "%PDF-1.4\nthe teacher's worksheet\n");

    m_program = Start({}, &refusing);
    ASSERT_NO_FATAL_FAILURE(LogIn(*m_program));
    const PopupEntry& contents = LocalFilesEntries()[1];
    ASSERT_NO_FATAL_FAILURE(TakeEntry(*m_program, kLocalFilesButton, contents.keys));
    const std::optional<XDesk::TopLevel> dialog = WaitForWindow(*m_program);
    ASSERT_TRUE(dialog) << "the server contents open no dialog\n" << Said();
    ASSERT_EQ(dialog->name, contents.window);
    ExpectAnswers(*m_program, "the class contents list");

    // The windows over the contents list: the file chooser, then the box.
    const auto over = [&] {
        std::vector<XDesk::TopLevel> shown;
        for (const XDesk::TopLevel& w : m_desk->Windows()) {
            if (w.id != m_main.id && w.id != dialog->id && !w.popup)
                shown.push_back(w);
        }
        return shown;
    };
    // Upload, at the foot of the list (its skin row: 20 px in, 343 down); a person whose
    // click came while the folder was still being listed clicks again.
    const QPoint upload = dialog->rect.topLeft() + QPoint(20 + 12, 343 + 12);
    ASSERT_TRUE(WaitUntil(
        [&] {
            m_desk->Click(upload);
            return PollUntil([&] { return !over().empty() || !m_program->Alive(); }, 3s);
        },
        2 * kStepBound))
        << "Upload opens no file chooser\n" << Said();
    ASSERT_TRUE(m_program->Alive()) << m_program->Ending() << "\n" << Said();
    const XDesk::TopLevel chooser = over().front();
    ASSERT_EQ(chooser.name, platform::ToUtf8(LangText(1040))) << Present();
    ASSERT_TRUE(WaitForKeyboard(chooser)) << "the file chooser does not take the keyboard";
    m_desk->Type(chosen.string());
    m_desk->Key(XK_Return);
    ASSERT_TRUE(WaitGone(chooser.id)) << "the file chooser stays open";

    // The box, over the contents list, once the server has refused the file.
    ASSERT_TRUE(WaitUntil([&] { return !over().empty() || !m_program->Alive(); }, 2 * kStepBound))
        << "the refused upload is said in no box\n" << Said();
    EXPECT_GE(refusing.CommandsSeen("STOR"), 1) << "the file was never offered to the server";
    const std::vector<XDesk::TopLevel> shown = over();
    ASSERT_EQ(shown.size(), 1u) << Present();
    EXPECT_EQ(shown[0].name, platform::ToUtf8(transfer::kBoxCaption));
    SaveScreen("main-window-walk-refused-upload.png");

    m_program->Signal(SIGTERM);
    ASSERT_NE(m_program->Wait(30s), -1) << "the program did not end\n" << Said();
    EXPECT_EQ(m_program->Ending(), "exit 0") << Said();
    // One box, and its words: the server's name of the file, the reason, the chosen file.
    const std::string format = platform::ToUtf8(LangText(transfer::kTextUploadFailed));
    const std::size_t reason = format.find("%s", format.find("%s") + 2);
    ASSERT_NE(reason, std::string::npos) << "text " << transfer::kTextUploadFailed << ": " << format;
    const std::string said = Said();
    std::vector<std::string> ended;
    for (std::size_t at = said.find("modal message box "); at != std::string::npos;
         at = said.find("modal message box ", at + 1))
        ended.push_back(said.substr(at, said.find('\n', at) - at));
    ASSERT_EQ(ended.size(), 1u) << said;
    std::string head = format.substr(0, reason);
    head.replace(head.find("%s"), 2, "worksheet.pdf_HANBIT-T01");
    std::string tail = format.substr(reason + 2);
    tail.replace(tail.find("%s"), 2, chosen.string());
    const std::size_t words = ended[0].find(head);
    EXPECT_NE(words, std::string::npos) << ended[0];
    EXPECT_NE(ended[0].find(tail, words), std::string::npos) << ended[0];
    std::vector<std::string> stored;
    for (const auto& entry : fs::directory_iterator(own))
        stored.push_back(entry.path().filename().string());
    EXPECT_EQ(stored, std::vector<std::string>{});
}

}  // namespace
