// The screen a point lies on, and a question text drawn into a bitmap.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <filesystem>

#include "inkvale/shell/MonitorList.h"
#include "inkvale/shell/TextBitmap.h"
#include "inkvale/shell/tests/GuiApplication.h"
#include "inkvale/shell/tests/PrivateFolders.h"
#include "testing/ReviewPictures.h"

namespace fs = std::filesystem;

namespace {

MONITORINFO Monitor(LONG left, LONG top, LONG right, LONG bottom)
{
    MONITORINFO info;
    info.rcMonitor = {left, top, right, bottom};
    info.rcWork = {left, top, right, bottom - 40};
    return info;
}

// Rows of the picture that hold dark pixels, counted as runs of such rows.
int InkRows(const QImage& image)
{
    int runs = 0;
    bool inRun = false;
    for (int y = 0; y < image.height(); ++y) {
        bool ink = false;
        for (int x = 0; x < image.width() && !ink; ++x)
            ink = qGray(image.pixel(x, y)) < 128;
        runs += ink && !inRun;
        inRun = ink;
    }
    return runs;
}

}  // namespace

TEST(MonitorList, FirstScreenHoldingThePoint)
{
    const RECT left{0, 0, 1920, 1080};
    const RECT right{1920, 0, 3200, 1024};
    const MonitorEnumerator screens = [&] {
        return std::vector<MONITORINFO>{Monitor(0, 0, 1920, 1080), Monitor(1920, 0, 3200, 1024),
                                        Monitor(1800, 0, 2000, 500)};
    };
    const RECT untouched{-7, -7, -7, -7};
    const struct {
        POINT pt;
        RECT expected;
    } cases[] = {
        // (1850, 10) lies on the first and the third screen: the first listed wins.
        {{100, 100}, left},  {{1919, 1079}, left}, {{1920, 0}, right}, {{1850, 10}, left},
        {{3200, 10}, untouched}, {{10, 1080}, untouched}, {{-1, -1}, untouched},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pt.x << "," << c.pt.y);
        RECT out = untouched;
        GetMonitorRectAt(c.pt, out, screens);
        EXPECT_EQ(out, c.expected);
    }
}

TEST(MonitorList, ScreensOfTheRunningApplication)
{
    GuiApplication::Ensure();
    const std::vector<MONITORINFO> screens = EnumDisplayMonitors();
    ASSERT_FALSE(screens.empty());
    EXPECT_EQ(screens[0].cbSize, 40u);
    const RECT first = screens[0].rcMonitor;
    RECT out{};
    GetMonitorRectAt({first.left, first.top}, out);
    EXPECT_EQ(out, first);
}

TEST(TextBitmap, LineBreakGivesTwoInkRows)
{
    GuiApplication::Ensure();
    PrivateFolders folders;
    const std::wstring path = RenderTextToBitmap(L"가<br>나");
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(fs::path(path).parent_path(), folders.Local() / "Inkvale/Temp");
    EXPECT_EQ(fs::path(path).extension(), ".bmp");
    const QImage image(QString::fromStdWString(path), "BMP");
    ASSERT_EQ(image.size(), QSize(1920, 1080));
    EXPECT_EQ(InkRows(image), 2);
    EXPECT_EQ(qGray(image.pixel(5, 5)), 255);  // the margin stays white
    if (const fs::path review = ReviewFolder(); !review.empty())
        fs::copy_file(path, review / "inkvale_question_text.bmp", fs::copy_options::overwrite_existing);

    const QImage single(QString::fromStdWString(RenderTextToBitmap(L"가 나")), "BMP");
    EXPECT_EQ(InkRows(single), 1);
}
