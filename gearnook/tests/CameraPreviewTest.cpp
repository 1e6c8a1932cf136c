// The camera preview: the hidden camera window over the camera engine (test cameras
// set for this program), and the engine drawing its frames into the preview window.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>

#include <cstdlib>

#include "gearnook/CDevicePack.h"
#include "gearnook/CMngrCamDX.h"
#include "gearnook/DeviceSettings.h"
#include "gearnook/tests/EngineTestSupport.h"
#include "testing/PumpEvents.h"
#include "testing/TestFolder.h"

namespace {

using gearnook::CurrentSettings;

class CameraPreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeLists lists;
        lists.cameras = {{0, L"Test Camera", {{640, 480}, {320, 240}}}, {1, L"Decklink Video Capture (2)", {}}};
        m_engine = std::make_unique<CDevicePack>(std::make_unique<FakeLists>(lists));
        ASSERT_TRUE(m_engine->Initialize(m_owner.GetSafeHwnd()));
        m_preview.resize(160, 120);
        m_engine->SetPreviewWnd(platform::HandleOf(&m_preview));
        CurrentSettings().width = 320;
        CurrentSettings().height = 240;
        CurrentSettings().flipVertical = false;
    }
    void TearDown() override
    {
        m_engine->Uninitialize();
        m_engine.reset();
        CurrentSettings().flipVertical = false;
    }
    // The preview window as it is drawn now.
    QImage Drawn() { return m_preview.grab().toImage(); }

    EngineOwner m_owner;
    QWidget m_preview;
    std::unique_ptr<CDevicePack> m_engine;
};

TEST_F(CameraPreviewTest, DrawsTheCameraUntilStopped)
{
    m_engine->CheckVideo(true, 0);
    ASSERT_EQ((std::vector<std::pair<int, int>>{{kCameraStarted, 1}}), m_owner.codes) << "sent, not posted";
    ASSERT_TRUE(PumpUntil([&] { return m_engine->FramesShown() >= 3; }));
    EXPECT_EQ(QSize(320, 240), m_engine->LastFrame().size());
    const QImage drawn = Drawn();
    TestFolder folder;
    EXPECT_TRUE(drawn.save(QString::fromStdString((folder / "preview.png").string())));
    // The test picture's top left is a white bar, its bottom left a dark blue block.
    EXPECT_GT(qGray(drawn.pixel(2, 2)), 180);
    EXPECT_LT(qGray(drawn.pixel(2, 117)), 100);

    // Frames taken before the switch may still be on their way: the test waits for the
    // first one taken after it.
    CurrentSettings().flipVertical = true;
    ASSERT_TRUE(PumpUntil([&] { return qGray(m_engine->LastFrame().pixel(2, 2)) < 100; })) << "turned upside down";
    EXPECT_LT(qGray(Drawn().pixel(2, 2)), 100);

    m_engine->CheckVideo(false, 0);
    const int stoppedAt = m_engine->FramesShown();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(stoppedAt, m_engine->FramesShown()) << "frames on their way are dropped";
}

// A size the camera engine cannot open the camera at (a kept size beyond any camera's)
// is told to the owner as a failed start, and no picture comes; the camera at a size it
// takes starts afterwards.
TEST_F(CameraPreviewTest, ACameraThatCannotOpenAtTheSizeIsReportedAsFailed)
{
    CurrentSettings().width = 9600;
    CurrentSettings().height = 5400;
    m_engine->CheckVideo(true, 0);
    ASSERT_EQ((std::vector<std::pair<int, int>>{{kCameraStarted, 0}}), m_owner.codes) << "sent, not posted";
    PumpFor(std::chrono::milliseconds(300));
    EXPECT_EQ(0, m_engine->FramesShown());

    CurrentSettings().width = 320;
    CurrentSettings().height = 240;
    m_engine->CheckVideo(true, 0);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{kCameraStarted, 0}, {kCameraStarted, 1}}), m_owner.codes);
    EXPECT_TRUE(PumpUntil([&] { return m_engine->FramesShown() >= 1; }));
    m_engine->CheckVideo(false, 0);
}

TEST_F(CameraPreviewTest, BoardCamerasAndNoCameraNeedNoPreview)
{
    m_engine->CheckVideo(true, -1);
    EXPECT_TRUE(m_owner.codes.empty());
    m_engine->CheckVideo(false, 5);  // no preview runs: nothing
    m_engine->CheckVideo(true, 1);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{kCameraStarted, 1}}), m_owner.codes);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(0, m_engine->FramesShown());
}

TEST(CameraWindow, DestroyEndsItsUseOfTheEngineOnce)
{
    ASSERT_EQ(1, RPL_Initialize(HWND(), 0));  // another user of the engine
    QWidget dialog;
    {
        CMngrCamDX window;
        EXPECT_FALSE(window.Create(nullptr));
        ASSERT_TRUE(window.Create(&dialog));
        EXPECT_EQ(1, window.DeviceCount());
        window.Destroy();
        window.Destroy();
    }
    char names[RPL_DEVICE_LIST_BYTES];
    EXPECT_GE(RPL_EnumVideoDev(names), 0) << "the other user still has the engine";
    EXPECT_EQ(0, RPL_Finalize());
}

TEST(CameraWindow, NoCamerasNoPreview)
{
    ::setenv("VARSK_TEST_CAMERAS", "|", 1);
    QWidget dialog;
    CMngrCamDX window;
    ASSERT_TRUE(window.Create(&dialog));
    EXPECT_EQ(0, window.DeviceCount());
    EXPECT_FALSE(window.StartPreview(0, 320, 240));
    ::setenv("VARSK_TEST_CAMERAS", "Test Camera=640x480,320x240", 1);
}

}  // namespace
