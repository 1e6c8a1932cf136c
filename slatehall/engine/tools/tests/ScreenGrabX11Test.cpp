// The screen grabber under a real X server: a private Xvfb started by this program,
// Qt on its xcb platform. The whole screen is read when no window is named; a named
// window of ours is rendered on its own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QWindow>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "platform/ui/Window.h"
#include "slatehall/engine/tools/popups/ScreenGrab.h"
#include "testing/ChildProcess.h"
#include "testing/PumpEvents.h"
#include "testing/TestFolder.h"

namespace {

constexpr UINT kDone = 0x0400 + 14;

class Receiver : public QWidget, public platform::MessageWindow {
public:
    Receiver() : MessageWindow(this) {}
    LRESULT WindowProc(UINT message, WPARAM, LPARAM lParam) override
    {
        if (message == kDone)
            reports.push_back(static_cast<int>(lParam));
        return 0;
    }
    std::vector<int> reports;
};

bool Near(QRgb a, QColor b)
{
    return std::abs(qRed(a) - b.red()) < 40 && std::abs(qGreen(a) - b.green()) < 40 && std::abs(qBlue(a) - b.blue()) < 40;
}

TEST(ScreenGrabX11, GrabsTheScreenOrTheNamedWindowAndReportsAfterWriting)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(220, 0, 0));
    window.setPalette(palette);
    window.setGeometry(50, 40, 200, 100);
    window.show();
    ASSERT_TRUE(PumpUntil([&] { return window.isVisible() && window.windowHandle() && window.windowHandle()->isExposed(); },
                          std::chrono::seconds(10)));
    // The X server shows the window once its middle is red on the screen.
    ASSERT_TRUE(PumpUntil(
        [&] {
            const QImage middle = QGuiApplication::primaryScreen()->grabWindow(0, 150, 90, 1, 1).toImage();
            return !middle.isNull() && Near(middle.pixel(0, 0), QColor(220, 0, 0));
        },
        std::chrono::seconds(10)));

    TestFolder folder;
    Receiver receiver;
    const std::wstring screenFile = (folder / "Cap_1.jpg").wstring();
    ASSERT_EQ(ScreenGrab_StartCapture(1, receiver.GetSafeHwnd(), kDone, screenFile, L"", HWND()), 1);
    ASSERT_TRUE(PumpUntil([&] { return receiver.reports.size() == 1; }, std::chrono::seconds(5)));
    EXPECT_EQ(receiver.reports[0], 1);
    const QImage screen(QString::fromStdWString(screenFile));
    ASSERT_EQ(screen.size(), QSize(640, 480));
    EXPECT_TRUE(Near(screen.pixel(150, 90), QColor(220, 0, 0)));
    EXPECT_TRUE(Near(screen.pixel(600, 450), QColor(0, 0, 0)));

    const std::wstring windowFile = (folder / "Cap_2.jpg").wstring();
    ASSERT_EQ(ScreenGrab_StartCapture(4, receiver.GetSafeHwnd(), kDone, windowFile, L"", platform::HandleOf(&window)), 1);
    ASSERT_TRUE(PumpUntil([&] { return receiver.reports.size() == 2; }, std::chrono::seconds(5)));
    const QImage named(QString::fromStdWString(windowFile));
    EXPECT_EQ(named.size(), QSize(200, 100));
    EXPECT_TRUE(Near(named.pixel(100, 50), QColor(220, 0, 0)));

    // A file that cannot be written is a capture that did not start: nothing is posted.
    TestFolder::Write(folder / "blocker", "not a folder");
    EXPECT_EQ(ScreenGrab_StartCapture(1, receiver.GetSafeHwnd(), kDone, (folder / "blocker" / "x.jpg").wstring(), L"",
                                      HWND()),
              0);
    PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(receiver.reports.size(), 2u);
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // A private X server on a free display, ended with this program.
    ChildProcess xvfb({"/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "640x480x24", "-br", "-nolisten", "tcp"});
    const std::string display = xvfb.ReadLine(std::chrono::seconds(15));
    if (display.empty()) {
        std::fprintf(stderr, "Xvfb did not start\n");
        return 1;
    }
    setenv("DISPLAY", (":" + display).c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    int result = 1;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    xvfb.Stop();
    return result;
}
