#pragma once
// The wizard state that a device wizard's dialog, its step frame and its panels share:
// one record per process while a wizard exists (null otherwise), with the current
// step and the result of every test. Step codes name the steps; page codes name what a
// panel shows (each panel shows its controls only for its own codes).
#include "platform/Rect.h"
#include "platform/ui/WindowHandle.h"

// Steps.
enum StepCode : int {
    kStepStart = 1,
    kStepSpeaker = 2,
    kStepMic = 7,
    kStepVoice = 12,  // the four-step wizards only
    kStepVideo = 14,
};

// Pages. 0 hides a panel; 1 is the start page, on which every panel is hidden.
enum PageCode : int {
    kPageNone = 0,
    kPageStart = 1,
    kPageSpeakerPlay = 2,
    kPageSpeakerHeard = 3,
    kPageSpeakerAdjust = 4,
    kPageSpeakerPassed = 5,
    kPageSpeakerFailed = 6,
    kPageMicSpeak = 7,
    kPageMicAdjust = 8,
    kPageMicRetry = 9,
    kPageMicPassed = 10,
    kPageMicFailed = 11,
    kPageVoice = 12,
    kPageVoicePassed = 13,
    kPageVideo = 14,
    kPageVideoPassed = 15,
    kPageVideoFailed = 16,
};

// A test's result.
enum TestResult : int { kNotTested = 0, kPassed = 1, kFailed = 2 };

struct stSTEP_STATE {
    HWND hWnd;        // the wizard dialog; null until its initialisation
    int step = 0;     // a StepCode
    RECT rcClient{};  // the dialog's client area, taken at initialisation
    int speakerDone = kNotTested;
    int micDone = kNotTested;
    int voiceDone = kNotTested;  // kNotTested or kPassed
    int videoDone = kNotTested;
};

// The record of the wizard that exists, or null.
stSTEP_STATE* StepState();
// Made by a wizard before its controls, deleted when its window goes.
void CreateStepState();
void DeleteStepState();

// Set a test's result and redraw the whole wizard (its step cards show the marks).
void SetSpeakerDone(int result);
void SetMicDone(int result);
// Redraws the wizard dialog of the state record.
void RedrawWizard();
