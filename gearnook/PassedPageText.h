#pragma once
// The passed pages of the step panels name the test that is left and lead there with
// their next button; once nothing is left they say so and hide the next button.
#include "uikit/GdipButtonStyle.h"
#include "uikit/StaticColorEx.h"

namespace gearnook {

enum class NextTest { Speaker, Mic, Voice, Video, None };

// The first of speaker, microphone and camera, other than `ownStep`, without an answer
// (passed or failed both count as one).
NextTest FirstUnanswered(int ownStep);
// The message and next caption for `next`; the next button is shown unless nothing is
// left (it stays as it is then: the page has hidden it).
void ShowPassedTexts(CStaticColorEx& message, CGdipButtonStyle& nextButton, NextTest next);

}  // namespace gearnook
