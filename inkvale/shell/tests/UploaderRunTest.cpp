// The main program's uploader menu as a person uses it: menu 32774 in the running main
// program starts the real content uploader, which shows on a private X server; there the
// person adds a video through the file dialog, selects it and presses upload, with real
// input. The file lands on the FTP test server and its conversion request on the HTTP
// test server, through the settings an installation (or the demo run) writes: the file
// server port, the gate's address and the file server account in the all-users data.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "inkvale/shell/InkvaleCommands.h"
#include "inkvale/shell/tests/InkvaleRun.h"
#include "platform/ui/Messages.h"
#include "testing/FtpServer.h"
#include "testing/HttpServer.h"
#include "testing/TestFolder.h"
#include "testing/XvfbServer.h"

// Xlib's headers come last: their macros (None, Bool, Status) would break the others.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace fs = std::filesystem;

namespace {

// A person at the private X server: finds the uploader's windows, clicks and types.
class XPerson {
public:
    explicit XPerson(const std::string& display) : m_display(XOpenDisplay(display.c_str())) {}
    ~XPerson()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    XPerson(const XPerson&) = delete;
    XPerson& operator=(const XPerson&) = delete;
    bool Connected() const { return m_display != nullptr; }

    // The mapped top-level windows of the program whose class is `program`.
    std::vector<Window> Windows(const char* program)
    {
        std::vector<Window> found;
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count))
            return found;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes{};
            if (!XGetWindowAttributes(m_display, children[i], &attributes) || attributes.map_state != IsViewable)
                continue;
            XClassHint hint{};
            if (XGetClassHint(m_display, children[i], &hint)) {
                const bool ours = (hint.res_class && std::string(hint.res_class) == program) ||
                                  (hint.res_name && std::string(hint.res_name) == program);
                if (hint.res_name)
                    XFree(hint.res_name);
                if (hint.res_class)
                    XFree(hint.res_class);
                if (ours)
                    found.push_back(children[i]);
            }
        }
        if (children)
            XFree(children);
        return found;
    }
    QSize Size(Window window)
    {
        XWindowAttributes attributes{};
        XGetWindowAttributes(m_display, window, &attributes);
        return QSize(attributes.width, attributes.height);
    }
    // How many pixels of the window's rectangle are dark (text, icons), as the screen shows it.
    int DarkPixels(Window window, int x, int y, int width, int height)
    {
        XImage* image = XGetImage(m_display, window, x, y, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
        if (!image)
            return 0;
        int dark = 0;
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column) {
                const unsigned long pixel = XGetPixel(image, column, row);
                const int sum = static_cast<int>(((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF));
                dark += sum < 300;
            }
        XDestroyImage(image);
        return dark;
    }
    // A left click at a point of the window.
    void Click(Window window, int x, int y)
    {
        int rootX = 0, rootY = 0;
        Window child = 0;
        XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), x, y, &rootX, &rootY, &child);
        XTestFakeMotionEvent(m_display, -1, rootX, rootY, CurrentTime);
        XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        XSync(m_display, False);
    }
    // Types the text into the window that has the keyboard, then presses Enter.
    void TypeLine(Window window, const std::string& text)
    {
        XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
        XSync(m_display, False);
        for (const char c : text) {
            const KeySym symbol = static_cast<unsigned char>(c);  // printable Latin-1 keysyms are the characters
            Key(symbol);
        }
        Key(XK_Return);
    }

private:
    void Key(KeySym symbol)
    {
        const KeyCode code = XKeysymToKeycode(m_display, symbol);
        const bool shifted = XkbKeycodeToKeysym(m_display, code, 0, 0) != symbol;
        const KeyCode shift = XKeysymToKeycode(m_display, XK_Shift_L);
        if (shifted)
            XTestFakeKeyEvent(m_display, shift, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        if (shifted)
            XTestFakeKeyEvent(m_display, shift, False, CurrentTime);
        XSync(m_display, False);
    }

    Display* m_display;
};

// Waits, pumping the main program's events, until `condition` holds or a minute passed.
template <typename Condition>
bool WaitFor(Condition condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        inktest::DeliverPosted();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// The content uploader's controls, in its window's coordinates.
constexpr int kAddFiles[] = {62, 462};
constexpr int kSelectAll[] = {242, 462};
constexpr int kUpload[] = {480, 462};
constexpr int kClose[] = {1018, 538};

TEST(UploaderRun, MenuUploadSendsAVideoToTheFileServerAndItsConversionToTheGate)
{
    ASSERT_EQ(std::getenv("VARSK_PROGRAM_DIR"), nullptr) << "the uploader is found beside this program";
    XvfbServer xvfb(1280, 800);
    ASSERT_TRUE(xvfb.Running());
    FtpServer ftp;
    ASSERT_TRUE(ftp.Running()) << ftp.Error();
    HttpServer http;
    ASSERT_TRUE(http.Running()) << http.Error();
    fs::create_directories(ftp.Root() / "hanbit_t01");
    TestFolder::Write(ftp.Root() / "hanbit_t01" / "earlier.mp4", "earlier");
    TestFolder videos;
    const fs::path video = videos / "lesson-1.avi";
    TestFolder::Write(video, std::string(300000, 'v'));

    // What the installation's settings in the all-users data say: the file server's
    // port and account and the gate's address.
    const auto settings = [&](const PrivateFolders& folders) {
        fs::create_directories(folders.Common() / "FileClient");
        TestFolder::Write(folders.Common() / "FileClient/fileclient.ini",
                          "[Account]\nUser=" + ftp.User() + "\nPassword=" + ftp.Password() + "\n");
        TestFolder::Write(folders.Common() / "Sendwell.ini", "[FileServer]\nPort=" + std::to_string(ftp.Port()) + "\n");
        TestFolder::Write(folders.Common() / "Inkvale.ini",
                          "[SERVER]\nStoragePort=" + std::to_string(ftp.Port()) + "\n");
        fs::create_directories(folders.Common() / "PortreeveEx");
        TestFolder::Write(folders.Common() / "PortreeveEx/gate.ini", "[Gate]\nURL=" + http.BaseUrl() + "\n");
    };
    InkvaleRun run(TutorSwitches(ClassroomServer::Shared().Port()), settings);
    ASSERT_TRUE(run.Started());
    CInkvaleDlg* dlg = run.Dialog();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(run.App().Config().m_nStoragePort, ftp.Port());

    // The uploader the menu starts shows on the private X server.
    ::setenv("DISPLAY", xvfb.Display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    XPerson person(xvfb.Display());
    ASSERT_TRUE(person.Connected());
    // The entry chosen in the main menu reaches the dialog as its command.
    platform::SendMessage(dlg->GetSafeHwnd(), WM_COMMAND, ID_MENU_UPLOAD_NOTE, 0);
    ::unsetenv("QT_QPA_PLATFORM");
    std::vector<Window> windows;
    ASSERT_TRUE(WaitFor([&] {
        windows = person.Windows("Sendwell");
        return windows.size() == 1 && person.Size(windows[0]) == QSize(1080, 566);
    })) << "the uploader's window did not show";
    const Window uploader = windows[0];
    // The person waits for the list of the user's folder on the file server (it holds
    // one video already): the session is open.
    const auto serverRows = [&] { return person.DarkPixels(uploader, 562, 94, 200, 60); };
    const auto localRows = [&] { return person.DarkPixels(uploader, 22, 62, 300, 60); };
    // Until its first paint the window is black: the empty local list shows it painted.
    ASSERT_TRUE(WaitFor([&] { return localRows() == 0 && serverRows() > 20; }))
        << "the server folder was not listed beside an empty local list";

    person.Click(uploader, kAddFiles[0], kAddFiles[1]);
    Window chooser = 0;
    ASSERT_TRUE(WaitFor([&] {
        for (Window w : person.Windows("Sendwell"))
            if (w != uploader)
                chooser = w;
        return chooser != 0;
    })) << "no file dialog";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the dialog takes its focus
    person.TypeLine(chooser, video.string());
    ASSERT_TRUE(WaitFor([&] { return person.Windows("Sendwell").size() == 1; })) << "the file dialog stayed";
    ASSERT_TRUE(WaitFor([&] { return localRows() > 20; })) << "the video is not in the local list";

    person.Click(uploader, kSelectAll[0], kSelectAll[1]);
    person.Click(uploader, kUpload[0], kUpload[1]);
    const fs::path landed = ftp.Root() / "hanbit_t01" / "lesson-1.avi";
    ASSERT_TRUE(WaitFor([&] { return fs::exists(landed) && fs::file_size(landed) == 300000; }))
        << "the video did not reach the FTP test server";
    ASSERT_TRUE(WaitFor([&] { return !http.PostBodies().empty(); })) << "no conversion request reached the gate";
    EXPECT_EQ(http.RequestPaths(), std::vector<std::string>{"/ToMP4V3"});
    const std::string body = http.PostBodies().front();
    EXPECT_NE(body.find(R"("SRCFILE" : "\\hanbit_t01\\\\lesson-1.avi")"), std::string::npos) << body;
    EXPECT_NE(body.find(R"("OWNERID" : "hanbit_t01")"), std::string::npos) << body;

    person.Click(uploader, kClose[0], kClose[1]);
    EXPECT_TRUE(WaitFor([&] { return person.Windows("Sendwell").empty(); })) << "the uploader did not close";
    ::unsetenv("DISPLAY");
}

}  // namespace
