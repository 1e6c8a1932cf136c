// The desktop board host on a real X server: a scripted session through the exports,
// the page it saves and the window as the screen shows it.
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

// The box around every pixel that is not `colour`; empty when there is none.
QRect OtherPixels(const QImage& image, QRgb colour)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != colour)
                box |= QRect(x, y, 1, 1);
    return box;
}

int CountColour(const QImage& image, QRgb colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return count;
}

}  // namespace

TEST(GlassHost, DrawUndoRedoAndSaveOverTheHostWindow)
{
    XvfbServer xvfb(1280, 800);
    ASSERT_TRUE(xvfb.Running());
    TestFolder folder;
    const fs::path page = folder / "page.png";
    const fs::path window = folder / "window.png";
    const fs::path script = folder / "session.txt";
    std::ofstream(script) << "create 100 100 500 400\n"
                             "start\n"
                             "color 0x0000FF\n"
                             "width 4\n"
                             "tool 1\n"
                             "drag 150 150 350 250\n"
                             "tool 7\n"
                             "tool 8\n"
                             "command 58 " << page.string() << "\n";
    int status = 0;
    const std::string output =
        RunCommand("DISPLAY=" + xvfb.Display() + " QT_QPA_PLATFORM=xcb VARSK_LOCAL_APPDATA=" +
                       (folder / "local").string() + " ./glasshost --script " + script.string() + " --screenshot " +
                       window.string() + " 2>&1",
                   status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("command 58 -> 1"), std::string::npos) << output;

    // The page as it was seen: the stroke in red (its edges smoothed), every other pixel
    // see-through, never the masking colour. The drag ran from page point (45, 45) to
    // (245, 145) with a 4-pixel pen.
    const QImage saved = QImage(QString::fromStdString(page.string())).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(saved.size(), QSize(3000, 3000));
    EXPECT_GT(CountColour(saved, qRgb(255, 0, 0)), 200);
    EXPECT_EQ(saved.pixel(145, 95), qRgb(255, 0, 0));  // on the stroke's path
    EXPECT_EQ(CountColour(saved, qRgb(0xFE, 0x00, 0xFF)), 0);
    const QRect drawn = OtherPixels(saved, qRgba(0, 0, 0, 0));
    EXPECT_TRUE(QRect(40, 40, 211, 111).contains(drawn))
        << drawn.x() << "," << drawn.y() << " " << drawn.width() << "x" << drawn.height();

    // The window: the host shows through the board, the stroke lies over it.
    const QImage shot(QString::fromStdString(window.string()));
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(CountColour(shot, qRgb(0xFE, 0x00, 0xFF)), 0);
    EXPECT_GT(CountColour(shot, qRgb(255, 0, 0)), 200);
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
