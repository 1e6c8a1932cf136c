// The four-step wizard (speaker, microphone, voice, camera) driven page by page over
// the engine and test lists, with the calls it makes on the engine.
#include <QComboBox>
#include <QKeyEvent>

#include "gearnook/CDeviceMainDlg.h"
#include "gearnook/CDeviceOlympiadExDlg.h"
#include "gearnook/CStepCamera.h"
#include "gearnook/CStepMic1.h"
#include "gearnook/CStepSpeaker1.h"
#include "gearnook/CStepVideo1.h"
#include "gearnook/CStepVoice1.h"
#include "gearnook/EngineSlot.h"
#include "gearnook/tests/WizardTestSupport.h"
#include "testing/PumpEvents.h"

namespace {

using namespace wizardtest;
using gearnook::CurrentSettings;

// What entering each step does to the engine, in order.
constexpr const char* kSpeakerStepCalls =
    "Loopback 0, Sample 0, Video 0 0, InVolume 0 0, In 0 0, OutVolume 0 0, Out 0 0, OutVolume 1 0, Out 1 0";
constexpr const char* kMicStepCalls =
    "Loopback 0, Sample 0, Video 0 0, InVolume 0 0, In 0 0, OutVolume 0 0, Out 0 0, InVolume 1 0, In 1 0";
constexpr const char* kVoiceStepCalls = "Loopback 1, Sample 0, Video 0 0, InVolume 0 0, In 0 0, OutVolume 0 0, "
                                        "Out 0 0, OutVolume 1 0, Out 1 0, InVolume 1 0, In 1 0";
constexpr const char* kCameraStepCalls =
    "Loopback 0, Sample 0, OutVolume 0 0, Out 0 0, InVolume 0 0, In 0 0, Video 1 0";

class FourStepWizardTest : public WizardTest {
protected:
    int SpeakerPage(CDeviceMainDlg& w) { return static_cast<CStepSpeaker1&>(w).GetPage(); }
    int MicPage(CDeviceMainDlg& w) { return static_cast<CStepMic1&>(w).GetPage(); }
    int VoicePage(CDeviceMainDlg& w) { return static_cast<CStepVoice1&>(w).GetPage(); }
    int VideoPage(CDeviceMainDlg& w) { return static_cast<CStepVideo1&>(w).GetPage(); }
};

TEST_F(FourStepWizardTest, EscapeOnTheStartPageCancelsAndEverythingGoes)
{
    CDeviceMainDlg wizard(Engine());
    const int result = Run(wizard, [&] {
        EXPECT_EQ(Step(), kStepStart);
        EXPECT_NE(PlainEngineSlot(), nullptr);
        QTest::keyClick(&wizard, Qt::Key_Return);  // Enter does nothing
        EXPECT_TRUE(wizard.isVisible());
        QTest::keyClick(&wizard, Qt::Key_Escape);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(PlainEngineSlot(), nullptr) << "the engine goes with the window";
    EXPECT_EQ(StepState(), nullptr);
    EXPECT_FALSE(Control(wizard, kIdSpeakerStep)) << "the controls go with the window";
}

TEST_F(FourStepWizardTest, SpeakerNotHeardTwiceFails)
{
    CDeviceMainDlg wizard(Engine());
    Run(wizard, [&] {
        Click(wizard, kIdSpeakerStep);
        EXPECT_EQ(TakeCalls(), kSpeakerStepCalls);
        EXPECT_EQ(Step(), kStepSpeaker);
        EXPECT_EQ(SpeakerPage(wizard), kPageSpeakerPlay);
        EXPECT_FALSE(Control(wizard, kIdSpeakerStep)->isEnabled()) << "the current step's button";

        Click(wizard, kIdSpk1Play);
        EXPECT_EQ(SpeakerPage(wizard), kPageSpeakerHeard);
        EXPECT_EQ(TakeCalls(), "Sample 1");
        Click(wizard, kIdSpk1No);
        EXPECT_EQ(SpeakerPage(wizard), kPageSpeakerAdjust);
        EXPECT_TRUE(Shown(wizard, kIdSpk1Volume)) << "the volume to adjust";
        EXPECT_EQ(StepState()->speakerDone, kNotTested);
        Click(wizard, kIdSpk1No);
        EXPECT_EQ(TakeCalls(), "Sample 0, Sample 0");
        EXPECT_EQ(SpeakerPage(wizard), kPageSpeakerFailed);
        EXPECT_EQ(StepState()->speakerDone, kFailed);

        // The failed page leads back to the start, and the test keeps running.
        Click(wizard, kIdSpk1Ok);
        EXPECT_EQ(Step(), kStepStart);
        EXPECT_EQ(SpeakerPage(wizard), kPageStart);
        EXPECT_EQ(TakeCalls(), "");
        // Entering the step again clears its result.
        Click(wizard, kIdSpeakerStep);
        EXPECT_EQ(StepState()->speakerDone, kNotTested);
    });
}

// Without a sound server the speaker and microphone lists are empty, and say why; a
// server without devices leaves them plainly empty.
TEST_F(FourStepWizardTest, EmptySoundListsSayWhenNoSoundServerAnswers)
{
    lists.inputs.clear();
    lists.outputs.clear();
    for (const bool server : {false, true}) {
        lists.soundServer = server;
        const QString said = server ? QString() : Lang(1815);
        ASSERT_FALSE(Lang(1815).isEmpty());
        CDeviceMainDlg wizard(Engine());
        Run(wizard, [&] {
            Click(wizard, kIdSpeakerStep);
            auto* speakers = qobject_cast<QComboBox*>(Control(wizard, kIdSpk1List));
            ASSERT_NE(speakers, nullptr);
            EXPECT_TRUE(speakers->isVisible());
            EXPECT_EQ(speakers->count(), 0);
            EXPECT_EQ(speakers->placeholderText(), said) << "server " << server;
            Click(wizard, kIdMicStep);
            auto* microphones = qobject_cast<QComboBox*>(Control(wizard, kIdMic1List));
            ASSERT_NE(microphones, nullptr);
            EXPECT_TRUE(microphones->isVisible());
            EXPECT_EQ(microphones->placeholderText(), said) << "server " << server;
        });
    }
}

TEST_F(FourStepWizardTest, MicrophoneNotMovingThreeTimesFails)
{
    CDeviceMainDlg wizard(Engine());
    Run(wizard, [&] {
        Click(wizard, kIdMicStep);
        EXPECT_EQ(TakeCalls(), kMicStepCalls);
        EXPECT_EQ(MicPage(wizard), kPageMicSpeak);
        std::vector<int> pages;
        for (int i = 0; i < 3; ++i) {
            Click(wizard, kIdMic1No);
            pages.push_back(MicPage(wizard));
        }
        EXPECT_EQ(pages, (std::vector<int>{kPageMicAdjust, kPageMicRetry, kPageMicFailed}));
        EXPECT_EQ(StepState()->micDone, kFailed);
    });
}

// Speaker and microphone passed, then the voice step heard: its passed page.
void PassAudioAndVoice(CDeviceMainDlg& wizard)
{
    Click(wizard, kIdSpeakerStep);
    Click(wizard, kIdSpk1Play);
    Click(wizard, kIdSpk1Yes);
    Click(wizard, kIdSpk1Next);
    Click(wizard, kIdMic1Yes);
    Click(wizard, kIdMic1Next);
    Click(wizard, kIdVoiceOk);
}

TEST_F(FourStepWizardTest, TheVoiceStepFollowsBothAudioStepsThenTheCamera)
{
    CDeviceMainDlg wizard(Engine());
    Run(wizard, [&] {
        // The speaker passes first: its next leads to the microphone.
        Click(wizard, kIdSpeakerStep);
        Click(wizard, kIdSpk1Play);
        Click(wizard, kIdSpk1Yes);
        EXPECT_EQ(StepState()->speakerDone, kPassed);
        EXPECT_TRUE(ShownTexts(wizard).contains(Lang(1521)));
        TakeCalls();
        Click(wizard, kIdSpk1Next);
        EXPECT_EQ(TakeCalls(), kMicStepCalls);

        // With both passed, the microphone's next leads to the voice step, loopback on.
        Click(wizard, kIdMic1Yes);
        EXPECT_TRUE(ShownTexts(wizard).contains(Lang(1550)));
        Click(wizard, kIdMic1Next);
        EXPECT_EQ(TakeCalls(), kVoiceStepCalls);
        EXPECT_EQ(Step(), kStepVoice);
        EXPECT_TRUE(Shown(wizard, kIdSpk1List) && Shown(wizard, kIdMic1List) && Shown(wizard, kIdMic1Level));
        EXPECT_EQ(Control(wizard, kIdSpk1List)->geometry().topLeft(), QPoint(405, 127)) << "moved beside its label";

        Click(wizard, kIdVoiceOk);
        EXPECT_EQ(TakeCalls(), "InVolume 0 0, In 0 0, OutVolume 0 0, Out 0 0");
        EXPECT_EQ(StepState()->voiceDone, kPassed);
        EXPECT_EQ(VoicePage(wizard), kPageVoicePassed);
        EXPECT_TRUE(ShownTexts(wizard).contains(Lang(1537)));

        // Next before the camera passed goes to the camera step: the test camera starts
        // and its start marks the step passed.
        Click(wizard, kIdVoiceNext);
        EXPECT_EQ(TakeCalls(), kCameraStepCalls);
        EXPECT_EQ(Step(), kStepVideo);
        EXPECT_EQ(StepState()->videoDone, kPassed);

        // With everything passed, the pages say so and offer no next.
        Click(wizard, kIdVideo1Yes);
        EXPECT_TRUE(ShownTexts(wizard).contains(Lang(1544)));
        EXPECT_FALSE(Shown(wizard, kIdVideo1Next));
        Click(wizard, kIdMicStep);
        EXPECT_EQ(Control(wizard, kIdMic1List)->geometry().topLeft(), QPoint(316, 485)) << "back in its place";
        Click(wizard, kIdMic1Yes);
        Click(wizard, kIdMic1Next);
        Click(wizard, kIdVoiceOk);
        EXPECT_TRUE(ShownTexts(wizard).contains(Lang(1544)));
        EXPECT_FALSE(Shown(wizard, kIdVoiceNext));
    });
}

TEST_F(FourStepWizardTest, OnceTheCameraStartedTheVoicePageFinishes)
{
    CDeviceMainDlg wizard(Engine());
    const int result = Run(wizard, [&] {
        PassAudioAndVoice(wizard);
        ASSERT_TRUE(Shown(wizard, kIdVoiceNext));
        // The camera's start is reported while the page shows.
        platform::SendMessage(wizard.GetSafeHwnd(), UM_DEVICE_ENGINE, kCameraStarted, 1);
        Click(wizard, kIdVoiceNext);
    });
    EXPECT_EQ(result, IDOK);
}

// A camera that cannot be opened at its size (it lists one that the camera engine does
// not open it at) fails the camera step at once: the failed page with the camera tool
// instead of an empty picture. Back on the start page, another camera passes.
TEST_F(FourStepWizardTest, ACameraThatCannotOpenFailsTheCameraStep)
{
    lists.cameras[0].sizes = {{9600, 5400}};
    CurrentSettings().width = 9600;
    CurrentSettings().height = 5400;
    CDeviceMainDlg wizard(Engine());
    Run(wizard, [&] {
        Click(wizard, kIdVideoStep);
        EXPECT_EQ(TakeCalls(), kCameraStepCalls);
        EXPECT_EQ(StepState()->videoDone, kFailed);
        EXPECT_EQ(VideoPage(wizard), kPageVideoFailed);
        EXPECT_TRUE(ShownTexts(wizard).contains(gearnook::CameraFailedMessage()));
        EXPECT_TRUE(Shown(wizard, kIdVideo1Tool) && Shown(wizard, kIdVideo1Ok));
        EXPECT_FALSE(Shown(wizard, kIdVideo1Yes)) << "no question about a picture that never came";
        auto* engine = static_cast<RecordingEngine*>(PlainEngineSlot().get());
        PumpFor(std::chrono::milliseconds(200));
        EXPECT_EQ(engine->Real().FramesShown(), 0);

        Click(wizard, kIdVideo1Ok);
        EXPECT_EQ(Step(), kStepStart);
        Choose(wizard, kIdVideo1List, 1);
        EXPECT_EQ(CurrentSettings().width, 320);
        EXPECT_EQ(StepState()->videoDone, kPassed);
        EXPECT_TRUE(PumpUntil([&] { return engine->Real().FramesShown() > 0; })) << "the preview runs";
    });
}

TEST_F(FourStepWizardTest, ChoosingNoCameraStopsThePreview)
{
    CDeviceMainDlg wizard(Engine());
    Run(wizard, [&] {
        Click(wizard, kIdVideoStep);
        auto* engine = static_cast<RecordingEngine*>(PlainEngineSlot().get());
        ASSERT_TRUE(PumpUntil([&] { return engine->Real().FramesShown() > 0; })) << "the preview runs";
        TakeCalls();
        auto* list = qobject_cast<QComboBox*>(Control(wizard, kIdVideo1List));
        ASSERT_EQ(list->itemText(2), Lang(614));
        Choose(wizard, kIdVideo1List, 2);
        EXPECT_EQ(TakeCalls(), "Video 0 -1");
        EXPECT_EQ(CurrentSettings().camIdx, -1);
        EXPECT_TRUE(CurrentSettings().camName.empty());
        const int shown = engine->Real().FramesShown();
        PumpFor(std::chrono::milliseconds(200));
        EXPECT_EQ(engine->Real().FramesShown(), shown) << "no frame after the stop";

        // Another camera starts at once, at a size it offers.
        Choose(wizard, kIdVideo1List, 1);
        EXPECT_EQ(TakeCalls(), "Video 0 -1, SelectResolution 1, Video 1 1");
        EXPECT_EQ(CurrentSettings().camName, L"Second Camera");
        EXPECT_EQ(CurrentSettings().width, 320);
    });
}

TEST_F(FourStepWizardTest, TheSameMicrophoneAgainRestartsNothingAnotherOneDoes)
{
    CDeviceMainDlg wizard(Engine());
    Run(wizard, [&] {
        EXPECT_EQ(CurrentSettings().micId, 0) << "the first microphone is taken";
        Click(wizard, kIdMicStep);
        TakeCalls();
        Choose(wizard, kIdMic1List, 0);
        EXPECT_EQ(TakeCalls(), "");
        Choose(wizard, kIdMic1List, 1);
        EXPECT_EQ(TakeCalls(), "InVolume 0 0, In 0 0, InVolume 1 2, In 1 2");
        EXPECT_EQ(CurrentSettings().micName, L"USB Mic");
        // On the start page a new speaker starts no test.
        Click(wizard, kIdMic1No);
        Click(wizard, kIdMic1No);
        Click(wizard, kIdMic1No);
        Click(wizard, kIdMic1Ok);
        TakeCalls();
        Choose(wizard, kIdSpk1List, 1);
        EXPECT_EQ(TakeCalls(), "OutVolume 0 0, Out 0 0");
        EXPECT_EQ(CurrentSettings().spkId, 1);
    });
}

TEST_F(FourStepWizardTest, ACameraOtherThanTheSettingStartsOnTheStartPage)
{
    CurrentSettings().camIdx = -1;
    CDeviceMainDlg wizard(Engine());
    Run(wizard, [&] {
        // The engine chose the first camera and said so; the wizard took it at once.
        EXPECT_EQ(Step(), kStepStart);
        EXPECT_EQ(CurrentSettings().camIdx, 0);
        EXPECT_EQ(CurrentSettings().camName, L"Test Camera");
        EXPECT_EQ(StepState()->videoDone, kPassed);
    });
}

TEST_F(FourStepWizardTest, ReleasedVolumeSliderSetsTheVolumeAndTheOlympiadWizardUsesItsOwnSlot)
{
    CDeviceOlympiadExDlg wizard(Engine());
    Run(wizard, [&] {
        EXPECT_EQ(PlainEngineSlot(), nullptr);
        ASSERT_NE(OlympiadEngineSlot(), nullptr);
        Click(wizard, kIdSpeakerStep);
        Click(wizard, kIdSpk1Play);
        Click(wizard, kIdSpk1No);
        auto* slider = dynamic_cast<CSliderCtrlEx*>(Control(wizard, kIdSpk1Volume));
        ASSERT_TRUE(slider && slider->isVisible());
        TakeCalls();
        const RECT channel = slider->GetChannelRect();
        const QPoint middle((channel.left + channel.right) / 2, slider->height() / 2);
        QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, middle);
        EXPECT_EQ(TakeCalls(), "SpeakerVolume " + std::to_string(slider->GetPos()));
        EXPECT_NEAR(slider->GetPos(), 32768, 400);
    });
    EXPECT_EQ(OlympiadEngineSlot(), nullptr);
}

}  // namespace
