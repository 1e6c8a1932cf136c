#pragma once
// The voice step of the four-step wizards (12): the user speaks and hears the
// microphone through the speaker, with both lists, both volume sliders and the level
// meter of the speaker and microphone panels beside its own texts and signs; then
// passed (13). Controls 4151 to 4163; its headline takes the place of record 4131.
#include <array>

#include "gearnook/CStepPanel.h"
#include "uikit/GdipButtonStyle.h"
#include "uikit/StaticColorEx.h"

enum Voice1Id : int {
    kIdVoicePassed = 4151,
    kIdVoiceNext = 4152,
    kIdVoiceOk = 4153,
    kIdVoiceSoundSettings = 4154,
    kIdVoiceMicSign = 4155,
    kIdVoiceSpeakerSign = 4156,
};

class CStepVoice1 : public CStepPanel {
public:
    explicit CStepVoice1(EngineSlot& slot) : CStepPanel(slot) {}

    void CreateControls(QWidget* parent);
    void DestroyControls();
    void ShowPage(int page);
    void LayoutPageTexts(int page);

protected:
    std::array<QWidget*, 13> Controls();

    CGdipButtonStyle m_voicePassed;
    CGdipButtonStyle m_voiceNext;
    CStaticColorEx m_voiceSpeakerLabel;
    CStaticColorEx m_voiceMicLabel;
    CStaticColorEx m_voiceHeadline;
    CStaticColorEx m_voiceMessage;
    CStaticColorEx m_voiceQuestion;
    CStaticColorEx m_voiceAdvice;
    CGdipButtonStyle m_voiceOk;
    CStaticColorEx m_voiceLevelLabel;
    CGdipButtonStyle m_voiceSoundSettings;
    CGdipButtonStyle m_voiceMicSign;
    CGdipButtonStyle m_voiceSpeakerSign;
};
