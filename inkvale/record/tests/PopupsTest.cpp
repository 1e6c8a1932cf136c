// The camera preview with the camera library's test cameras, the volume panel's
// toggling, and the screen-capture popup, with a screenshot of each.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "inkvale/record/DesktopCapCtrlDlg.h"
#include "inkvale/record/DlgVideoViewer.h"
#include "inkvale/record/VolumeCtrlDlg.h"
#include "inkvale/record/tests/Screenshot.h"
#include "inkvale/shell/ClientConfig.h"
#include "inkvale/shell/ShellContext.h"
#include "inkvale/ui/InkvaleSkin.h"
#include "media/lensreel/Lensreel.h"
#include "platform/ui/Messages.h"
#include "testing/PumpEvents.h"
#include "uikit/tests/KitTestSupport.h"
#include "uikit/Language.h"
#include "uikit/SkinTables.h"

namespace fs = std::filesystem;

namespace {

class PopupsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        SelectUILanguage(1033, UILanguageId());
        UseInkvaleSkin();
        InitSkinResources();
    }
    CClientConfig config;
    ShellContext context{config};
    QWidget host;
};

TEST_F(PopupsTest, TheViewerShowsCameraFramesAndStartsAgainAfterAToggle)
{
    host.resize(800, 600);
    host.show();
    platform::MessageWindow owner(&host);
    Lensreel_Init(owner.GetSafeHwnd(), 0);
    CDlgVideoViewer viewer(&host);
    viewer.Toggle(config);
    ASSERT_TRUE(viewer.IsShowing());
    ASSERT_TRUE(PumpUntil([&] { return !viewer.LastFrame().isNull(); }));
    EXPECT_EQ(viewer.LastFrame().size(), QSize(1280, 960));
    EXPECT_TRUE(viewer.isVisible());
    SaveScreenshot(viewer, "inkvale-camera-viewer.png");

    // Its border resizes it: the bottom-right corner dragged out.
    const QRect before = viewer.geometry();
    const QPoint corner(before.width() - 2, before.height() - 2);
    kittest::MoveTo(&viewer, corner);
    kittest::Mouse(&viewer, QEvent::MouseButtonPress, corner);
    kittest::MoveTo(&viewer, corner + QPoint(60, 40), Qt::LeftButton);
    kittest::Mouse(&viewer, QEvent::MouseButtonRelease, corner + QPoint(60, 40));
    EXPECT_EQ(viewer.geometry().size(), QSize(corner.x() + 60, corner.y() + 40));
    EXPECT_EQ(viewer.geometry().topLeft(), before.topLeft());

    viewer.Toggle(config);
    EXPECT_FALSE(viewer.IsShowing());
    EXPECT_FALSE(viewer.isVisible());
    EXPECT_FALSE(Lensreel_IsStartCapture());
    viewer.Toggle(config);
    EXPECT_TRUE(viewer.LastFrame().isNull());
    ASSERT_TRUE(PumpUntil([&] { return !viewer.LastFrame().isNull(); }));
    viewer.Stop();
    EXPECT_FALSE(Lensreel_IsStartCapture());
}

TEST_F(PopupsTest, FramesTheViewerCannotDrawAreDropped)
{
    BITMAPINFOHEADER header{};
    header.biWidth = 2;
    header.biHeight = 2;
    header.biBitCount = 16;
    const BYTE bits[16] = {};
    EXPECT_TRUE(ImageFromDib(header, bits).isNull());
    header.biBitCount = 24;
    header.biCompression = 0x59565955;  // UYVY
    EXPECT_TRUE(ImageFromDib(header, bits).isNull());
    // Bottom-up BGR rows, each padded to four bytes.
    header.biCompression = 0;
    const BYTE rows[16] = {0, 0, 255, 0, 0, 255, 0, 0, /**/ 255, 0, 0, 255, 255, 255, 0, 0};
    const QImage image = ImageFromDib(header, rows);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixelColor(0, 0), QColor(0, 0, 255));  // the top row is the last one
    EXPECT_EQ(image.pixelColor(1, 0), QColor(255, 255, 255));
    EXPECT_EQ(image.pixelColor(0, 1), QColor(255, 0, 0));
}

TEST_F(PopupsTest, AVolumeButtonOpensAndClosesItsOwnPanelOnly)
{
    host.resize(400, 300);
    host.show();
    QWidget button(&host);
    button.setGeometry(100, 10, 30, 20);
    CVolumeCtrlDlg::OnVolumeButton(1, &button, context, &host);
    CVolumeCtrlDlg* panel = context.volumeDlg;
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Slider().GetRangeMax(), 254);
    EXPECT_TRUE(panel->Slider().IsVertical());
    EXPECT_EQ(panel->MuteButton().text(), QStringLiteral("Mute"));
    SaveScreenshot(*panel, "inkvale-volume-panel.png");

    CVolumeCtrlDlg::OnVolumeButton(2, &button, context, &host);
    EXPECT_EQ(context.volumeDlg, panel);
    CVolumeCtrlDlg::OnVolumeButton(1, &button, context, &host);
    EXPECT_EQ(context.volumeDlg, nullptr);
    PumpFor(std::chrono::milliseconds(50));

    // The panel's close message, as losing activation posts it.
    CVolumeCtrlDlg::OnVolumeButton(2, &button, context, &host);
    ASSERT_NE(context.volumeDlg, nullptr);
    platform::PostMessage(context.volumeDlg->GetSafeHwnd(), CVolumeCtrlDlg::kCloseMessage, 1, 0);
    EXPECT_TRUE(PumpUntil([&] { return context.volumeDlg == nullptr; }));
}

TEST_F(PopupsTest, TheCaptureCancelOnlyHidesThePopup)
{
    CDesktopCapCtrlDlg popup(&host, &host);
    popup.Create();
    popup.show();
    EXPECT_EQ(popup.Button(CDesktopCapCtrlDlg::kCaptureId).text(), LangQString(211));
    SaveScreenshot(popup, "inkvale-capture-popup.png");
    platform::PostMessage(popup.GetSafeHwnd(), WM_COMMAND, CDesktopCapCtrlDlg::kCancelId, 0);
    EXPECT_TRUE(PumpUntil([&] { return !popup.isVisible(); }));
    popup.DestroyWindow();
}

}  // namespace
