#pragma once
// The frame around every device wizard's pages: the cancel and OK buttons, the step
// buttons of the three step cards (speaker, microphone, camera) with their titles and
// descriptions, the start page's summary and, when the caller asked for it, the option
// check box. The cards themselves, their passed marks and the step title are painted
// on the dialog (PaintStepList). Control ids: cancel 4098, OK 4099, option 4100, step
// buttons 4101 (speaker), 4102 (microphone), 4103 (camera).
#include <QPainter>

#include "gearnook/CSkinCheckBox.h"
#include "uikit/GdipButtonStyle.h"
#include "uikit/StaticColorEx.h"

enum FrameControlId : int {
    kIdCancel = 4098,
    kIdFinish = 4099,
    kIdOption = 4100,
    kIdSpeakerStep = 4101,
    kIdMicStep = 4102,
    kIdVideoStep = 4103,
};

class CStepFrame {
public:
    // The buttons (visible at once); the option box only when the current settings ask
    // for it (checkOption), unticked.
    void CreateButtons(QWidget* parent);
    // The card titles and descriptions and the summary, visible.
    void CreateTexts(QWidget* parent);
    void DestroyControls();
    // Highlights the texts of the current step's card, disables its step button and
    // shows the summary on the start page only.
    void HighlightStep(int step);
    // TRUE unless the option box is ticked; without a box, the current checkOption.
    BOOL IsOptionUnticked() const;

private:
    CGdipButtonStyle m_cancel;
    CGdipButtonStyle m_finish;
    CGdipButtonStyle m_steps[3];
    CStaticColorEx m_titles[3];
    CStaticColorEx m_descriptions[3];
    CStaticColorEx m_summary;
    CSkinCheckBox m_option;
};

// The language text of a step's title (the start page's for any other code).
UINT StepTitleText(int step);

// Paints the step title, the three cards (the current step's card on) and the marks of
// the passed tests; nothing while no wizard exists.
void PaintStepList(QPainter& painter);
