// The main program's uploader menu as a person uses it: menu 32774 in the running main
// program starts the real content uploader, which shows on a private X server; there the
// person adds a video through the file dialog, selects it and presses upload, with real
// input. The file lands on the FTP test server and its conversion request on the HTTP
// test server, through the settings an installation (or the demo run) writes: the file
// server port, the gate's address and the file server account in the all-users data.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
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

// Xlib's macros (None, Bool, Status) would break the headers before it.
#include "testing/XTestInput.h"

namespace fs = std::filesystem;

namespace {

// How many pixels of a rectangle of the window are dark (text, icons), as the screen
// shows it.
std::size_t DarkPixels(XTestInput& person, const XTestInput::WindowPlace& window, int x, int y, int width, int height)
{
    std::size_t dark = 0;
    for (const std::uint32_t p : person.Grab(window.x + x, window.y + y, width, height).pixels)
        dark += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 300;
    return dark;
}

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
    fs::create_directories(ftp.Root() / "HANBIT-T01");
    TestFolder::Write(ftp.Root() / "HANBIT-T01" / "earlier.mp4", "earlier");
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
    XTestInput person(xvfb.Display());
    ASSERT_TRUE(person.Connected());
    // The entry chosen in the main menu reaches the dialog as its command.
    platform::SendMessage(dlg->GetSafeHwnd(), WM_COMMAND, ID_MENU_UPLOAD_NOTE, 0);
    ::unsetenv("QT_QPA_PLATFORM");
    std::vector<XTestInput::WindowPlace> windows;
    ASSERT_TRUE(WaitFor([&] {
        windows = person.WindowsOf("Sendwell");
        return windows.size() == 1 && windows[0].width == 1080 && windows[0].height == 566;
    })) << "the uploader's window did not show";
    const XTestInput::WindowPlace uploader = windows[0];
    const auto click = [&](const int (&at)[2]) { person.Click(uploader.x + at[0], uploader.y + at[1]); };
    // The person waits for the list of the user's folder on the file server (it holds
    // one video already): the session is open.
    const auto serverRows = [&] { return DarkPixels(person, uploader, 562, 94, 200, 60); };
    const auto localRows = [&] { return DarkPixels(person, uploader, 22, 62, 300, 60); };
    // Until its first paint the window is black: the empty local list shows it painted.
    ASSERT_TRUE(WaitFor([&] { return localRows() == 0 && serverRows() > 20; }))
        << "the server folder was not listed beside an empty local list";

    click(kAddFiles);
    unsigned long chooser = 0;
    ASSERT_TRUE(WaitFor([&] {
        for (const XTestInput::WindowPlace& w : person.WindowsOf("Sendwell"))
            if (w.id != uploader.id)
                chooser = w.id;
        return chooser != 0;
    })) << "no file dialog";
    ASSERT_TRUE(WaitFor([&] { return person.HasFocus(chooser); })) << "the file dialog did not take the keyboard";
    person.Type(video.string());
    person.Key(XK_Return);
    ASSERT_TRUE(WaitFor([&] { return person.WindowsOf("Sendwell").size() == 1; })) << "the file dialog stayed";
    ASSERT_TRUE(WaitFor([&] { return localRows() > 20; })) << "the video is not in the local list";

    click(kSelectAll);
    click(kUpload);
    const fs::path landed = ftp.Root() / "HANBIT-T01" / "lesson-1.avi";
    ASSERT_TRUE(WaitFor([&] { return fs::exists(landed) && fs::file_size(landed) == 300000; }))
        << "the video did not reach the FTP test server";
    ASSERT_TRUE(WaitFor([&] { return !http.PostBodies().empty(); })) << "no conversion request reached the gate";
    EXPECT_EQ(http.RequestPaths(), std::vector<std::string>{"/ToMP4V3"});
    const std::string body = http.PostBodies().front();
    EXPECT_NE(body.find(R"("SRCFILE" : "\\HANBIT-T01\\\\lesson-1.avi")"), std::string::npos) << body;
    EXPECT_NE(body.find(R"("OWNERID" : "HANBIT-T01")"), std::string::npos) << body;

    click(kClose);
    EXPECT_TRUE(WaitFor([&] { return person.WindowsOf("Sendwell").empty(); })) << "the uploader did not close";
    ::unsetenv("DISPLAY");
}

}  // namespace
