// The desktop board host on a real X server: a scripted session through the exports of
// libGlasspane.so and the window as the screen shows it.
#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <fstream>
#include <string>

#include "testing/RunCommand.h"
#include "testing/TestFolder.h"
#include "testing/XvfbServer.h"

namespace fs = std::filesystem;

namespace {

int CountColour(const QImage& image, QRgb colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return count;
}

}  // namespace

TEST(GlassHost, DrawUndoRedoOverTheHostWindow)
{
    XvfbServer xvfb(1280, 800);
    ASSERT_TRUE(xvfb.Running());
    TestFolder folder;
    const fs::path window = folder / "window.png";
    const fs::path undone = folder / "undone.png";
    const fs::path script = folder / "session.txt";
    std::ofstream(script) << "create 100 100 500 400\n"
                             "start\n"
                             "color 0x0000FF\n"
                             "width 4\n"
                             "tool 1\n"
                             "drag 150 150 350 250\n"
                             "tool 7\n"
                             "process\n"
                             "screenshot " << undone.string() << "\n"
                             "tool 8\n";
    int status = 0;
    const std::string output =
        RunCommand("DISPLAY=" + xvfb.Display() + " QT_QPA_PLATFORM=xcb VARSK_LOCAL_APPDATA=" +
                       (folder / "local").string() + " ./glasshost --script " + script.string() + " --screenshot " +
                       window.string() + " 2>&1",
                   status);
    ASSERT_EQ(status, 0) << output;

    // The window: the host shows through the board, the stroke lies over it; undone it
    // is gone, redone it is back. The board came from libGlasspane.so through its exports.
    const QImage shot(QString::fromStdString(window.string()));
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(CountColour(shot, qRgb(0xFE, 0x00, 0xFF)), 0);
    EXPECT_GT(CountColour(shot, qRgb(255, 0, 0)), 200);
    const QImage before(QString::fromStdString(undone.string()));
    ASSERT_FALSE(before.isNull());
    EXPECT_EQ(CountColour(before, qRgb(255, 0, 0)), 0);
}

TEST(GlassHost, ALineItCannotRunFailsTheScript)
{
    XvfbServer xvfb(1024, 768);
    ASSERT_TRUE(xvfb.Running());
    TestFolder folder;
    const fs::path script = folder / "session.txt";
    std::ofstream(script) << "start\n";  // no board yet
    int status = 0;
    const std::string output = RunCommand("DISPLAY=" + xvfb.Display() + " QT_QPA_PLATFORM=xcb VARSK_LOCAL_APPDATA=" +
                                              (folder / "local").string() + " ./glasshost --script " +
                                              script.string() + " 2>&1",
                                          status);
    EXPECT_NE(status, 0) << output;
    EXPECT_NE(output.find("no board to start"), std::string::npos) << output;
}
