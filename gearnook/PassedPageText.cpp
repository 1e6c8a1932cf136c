#include "gearnook/PassedPageText.h"

#include "gearnook/PanelControls.h"
#include "gearnook/StepState.h"

namespace gearnook {

namespace {

constexpr UINT kAllDoneText = 1544;

struct NextTexts {
    NextTest next;
    UINT message;
    UINT caption;
};
constexpr NextTexts kNextTexts[] = {
    {NextTest::Speaker, 1549, 1551},
    {NextTest::Mic, 1521, 1522},
    {NextTest::Voice, 1550, 1536},
    {NextTest::Video, 1537, 1541},
};

}  // namespace

NextTest FirstUnanswered(int ownStep)
{
    const stSTEP_STATE* state = StepState();
    if (!state)
        return NextTest::None;
    if (ownStep != kStepSpeaker && state->speakerDone == kNotTested)
        return NextTest::Speaker;
    if (ownStep != kStepMic && state->micDone == kNotTested)
        return NextTest::Mic;
    if (ownStep != kStepVideo && state->videoDone == kNotTested)
        return NextTest::Video;
    return NextTest::None;
}

void ShowPassedTexts(CStaticColorEx& message, CGdipButtonStyle& nextButton, NextTest next)
{
    for (const NextTexts& texts : kNextTexts) {
        if (texts.next != next)
            continue;
        message.SetWindowText(Text(texts.message));
        nextButton.SetWindowText(Text(texts.caption));
        nextButton.show();
        return;
    }
    message.SetWindowText(Text(kAllDoneText));
}

}  // namespace gearnook
