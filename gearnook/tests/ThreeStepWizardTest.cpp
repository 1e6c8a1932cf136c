// The three-step wizards (speaker, microphone, camera), modal and modeless, driven over
// the engine and test lists.
#include "gearnook/CDeviceCheckDlg.h"
#include "gearnook/CDeviceCheckExDlg.h"
#include "gearnook/CStepSpeaker2.h"
#include "gearnook/CStepVideo2.h"
#include "gearnook/EngineSlot.h"
#include "gearnook/tests/WizardTestSupport.h"
#include "testing/PumpEvents.h"

namespace {

using namespace wizardtest;
using gearnook::CurrentSettings;

class ThreeStepWizardTest : public WizardTest {};

// Hears a modeless wizard.
class RecordingStatus : public VarskDev_CheckStatus {
public:
    void OnCheckStatus(int event, VarskDev_CheckData* data) override { events.emplace_back(event, data->result); }
    QWidget* GetParentWnd() override { return nullptr; }
    std::vector<std::pair<int, int>> events;
};

TEST_F(ThreeStepWizardTest, TheSpeakerStepPlaysAtOnceAndAnAnswerStopsIt)
{
    CDeviceCheckDlg wizard(Engine());
    Run(wizard, [&] {
        Click(wizard, kIdSpeakerStep);
        EXPECT_EQ(TakeCalls(), "Loopback 0, Video 0 0, In 0 0, InVolume 0 0, Out 1 0, OutVolume 1 0, Sample 1");
        EXPECT_TRUE(Shown(wizard, kIdSpk2Yes) && Shown(wizard, kIdSpk2Volume) && Shown(wizard, kIdSpk2List));
        Click(wizard, kIdSpk2No);
        EXPECT_EQ(TakeCalls(), "Sample 0, Out 0 0, OutVolume 0 0");
        EXPECT_EQ(StepState()->speakerDone, kFailed);
        EXPECT_TRUE(Shown(wizard, kIdSpk2Ok));

        // Unlike the four-step wizard, the step button keeps the answer.
        Click(wizard, kIdSpk2Ok);
        Click(wizard, kIdSpeakerStep);
        EXPECT_EQ(StepState()->speakerDone, kFailed);
        TakeCalls();
        Click(wizard, kIdSpk2Yes);
        EXPECT_EQ(TakeCalls(), "Sample 0, Out 0 0, OutVolume 0 0");
        EXPECT_EQ(StepState()->speakerDone, kPassed);
    });
}

TEST_F(ThreeStepWizardTest, AFailedAnswerCountsAsAnswered)
{
    CDeviceCheckDlg wizard(Engine());
    const int result = Run(wizard, [&] {
        Click(wizard, kIdSpeakerStep);
        Click(wizard, kIdSpk2No);
        Click(wizard, kIdSpk2Ok);

        // The microphone step plays the microphone through the speaker.
        TakeCalls();
        Click(wizard, kIdMicStep);
        EXPECT_EQ(TakeCalls(), "Loopback 1, Video 0 0, Sample 0, Out 1 0, OutVolume 1 0, In 1 0, InVolume 1 0");
        Click(wizard, kIdMic2Yes);
        EXPECT_EQ(TakeCalls(), "In 0 0, InVolume 0 0") << "loopback and speaker stay on";
        EXPECT_TRUE(ShownTexts(wizard).contains(Lang(1537))) << "the camera is left, not the failed speaker";
        Click(wizard, kIdMic2Next);
        EXPECT_EQ(Step(), kStepVideo);
        EXPECT_EQ(TakeCalls(), "Loopback 0, Sample 0, Out 0 0, OutVolume 0 0, In 0 0, InVolume 0 0, Video 1 0");

        // The speaker failed and the microphone passed: the camera page's next ends the wizard.
        Command(wizard, kIdVideo2Next);
    });
    EXPECT_EQ(result, IDOK);
}

TEST_F(ThreeStepWizardTest, AnotherCameraStartsOnlyOnTheCameraStepOfTheModalWizard)
{
    CDeviceCheckDlg wizard(Engine());
    Run(wizard, [&] {
        Click(wizard, kIdSpeakerStep);
        TakeCalls();
        Choose(wizard, kIdVideo2List, 1);
        EXPECT_EQ(TakeCalls(), "Video 0 0, FillResolutionList 1");
        EXPECT_EQ(CurrentSettings().camIdx, 1);
        auto* sizes = qobject_cast<QComboBox*>(Control(wizard, kIdVideo2Sizes));
        EXPECT_EQ(sizes->count(), 1);
        EXPECT_EQ(sizes->currentText(), "320 x 240");

        Click(wizard, kIdVideoStep);
        TakeCalls();
        Choose(wizard, kIdVideo2List, 0);
        EXPECT_EQ(TakeCalls(), "Video 0 1, FillResolutionList 0, Video 1 0");
        // A size restarts the camera at that size.
        Choose(wizard, kIdVideo2Sizes, 1);
        EXPECT_EQ(TakeCalls(), "Video 0 0, Video 1 0");
        EXPECT_EQ(CurrentSettings().width, 640);
        EXPECT_EQ(CurrentSettings().height, 480);
    });
}

// A camera that cannot be opened at its size fails the camera step at once.
TEST_F(ThreeStepWizardTest, ACameraThatCannotOpenFailsTheCameraStep)
{
    lists.cameras[0].sizes = {{9600, 5400}};
    CurrentSettings().width = 9600;
    CurrentSettings().height = 5400;
    CDeviceCheckDlg wizard(Engine());
    Run(wizard, [&] {
        Click(wizard, kIdVideoStep);
        EXPECT_EQ(StepState()->videoDone, kFailed);
        EXPECT_EQ(static_cast<CStepVideo2&>(wizard).GetPage(), kPageVideoFailed);
        EXPECT_TRUE(Shown(wizard, kIdVideo2Tool) && Shown(wizard, kIdVideo2Ok));
        EXPECT_FALSE(Shown(wizard, kIdVideo2Yes));
    });
}

TEST_F(ThreeStepWizardTest, TheModelessWizardStartsAnotherCameraAtOnceAndTellsItsStatus)
{
    RecordingStatus status;
    auto* wizard = new CDeviceCheckExDlg(&status, nullptr, Engine());
    ASSERT_TRUE(wizard->CreateWizard());
    EXPECT_EQ(CDeviceCheckExDlg::OpenWizard(), wizard);
    QCoreApplication::processEvents();
    EXPECT_EQ(status.events, (std::vector<std::pair<int, int>>{{0, 0}}));
    TakeCalls();
    Choose(*wizard, kIdVideo2List, 1);
    EXPECT_EQ(TakeCalls(), "Video 0 0, FillResolutionList 1, Video 1 1");

    QPointer<CDeviceCheckExDlg> watch(wizard);
    QTest::keyClick(wizard, Qt::Key_Escape);
    EXPECT_EQ(status.events, (std::vector<std::pair<int, int>>{{0, 0}, {3, IDCANCEL}}));
    EXPECT_EQ(CDeviceCheckExDlg::OpenWizard(), nullptr) << "another may open now";
    EXPECT_EQ(PlainEngineSlot(), nullptr);
    ASSERT_TRUE(PumpUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return watch.isNull();
    })) << "it deletes itself";
}

TEST_F(ThreeStepWizardTest, AtUnloadTheOpenWizardGoesWithoutAWord)
{
    RecordingStatus status;
    QPointer<CDeviceCheckExDlg> wizard(new CDeviceCheckExDlg(&status, nullptr, Engine()));
    ASSERT_TRUE(wizard->CreateWizard());
    CDeviceCheckExDlg::DestroyWizards();
    EXPECT_TRUE(wizard.isNull()) << "deleted at once: the library's code goes next";
    EXPECT_EQ(status.events, (std::vector<std::pair<int, int>>{{0, 0}}));
    EXPECT_EQ(CDeviceCheckExDlg::OpenWizard(), nullptr);
    EXPECT_EQ(PlainEngineSlot(), nullptr);
    EXPECT_EQ(StepState(), nullptr);
}

TEST_F(ThreeStepWizardTest, AWizardGoesWithItsOwner)
{
    RecordingStatus status;
    auto owner = std::make_unique<QWidget>();
    QPointer<CDeviceCheckExDlg> wizard(new CDeviceCheckExDlg(&status, owner.get(), Engine()));
    ASSERT_TRUE(wizard->CreateWizard());
    owner.reset();
    EXPECT_TRUE(wizard.isNull());
    EXPECT_EQ(CDeviceCheckExDlg::OpenWizard(), nullptr);
    EXPECT_EQ(PlainEngineSlot(), nullptr) << "the engine stopped with it";
    EXPECT_EQ(StepState(), nullptr) << "so that the next wizard may open";
}

TEST_F(ThreeStepWizardTest, NoCameraDisablesSizeAndFrameRate)
{
    CDeviceCheckDlg wizard(Engine());
    Run(wizard, [&] {
        Click(wizard, kIdVideoStep);
        QWidget* sizes = Control(wizard, kIdVideo2Sizes);
        QWidget* fps = Control(wizard, kIdVideo2Fps);
        EXPECT_TRUE(sizes->isEnabled() && fps->isEnabled());
        Choose(wizard, kIdVideo2List, 2);
        EXPECT_FALSE(sizes->isEnabled());
        EXPECT_FALSE(fps->isEnabled());
        EXPECT_EQ(CurrentSettings().camIdx, -1);
        Choose(wizard, kIdVideo2List, 0);
        EXPECT_TRUE(sizes->isEnabled() && fps->isEnabled());
    });
    // Without any camera the list holds only the entry for none, and both stay off.
    lists.cameras.clear();
    CDeviceCheckDlg empty(Engine());
    Run(empty, [&] {
        EXPECT_EQ(qobject_cast<QComboBox*>(Control(empty, kIdVideo2List))->count(), 1);
        EXPECT_FALSE(Control(empty, kIdVideo2Sizes)->isEnabled());
        EXPECT_FALSE(Control(empty, kIdVideo2Fps)->isEnabled());
    });
}

TEST_F(ThreeStepWizardTest, TheReleasedFrameRateSliderSetsTheFrameRate)
{
    CDeviceCheckDlg wizard(Engine());
    Run(wizard, [&] {
        EXPECT_FALSE(ShownTexts(wizard).contains("5 FPS")) << "hidden on the start page";
        Click(wizard, kIdVideoStep);
        EXPECT_TRUE(ShownTexts(wizard).contains("5 FPS"));
        auto* slider = dynamic_cast<CSliderCtrlEx*>(Control(wizard, kIdVideo2Fps));
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(slider->GetRangeMin(), 1);
        EXPECT_EQ(slider->GetRangeMax(), 30);
        // The spot on the slider that gives 15.
        int x = 0;
        while (x < slider->width() && slider->PositionAt(POINT{x, 0}) != 15)
            ++x;
        ASSERT_LT(x, slider->width());
        QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, QPoint(x, slider->height() / 2));
        EXPECT_EQ(CurrentSettings().fps, 15);
        EXPECT_TRUE(ShownTexts(wizard).contains("15 FPS"));
    });
}

}  // namespace
