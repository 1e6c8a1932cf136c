#include "gearnook/CStepVoice1.h"

#include "gearnook/PanelControls.h"
#include "gearnook/PassedPageText.h"

using namespace gearnook;

namespace {

constexpr UINT kVoiceHeadlineRecord = 4131;

// The message 4160 is the one text that moves.
struct Voice1Places {
    int page;
    PageTextPlace message;
};
constexpr Voice1Places kVoice1Places[] = {
    {kPageVoice, TextPlace(316, 165, 585, 235)},
    {kPageVoicePassed, TextPlace(316, 300, 585, 340)},
};

}  // namespace

std::array<QWidget*, 13> CStepVoice1::Controls()
{
    return {&m_voicePassed,   &m_voiceNext,  &m_voiceSpeakerLabel, &m_voiceMicLabel, &m_voiceHeadline,
            &m_voiceMessage,  &m_voiceQuestion, &m_voiceAdvice,    &m_voiceOk,       &m_voiceLevelLabel,
            &m_voiceSoundSettings, &m_voiceMicSign, &m_voiceSpeakerSign};
}

void CStepVoice1::CreateControls(QWidget* parent)
{
    m_parent = parent;
    CreatePicture(m_voicePassed, kIdVoicePassed, parent);
    CreateImageButton(m_voiceNext, kIdVoiceNext, parent, 0, WS_CHILD);
    CreateText(m_voiceSpeakerLabel, 4158, parent, 523, kNormalLine);
    CreateText(m_voiceMicLabel, 4157, parent, 522, kNormalLine);
    CreateText(m_voiceHeadline, kVoiceHeadlineRecord, parent, 0, kBoldLines);
    CreateText(m_voiceMessage, 4160, parent, 1538, kNormalLines);
    CreateText(m_voiceQuestion, 4161, parent, 1539, kBoldLine);
    CreateText(m_voiceAdvice, 4162, parent, 1540, kNormalLines);
    CreateImageButton(m_voiceOk, kIdVoiceOk, parent, 272, WS_CHILD);
    CreateText(m_voiceLevelLabel, 4163, parent, 1552, kNormalLine);
    CreateImageButton(m_voiceSoundSettings, kIdVoiceSoundSettings, parent, 1542, WS_CHILD);
    CreatePicture(m_voiceMicSign, kIdVoiceMicSign, parent);
    CreatePicture(m_voiceSpeakerSign, kIdVoiceSpeakerSign, parent);
}

void CStepVoice1::DestroyControls() { gearnook::DestroyControls(Controls()); }

void CStepVoice1::LayoutPageTexts(int page)
{
    for (const Voice1Places& places : kVoice1Places)
        if (places.page == page)
            MoveText(m_voiceMessage, places.message);
}

void CStepVoice1::ShowPage(int page)
{
    m_page = page;
    HideAll(Controls());
    LayoutPageTexts(page);
    switch (page) {
    case kPageVoice:
        m_voiceMessage.SetWindowText(Text(1538));
        m_voiceMessage.SetTextAlign(kAlignLeft);
        ShowControls({&m_voiceSpeakerLabel, &m_voiceMicLabel, &m_voiceMessage, &m_voiceQuestion, &m_voiceAdvice,
                      &m_voiceOk, &m_voiceLevelLabel, &m_voiceSoundSettings, &m_voiceMicSign,
                      &m_voiceSpeakerSign});
        break;
    case kPageVoicePassed: {
        m_voiceHeadline.SetWindowText(Text(1520));
        m_voiceMessage.SetTextAlign(kAlignCentre);
        const bool videoPassed = StepState() && StepState()->videoDone == kPassed;
        ShowPassedTexts(m_voiceMessage, m_voiceNext, videoPassed ? NextTest::None : NextTest::Video);
        ShowControls({&m_voicePassed, &m_voiceHeadline, &m_voiceMessage});
        break;
    }
    default:
        break;
    }
}
