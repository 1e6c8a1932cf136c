#include "gearnook/CameraPages.h"

#include "gearnook/PanelControls.h"
#include "gearnook/PassedPageText.h"
#include "gearnook/StepState.h"

namespace gearnook {

void ShowCameraPassed(const CameraPageTexts& texts)
{
    texts.headline.SetWindowText(Text(1520));
    texts.message.SetTextAlign(kAlignCentre);
    ShowPassedTexts(texts.message, texts.next, FirstUnanswered(kStepVideo));
}

QString CameraFailedMessage() { return Text(1545) + QStringLiteral("\n\n\n") + Text(1547); }

void ShowCameraFailed(const CameraPageTexts& texts)
{
    texts.headline.SetWindowText(Text(1526));
    texts.message.SetWindowText(CameraFailedMessage());
    texts.message.SetTextAlign(kAlignLeft);
}

}  // namespace gearnook
