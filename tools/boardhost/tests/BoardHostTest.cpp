#include <gtest/gtest.h>

#include <QImage>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "testing/RunCommand.h"
#include "testing/TestFolder.h"

namespace fs = std::filesystem;

namespace {

QRgb At(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

TEST(BoardHost, ScriptedSessionThroughTheExports)
{
    TestFolder folder;
    const fs::path single = folder / "single.png";
    const fs::path grid = folder / "grid4.png";
    const fs::path page = folder / "page.jpg";
    const fs::path script = folder / "session.txt";
    std::ofstream(script) << "init\n"
                             "authority 3\n"
                             "view 1\n"
                             "screenshot " << single.string() << "\n"
                             "add-user s1 Student1\nadd-user s2 Student2\nadd-user s3 Student3\n"
                             "add-user s4 Student4\nadd-user s5 Student5\n"
                             "selector 1\n"
                             "# the grid combo box: from 2 to 4 boards\n"
                             "key-down 10 620\n"
                             "screenshot " << grid.string() << "\n"
                             "contents\n"
                             "save-page " << page.string() << "\n"
                             "finalize\n";
    int status = 0;
    const std::string output = RunCommand("VARSK_LOCAL_APPDATA=" + folder.Path().string() + " ./boardhost --script " +
                                              script.string() + " 2>&1",
                                          status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("init -> 1"), std::string::npos) << output;
    EXPECT_NE(output.find("notice 28 0"), std::string::npos) << output;  // the first page was shown
    EXPECT_NE(output.find("contents 1 count 1 current 0"), std::string::npos) << output;
    EXPECT_NE(output.find("save-page -> 1"), std::string::npos) << output;

    // The single board fills the board area (x from 220); the list area is beside it.
    const QImage first(QString::fromStdString(single.string()));
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(At(first, 220 + 400, 300), 0xFFFFFFu);  // the page

    // Four boards of 398 x 303 with a one-pixel gap, the selector bar below.
    const QImage four(QString::fromStdString(grid.string()));
    ASSERT_FALSE(four.isNull());
    EXPECT_EQ(At(four, 220 + 399, 100), 0xF8F9FAu);   // between the two columns
    EXPECT_NE(At(four, 220 + 200, 150), 0xF8F9FAu);   // board 1
    EXPECT_NE(At(four, 220 + 600, 450), 0xF8F9FAu);   // board 4
    EXPECT_EQ(At(four, 220 + 600, 625), 0xF8F9FAu);   // the selector bar

    const QImage saved(QString::fromStdString(page.string()));
    EXPECT_EQ(saved.size(), QSize(2000, 1143));

    const fs::path artifacts = fs::current_path() / ".." / "test-artifacts";
    fs::create_directories(artifacts);
    fs::copy_file(single, artifacts / "boardhost_single.png", fs::copy_options::overwrite_existing);
    fs::copy_file(grid, artifacts / "boardhost_grid4.png", fs::copy_options::overwrite_existing);
}

TEST(BoardHost, PenChosenByCommandDrawsADraggedStroke)
{
    TestFolder folder;
    const fs::path shot = folder / "stroke.png";
    const fs::path script = folder / "stroke.txt";
    // Pen (13), red (24 with COLORREF 0x0000FF), width 8 (25), then a drag in the board
    // area from (420, 200) to (720, 260).
    std::ofstream(script) << "init\n"
                             "authority 3\n"
                             "view 1\n"
                             "command 13\n"
                             "command 24 255\n"
                             "command 25 8\n"
                             "drag 420 200 720 260\n"
                             "screenshot " << shot.string() << "\n"
                             "finalize\n";
    int status = 0;
    const std::string output = RunCommand("VARSK_LOCAL_APPDATA=" + folder.Path().string() + " ./boardhost --script " +
                                              script.string() + " 2>&1",
                                          status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("command -> 0"), std::string::npos) << output;

    const QImage image(QString::fromStdString(shot.string()));
    ASSERT_FALSE(image.isNull());
    // Window x = board x + 220. Points on the stroke are red; beside it the page is white.
    for (int step = 1; step < 10; ++step) {
        const int x = 220 + 420 + 300 * step / 10;
        const int y = 200 + 60 * step / 10;
        EXPECT_EQ(At(image, x, y), 0xFF0000u) << x << "," << y;
        EXPECT_EQ(At(image, x, y + 20), 0xFFFFFFu) << x << "," << y + 20;
    }
    EXPECT_EQ(At(image, 220 + 300, 400), 0xFFFFFFu);

    const fs::path artifacts = fs::current_path() / ".." / "test-artifacts";
    fs::create_directories(artifacts);
    fs::copy_file(shot, artifacts / "boardhost_pen_stroke.png", fs::copy_options::overwrite_existing);
}

}  // namespace
