// The device test engine over lists the test sets: the combo boxes, the resolution
// choice and the level meter, and the codes it sends its owner.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "gearnook/CDeviceOlympiad.h"
#include "gearnook/CDevicePack.h"
#include "gearnook/DeviceSettings.h"
#include "gearnook/tests/EngineTestSupport.h"

namespace {

using gearnook::CurrentSettings;

class DeviceEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gearnook::DeviceSettings& s = CurrentSettings();
        s.micId = s.spkId = -1;
        s.micName.clear();
        s.spkName.clear();
        s.camIdx = 0;
        s.camName.clear();
    }
    // The engine over `lists`, and the codes it posted once the loop has run.
    template <typename Engine = CDevicePack>
    std::unique_ptr<Engine> MakeEngine(const FakeLists& lists)
    {
        return std::make_unique<Engine>(std::make_unique<FakeLists>(lists));
    }
    std::vector<std::pair<int, int>> Codes()
    {
        QCoreApplication::processEvents();  // posted codes are queued events
        return m_owner.codes;
    }
    QComboBox m_combo;
    EngineOwner m_owner;
};

std::vector<std::string> Items(const QComboBox& box)
{
    std::vector<std::string> items;
    for (int i = 0; i < box.count(); ++i)
        items.push_back(box.itemText(i).toStdString());
    return items;
}

TEST_F(DeviceEngineTest, MicListSelectsTheKeptDevice)
{
    FakeLists lists;
    lists.inputs = {{0, L"Front Mic"}, {2, L"USB Headset"}};
    auto engine = MakeEngine(lists);
    engine->Initialize(m_owner.GetSafeHwnd());
    CurrentSettings().micId = 2;
    engine->FillMicList(platform::HandleOf(&m_combo));
    EXPECT_EQ((std::vector<std::string>{"Front Mic", "USB Headset"}), Items(m_combo));
    EXPECT_EQ(1, m_combo.currentIndex());
    EXPECT_EQ(L"USB Headset", CurrentSettings().micName);
    EXPECT_TRUE(Codes().empty());
    engine->Uninitialize();
}

TEST_F(DeviceEngineTest, AGoneDeviceFallsBackToTheFirstAndTellsTheOwner)
{
    FakeLists lists;
    lists.inputs = {{0, L"Front Mic"}, {2, L"USB Headset"}};
    lists.outputs = {};
    auto engine = MakeEngine(lists);
    engine->Initialize(m_owner.GetSafeHwnd());
    CurrentSettings().micName = L"Bluetooth Headset";
    engine->FillMicList(platform::HandleOf(&m_combo));
    EXPECT_EQ(0, m_combo.currentIndex());
    EXPECT_EQ(L"Front Mic", CurrentSettings().micName);
    QComboBox speakers;
    CurrentSettings().spkId = 3;
    engine->FillSpeakerList(platform::HandleOf(&speakers));
    EXPECT_EQ(-1, speakers.currentIndex());
    EXPECT_EQ(L"", CurrentSettings().spkName);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{kMicChosen, 0}, {kSpeakerChosen, -1}}), Codes());
    engine->Uninitialize();
}

TEST_F(DeviceEngineTest, CameraListEndsWithNoCameraAndTheOlympiadSkipsOne)
{
    FakeLists lists;
    lists.cameras = {{0, L"e2eSoft VCam (WDM)", {}}, {2, L"Desk Camera", {}}};
    {
        auto engine = MakeEngine(lists);
        CurrentSettings().camIdx = 2;
        engine->FillCameraList(platform::HandleOf(&m_combo));
        EXPECT_EQ(3, m_combo.count());
        EXPECT_EQ(-1, m_combo.itemData(2).toInt());
        EXPECT_EQ(1, m_combo.currentIndex());
        EXPECT_EQ(L"Desk Camera", CurrentSettings().camName);
    }
    auto olympiad = MakeEngine<CDeviceOlympiad>(lists);
    olympiad->Initialize(m_owner.GetSafeHwnd());
    CurrentSettings().camName.clear();
    CurrentSettings().camIdx = -1;
    olympiad->FillCameraList(platform::HandleOf(&m_combo));
    EXPECT_EQ(2, m_combo.count());
    EXPECT_EQ("Desk Camera", m_combo.itemText(0).toStdString());
    EXPECT_EQ(0, m_combo.currentIndex()) << "no camera chosen before: the first one";
    EXPECT_EQ((std::vector<std::pair<int, int>>{{kCameraChosen, 2}}), Codes());
    olympiad->Uninitialize();
}

TEST_F(DeviceEngineTest, ResolutionsRunByAreaAndTheSmallestIsChosen)
{
    FakeLists lists;
    lists.cameras = {{0, L"Desk Camera", {{640, 480}, {320, 240}, {1280, 720}}}, {1, L"Wide", {{1920, 1080}}}};
    auto engine = MakeEngine(lists);
    gearnook::DeviceSettings& s = CurrentSettings();
    s.width = 800;
    s.height = 600;
    engine->FillResolutionList(0, platform::HandleOf(&m_combo));
    EXPECT_EQ((std::vector<std::string>{"320 x 240", "640 x 480", "1280 x 720"}), Items(m_combo));
    EXPECT_EQ(0, m_combo.currentIndex());
    EXPECT_EQ(std::make_pair(320, 240), std::make_pair(s.width, s.height));

    s.width = 640;
    s.height = 480;
    engine->SelectResolution(0);
    EXPECT_EQ(std::make_pair(640, 480), std::make_pair(s.width, s.height)) << "a listed size is kept";
    engine->SelectResolution(1);
    EXPECT_EQ(std::make_pair(1280, 720), std::make_pair(s.width, s.height));
    s.width = 10;
    engine->SelectResolution(7);
    EXPECT_EQ(std::make_pair(1280, 720), std::make_pair(s.width, s.height)) << "no sizes at all";
}

TEST_F(DeviceEngineTest, LevelMeterShowsRisesLargerAndFallsAsMeasured)
{
    auto engine = MakeEngine(FakeLists{});
    const auto feed = [&](std::vector<int> levels) {
        int shown = -1;
        for (int level : levels)
            shown = engine->MeterLevel(level);
        return shown;
    };
    EXPECT_EQ(75, feed({0, 30, 30, 30, 30}));
    EXPECT_EQ(30, feed({30, 30, 30, 30, 30}));
    EXPECT_EQ(-1, feed({30, 30, 30, 30, 30}));
    EXPECT_EQ(0, feed({1, 1, 1, 1, 1}));
    EXPECT_EQ(-1, feed({1, 1, 1, 1, 1}));
    EXPECT_EQ(100, feed({0, 0, 60, 0, 0})) << "capped at 100";
}

TEST_F(DeviceEngineTest, ListChangesArePosted)
{
    auto engine = MakeEngine(FakeLists{});
    engine->Initialize(m_owner.GetSafeHwnd());
    engine->OnChangeInput(true, 1, false, 0);
    engine->OnChangeVideo(0);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{kAudioListChanged, 0}, {kCameraListChanged, 0}}), Codes());
    engine->Uninitialize();
}

}  // namespace
