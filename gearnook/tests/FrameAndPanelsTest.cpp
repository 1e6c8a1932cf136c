// The step frame and the panels: what each page shows and says, the step cards and
// their marks as painted, and a picture of every page for review (kept when
// SUITE_ARTIFACT_DIR names a folder).
#include "gearnook/CDeviceCheckDlg.h"
#include "gearnook/CDeviceMainDlg.h"
#include "gearnook/CStepFrame.h"
#include "gearnook/CStepCamera.h"
#include "gearnook/tests/WizardTestSupport.h"
#include "testing/ReviewPictures.h"

namespace {

using namespace wizardtest;
using gearnook::CurrentSettings;

class FrameAndPanelsTest : public WizardTest {
protected:
    // The wizard as drawn now; saved as `name`.png for review.
    QImage Picture(QWidget& wizard, const QString& name)
    {
        QCoreApplication::processEvents();
        const QImage image = wizard.grab().toImage();
        SaveForReview(image, name.toStdString() + ".png", "gearnook-wizard");
        return image;
    }
    // Every shown control of the pages lies in the pages' area (right of the cards,
    // above the frame's bottom row); the frame's own controls are left out.
    void ExpectPageControlsInPlace(QWidget& wizard, const QString& page)
    {
        const QRect pages(310, 44, 282, 486);
        for (QWidget* child : wizard.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const int id = platform::GetDlgCtrlID(child);
            if (!child->isVisible() || (id >= kIdCancel && id <= kIdVideoStep) || IsFrameText(child))
                continue;
            EXPECT_TRUE(pages.contains(child->geometry())) << page.toStdString() << ": control " << id << " at "
                                                           << child->geometry().x() << "," << child->geometry().y();
        }
    }
    // The frame's texts: the cards' titles and descriptions and the summary.
    static bool IsFrameText(QWidget* child)
    {
        const auto* text = dynamic_cast<CStaticColorEx*>(child);
        if (!text)
            return false;
        for (UINT id = 1507; id <= 1513; ++id)
            if (text->GetWindowText() == Lang(id))
                return true;
        return false;
    }
};

// The colour at the middle of a card's sign, and that of the card picture there.
QRgb CardSign(const QImage& drawn, int card) { return drawn.pixel(20 + 50, 79 + 150 * card + 62); }
QRgb PictureSign(int image) { return GetSkinImage(image).bitmap->pixel(50, 62); }
// The colour at the middle of a card's passed mark.
QRgb MarkAt(const QImage& drawn, int card)
{
    constexpr int kMarkTops[3] = {175, 329, 475};
    return drawn.pixel(85 + 10, kMarkTops[card] + 9);
}

TEST_F(FrameAndPanelsTest, TheStartPageShowsTheCardsTheirTestButtonsAndTheSummary)
{
    CDeviceMainDlg wizard(Engine());
    Run(wizard, [&] {
        EXPECT_EQ(wizard.size(), QSize(624, 573));
        EXPECT_EQ(wizard.windowTitle(), Lang(1501));
        const QImage drawn = Picture(wizard, "main-01-start");
        for (int card = 0; card < 3; ++card)
            EXPECT_EQ(CardSign(drawn, card), PictureSign(gearnook::kImgSpeakerCardOff + 2 * card)) << card;
        for (int id : {kIdSpeakerStep, kIdMicStep, kIdVideoStep}) {
            EXPECT_TRUE(Shown(wizard, id));
            EXPECT_TRUE(Control(wizard, id)->isEnabled());
            EXPECT_EQ(Control(wizard, id)->size(), QSize(104, 23)) << "one frame of the 416 x 23 strip";
        }
        EXPECT_TRUE(ShownTexts(wizard).contains(Lang(1513)));
        EXPECT_FALSE(Control(wizard, kIdOption)) << "no option box unless asked for";
        ExpectPageControlsInPlace(wizard, "start");
    });
}

TEST_F(FrameAndPanelsTest, TheCurrentCardIsOnAndPassedCardsCarryTheirMark)
{
    CDeviceMainDlg wizard(Engine());
    Run(wizard, [&] {
        Click(wizard, kIdMicStep);
        QImage drawn = Picture(wizard, "main-07-mic");
        EXPECT_EQ(CardSign(drawn, 1), PictureSign(gearnook::kImgMicCardOn));
        EXPECT_FALSE(ShownTexts(wizard).contains(Lang(1513))) << "the summary is for the start page";
        EXPECT_FALSE(Control(wizard, kIdMicStep)->isEnabled());

        const QRgb mark = GetSkinImage(gearnook::kImgPassedMark).bitmap->pixel(10, 9);
        Click(wizard, kIdMic1No);
        Click(wizard, kIdMic1No);
        Click(wizard, kIdMic1No);
        EXPECT_NE(MarkAt(Picture(wizard, "main-11-mic-failed"), 1), mark) << "a failed test shows no mark";
        Click(wizard, kIdMic1Ok);
        Click(wizard, kIdMicStep);
        Click(wizard, kIdMic1Yes);
        Click(wizard, kIdVideoStep);
        drawn = Picture(wizard, "main-14-camera");
        EXPECT_EQ(MarkAt(drawn, 1), mark) << "the passed microphone keeps its mark on another step";
        EXPECT_EQ(CardSign(drawn, 1), PictureSign(gearnook::kImgMicCardOff));
        EXPECT_EQ(CardSign(drawn, 2), PictureSign(gearnook::kImgVideoCardOn));
    });
}

TEST_F(FrameAndPanelsTest, EachStepHasItsTitle)
{
    const std::pair<int, UINT> titles[] = {{kStepStart, 1502}, {kStepSpeaker, 1505}, {kStepMic, 1504},
                                           {kStepVoice, 1506}, {kStepVideo, 1503},   {5, 1502}};
    for (const auto& [step, text] : titles)
        EXPECT_EQ(StepTitleText(step), text) << step;
}

TEST_F(FrameAndPanelsTest, TheOptionBoxTellsWhetherItWasLeftUnticked)
{
    CurrentSettings().checkOption = true;
    CDeviceCheckDlg wizard(Engine());
    Run(wizard, [&] {
        auto* box = qobject_cast<QAbstractButton*>(Control(wizard, kIdOption));
        ASSERT_TRUE(box && box->isVisible());
        EXPECT_FALSE(box->isChecked());
        EXPECT_EQ(ShownTexts(wizard).size(), 7) << "six card texts and the summary";
        QTest::mouseClick(box, Qt::LeftButton);
        EXPECT_FALSE(CurrentSettings().checkOption);
        QTest::mouseClick(box, Qt::LeftButton);
        EXPECT_TRUE(CurrentSettings().checkOption);
    });
}

TEST_F(FrameAndPanelsTest, PassedPagesNameWhatIsLeft)
{
    CDeviceCheckDlg wizard(Engine());
    Run(wizard, [&] {
        StepState()->micDone = kPassed;
        StepState()->videoDone = kPassed;
        Click(wizard, kIdSpeakerStep);
        Click(wizard, kIdSpk2Yes);
        EXPECT_TRUE(ShownTexts(wizard).contains(Lang(1544)));
        EXPECT_FALSE(Shown(wizard, kIdSpk2Next));
        Picture(wizard, "check-05-speaker-passed-last");
    });
    CDeviceMainDlg main(Engine());
    Run(main, [&] {
        StepState()->micDone = kFailed;  // as if never tested
        Click(main, kIdSpeakerStep);
        Click(main, kIdSpk1Play);
        Click(main, kIdSpk1Yes);
        EXPECT_TRUE(ShownTexts(main).contains(Lang(1521)));
        EXPECT_EQ(qobject_cast<QAbstractButton*>(Control(main, kIdSpk1Next))->text(), Lang(1522));
    });
}

TEST_F(FrameAndPanelsTest, TheFailedCameraPageAdvisesTheCameraTool)
{
    EXPECT_EQ(gearnook::CameraFailedMessage(), Lang(1545) + "\n\n\n" + Lang(1547));
    CDeviceMainDlg wizard(Engine());
    Run(wizard, [&] {
        Click(wizard, kIdVideoStep);
        Click(wizard, kIdVideo1No);
        EXPECT_TRUE(ShownTexts(wizard).contains(gearnook::CameraFailedMessage()));
        EXPECT_TRUE(Shown(wizard, kIdVideo1Tool) && Shown(wizard, kIdVideo1Ok));
        EXPECT_EQ(StepState()->videoDone, kFailed);
        Picture(wizard, "main-16-camera-failed");
        // Back to the start: only the frame remains.
        Click(wizard, kIdVideo1Ok);
        QStringList frameTexts;
        for (UINT id : {1507u, 1508u, 1509u, 1510u, 1511u, 1512u, 1513u})
            frameTexts << Lang(id);
        QStringList shown = ShownTexts(wizard);
        shown.sort();
        frameTexts.sort();
        EXPECT_EQ(shown, frameTexts);
        for (QWidget* child : wizard.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const int id = platform::GetDlgCtrlID(child);
            if (child->isVisible() && !dynamic_cast<CStaticColorEx*>(child)) {
                EXPECT_TRUE(id >= kIdCancel && id <= kIdVideoStep) << id;
            }
        }
    });
}

TEST_F(FrameAndPanelsTest, EveryPageStaysInThePagesArea)
{
    CDeviceMainDlg main(Engine());
    Run(main, [&] {
        const auto page = [&](const QString& name) {
            Picture(main, "main-" + name);
            ExpectPageControlsInPlace(main, name);
        };
        Click(main, kIdSpeakerStep);
        page("02-speaker-play");
        Click(main, kIdSpk1Play);
        page("03-speaker-heard");
        Click(main, kIdSpk1No);
        page("04-speaker-adjust");
        Click(main, kIdSpk1Yes);
        page("05-speaker-passed");
        Click(main, kIdSpk1Next);
        Click(main, kIdMic1No);
        page("08-mic-adjust");
        Click(main, kIdMic1No);
        page("09-mic-retry");
        Click(main, kIdMic1Yes);
        page("10-mic-passed");
        Click(main, kIdMic1Next);
        page("12-voice");
        Click(main, kIdVoiceOk);
        page("13-voice-passed");
        Click(main, kIdVoiceNext);
        Click(main, kIdVideo1Yes);
        page("15-camera-passed");
        Click(main, kIdSpeakerStep);
        Click(main, kIdSpk1Play);
        Click(main, kIdSpk1No);
        Click(main, kIdSpk1No);
        page("06-speaker-failed");
    });
    CDeviceCheckDlg check(Engine());
    Run(check, [&] {
        const auto page = [&](const QString& name) {
            Picture(check, "check-" + name);
            ExpectPageControlsInPlace(check, name);
        };
        page("01-start");
        Click(check, kIdSpeakerStep);
        page("02-speaker");
        Click(check, kIdSpk2No);
        page("06-speaker-failed");
        Click(check, kIdMicStep);
        page("07-mic");
        Click(check, kIdMic2No);
        page("11-mic-failed");
        Click(check, kIdMic2Ok);
        Click(check, kIdMicStep);
        Click(check, kIdMic2Yes);
        page("10-mic-passed");
        Click(check, kIdVideoStep);
        page("14-camera");
        Click(check, kIdVideo2No);
        page("16-camera-failed");
        Click(check, kIdVideo2Ok);
        Click(check, kIdVideoStep);
        Click(check, kIdVideo2Yes);
        page("15-camera-passed");
    });
}

}  // namespace
