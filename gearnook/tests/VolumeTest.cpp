// The device volumes on the private daemon: changes made by the mixer program reach
// the change sink on the UI thread, for the open device only.
#include <gtest/gtest.h>

#include <QSlider>

#include <vector>

#include "gearnook/CProgressSkin.h"
#include "gearnook/CVolumeOutMaster.h"
#include "gearnook/CVolumeWaveIn.h"
#include "gearnook/DeviceSettings.h"
#include "gearnook/tests/EngineTestSupport.h"
#include "media/eyeglen/Eyeglen.h"
#include "gearnook/tests/AudioPeer.h"
#include "testing/PumpEvents.h"
#include "testing/TestFolder.h"

namespace {

std::vector<int> g_changes;

void OnChange(int volume, int user)
{
    EXPECT_EQ(7, user);
    g_changes.push_back(volume);
}

// The device lists tell a sound server that answers from none: the private daemon of the
// test program, then a server address where nothing listens.
TEST(SoundServer, TheDeviceListsKnowWhetherOneAnswers)
{
    PulseAudioServer& pulse = AudioPeer();
    ASSERT_TRUE(pulse.Running()) << pulse.Error();
    pulse.UseInThisProcess();
    const std::unique_ptr<IDeviceLists> lists = MakeEyeglenLists();
    EXPECT_TRUE(lists->SoundServerAnswers());
    const TestFolder nowhere;
    ::setenv("PULSE_SERVER", ("unix:" + (nowhere / "native").string()).c_str(), 1);
    EXPECT_FALSE(lists->SoundServerAnswers());
    pulse.UseInThisProcess();
    EXPECT_TRUE(lists->SoundServerAnswers());
}

TEST(Volume, FollowsTheOpenSpeaker)
{
    g_changes.clear();
    CVolumeOutMaster speaker;
    EXPECT_FALSE(speaker.Open(kSpeakerId)) << "no notice window yet";
    ASSERT_TRUE(speaker.CreateNoticeWindow());
    speaker.SetChangeSink(&OnChange, 7);
    ASSERT_TRUE(speaker.Open(kSpeakerId));
    ASSERT_TRUE(speaker.IsReady());
    EXPECT_EQ(0, speaker.GetMinimum());
    EXPECT_EQ(65535, speaker.GetMaximum());

    // The sink may also report changes of its state, with its volume as it is: the test
    // waits for the value it set.
    const auto lastIs = [](int value) { return !g_changes.empty() && g_changes.back() == value; };
    ASSERT_TRUE(AudioPeer().Pactl({"set-sink-volume", "spk", "50%"}));
    ASSERT_TRUE(PumpUntil([&] { return lastIs(32768); }, std::chrono::seconds(5)));
    EXPECT_EQ(32768, speaker.GetVolume());

    // Another output's change is not this control's.
    const std::size_t seen = g_changes.size();
    ASSERT_TRUE(AudioPeer().Pactl({"set-sink-volume", "suite_speaker", "30%"}));
    ASSERT_TRUE(AudioPeer().Pactl({"set-sink-volume", "spk", "40%"}));
    ASSERT_TRUE(PumpUntil([&] { return lastIs(26214); }, std::chrono::seconds(5)));
    for (std::size_t i = seen; i < g_changes.size(); ++i)
        EXPECT_NE(19661, g_changes[i]) << "the other output's 30 %";

    speaker.SetVolume(70000);
    EXPECT_EQ(26214, speaker.GetVolume()) << "outside the scale";
    speaker.SetVolume(65535);
    EXPECT_EQ(65535, speaker.GetVolume());
    EXPECT_NE(std::string::npos, AudioPeer().Pactl({"get-sink-volume", "spk"}).value_or("").find("100%"));
    speaker.Close();
    EXPECT_EQ(-1, speaker.GetVolume());
}

TEST(Volume, SetsTheMicrophone)
{
    int source = -1;
    ASSERT_TRUE(CVolumeWaveIn::FindMicrophoneSource(kMicId, source));
    EXPECT_EQ(0, source);
    EXPECT_FALSE(CVolumeWaveIn::FindMicrophoneSource(9, source));
    CVolumeWaveIn mic;
    mic.CreateNoticeWindow();
    EXPECT_FALSE(mic.Open(kMicId, 1)) << "a source has one line";
    ASSERT_TRUE(mic.Open(kMicId, 0));
    mic.SetVolume(16384);
    EXPECT_EQ(16384, mic.GetVolume());
    const auto text = AudioPeer().Pactl({"get-source-volume", "mic"});
    ASSERT_TRUE(text);
    EXPECT_NE(std::string::npos, text->find("25%"));
}

}  // namespace

namespace {

// The engine's speaker slider follows the mixer program, for the open speaker only.
TEST(VolumeEngine, SliderFollowsTheMixer)
{
    Eyeglen_Refresh();
    ASSERT_EQ(2, Eyeglen_GetOutputDeviceCount());
    EngineOwner owner;
    QSlider slider;
    CDevicePack engine;
    ASSERT_TRUE(engine.Initialize(owner.GetSafeHwnd()));
    ASSERT_TRUE(AudioPeer().Pactl({"set-sink-volume", "spk", "100%"}));
    ASSERT_TRUE(engine.CheckOutputVolume(true, platform::HandleOf(&slider), kSpeakerId));
    EXPECT_EQ(65535, slider.maximum());
    EXPECT_EQ(65535, slider.value());

    ASSERT_TRUE(AudioPeer().Pactl({"set-sink-volume", "spk", "50%"}));
    ASSERT_TRUE(PumpUntil([&] { return slider.value() == 32768; }, std::chrono::seconds(5)));
    EXPECT_EQ(32768, gearnook::CurrentSettings().spkVolume);
    ASSERT_TRUE(AudioPeer().Pactl({"set-sink-volume", "suite_speaker", "20%"}));
    ASSERT_TRUE(AudioPeer().Pactl({"set-sink-volume", "spk", "25%"}));
    ASSERT_TRUE(PumpUntil([&] { return slider.value() != 32768; }, std::chrono::seconds(5)));
    EXPECT_EQ(16384, slider.value()) << "the other output's change was not taken";

    engine.SetSpeakerVolume(70000);
    EXPECT_EQ(16384, engine.CheckOutputVolume(true, platform::HandleOf(&slider), kSpeakerId) ? slider.value() : -1);
    engine.CheckOutputVolume(false, HWND(), -1);
    EXPECT_EQ(0, slider.value());
    engine.Uninitialize();
}

}  // namespace

namespace {

// The speaker test's sample, heard by the microphone, moves the level bar.
TEST(VolumeEngine, TheSampleOnTheSpeakerMovesTheLevelBar)
{
    Eyeglen_Refresh();
    ASSERT_TRUE(AudioPeer().Pactl({"set-sink-volume", "spk", "100%"}));
    ASSERT_TRUE(AudioPeer().Pactl({"set-source-volume", "mic", "100%"}));
    EngineOwner owner;
    CProgressSkin level;
    level.SetRange(0, 100);
    CDevicePack engine;
    ASSERT_TRUE(engine.Initialize(owner.GetSafeHwnd()));
    engine.CheckOutput(true, kSpeakerId);
    engine.PlaySample(true);
    engine.CheckInput(true, level.GetSafeHwnd(), kMicId);
    EXPECT_TRUE(PumpUntil([&] { return level.GetPos() > 0; }, std::chrono::seconds(5)));
    engine.CheckInput(false, HWND(), static_cast<UINT>(-1));
    EXPECT_EQ(0, level.GetPos()) << "a test that ends sets the bar to 0";
    engine.Uninitialize();
}

}  // namespace
