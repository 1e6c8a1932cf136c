#pragma once
// What the two camera panels share: their passed and failed pages.
#include "uikit/GdipButtonStyle.h"
#include "uikit/StaticColorEx.h"

namespace gearnook {

struct CameraPageTexts {
    CStaticColorEx& headline;
    CStaticColorEx& message;
    CGdipButtonStyle& next;
};

// Page 15: passed, and what is left to test.
void ShowCameraPassed(const CameraPageTexts& texts);
// Page 16: failed, with the advice to use the camera tool.
void ShowCameraFailed(const CameraPageTexts& texts);
// The failed page's message: two texts three line breaks apart.
QString CameraFailedMessage();

}  // namespace gearnook
