#include "gearnook/CStepSpeaker1.h"

#include "gearnook/PanelControls.h"
#include "gearnook/PassedPageText.h"
#include "platform/ui/Window.h"

using namespace gearnook;

namespace {

// The texts that move per page: headline 4131, second line 4132, message 4133, question 4134.
struct Speaker1Places {
    int page;
    PageTextPlace headline, second, message, question;
};
constexpr Speaker1Places kSpeaker1Places[] = {
    {kPageSpeakerPlay, kNoPlace, kNoPlace, kNoPlace, TextPlace(316, 270, 585, 320)},
    {kPageSpeakerHeard, kNoPlace, kNoPlace, kNoPlace, TextPlace(316, 320, 585, 340)},
    {kPageSpeakerAdjust, TextPlace(316, 160, 585, 195), TextPlace(316, 210, 585, 230), TextPlace(316, 235, 585, 310),
     TextPlace(316, 320, 585, 340)},
    {kPageSpeakerPassed, TextPlace(316, 182, 585, 202), kNoPlace, TextPlace(316, 320, 585, 340), kNoPlace},
    {kPageSpeakerFailed, TextPlace(316, 182, 585, 202), kNoPlace, TextPlace(316, 215, 585, 390), kNoPlace},
};

// The voice page's places of the slider and the list.
constexpr UINT kSpeakerVoiceSlider = 4168;
constexpr UINT kSpeakerVoiceList = 4165;

}  // namespace

std::array<QWidget*, 15> CStepSpeaker1::Controls()
{
    return {&m_spkPassed, &m_spkFailed, &m_spkPlay, &m_spkHeadline, &m_spkSecond,
            &m_spkMessage, &m_spkQuestion, &m_spkYes, &m_spkNo, &m_spkOk,
            &m_spkNext, &m_spkVolumeLabel, &m_spkVolume, &m_spkDeviceLabel, &m_spkList};
}

void CStepSpeaker1::CreateControls(QWidget* parent)
{
    m_parent = parent;
    CreatePicture(m_spkPassed, kIdSpk1Passed, parent);
    CreatePicture(m_spkFailed, kIdSpk1Failed, parent);
    CreateImageButton(m_spkPlay, kIdSpk1Play, parent, 0, WS_CHILD);
    CreateText(m_spkHeadline, 4131, parent, 0, kBoldLines);
    CreateText(m_spkSecond, 4132, parent, 0, kBoldLine);
    CreateText(m_spkMessage, 4133, parent, 0, kNormalLines);
    CreateText(m_spkQuestion, 4134, parent, 1516, kBoldLines);
    CreateImageButton(m_spkYes, kIdSpk1Yes, parent, 271, WS_CHILD);
    CreateImageButton(m_spkNo, kIdSpk1No, parent, 269, WS_CHILD);
    CreateImageButton(m_spkOk, kIdSpk1Ok, parent, 272, WS_CHILD);
    CreateImageButton(m_spkNext, kIdSpk1Next, parent, 0, WS_CHILD);
    CreateText(m_spkVolumeLabel, 4127, parent, 1555, kNormalLines);
    CreateSlider(m_spkVolume, kIdSpk1Volume, parent, kSliderStyle, 0, kVolumeMax);
    CreateText(m_spkDeviceLabel, 4129, parent, 1515, kNormalLine);
    CreateList(m_spkList, kIdSpk1List, parent);
}

void CStepSpeaker1::DestroyControls() { gearnook::DestroyControls(Controls()); }

void CStepSpeaker1::LayoutControls()
{
    for (CGdipButtonStyle* image : {&m_spkPassed, &m_spkFailed, &m_spkPlay, &m_spkYes, &m_spkNo, &m_spkOk, &m_spkNext})
        MoveImage(*image, static_cast<UINT>(platform::GetDlgCtrlID(image)));
    const std::pair<CStaticColorEx*, UINT> texts[] = {{&m_spkHeadline, 4131}, {&m_spkSecond, 4132},
                                                      {&m_spkMessage, 4133},  {&m_spkQuestion, 4134},
                                                      {&m_spkVolumeLabel, 4127}, {&m_spkDeviceLabel, 4129}};
    for (const auto& [text, record] : texts)
        MoveControl(*text, RecordRect(record, m_parent));
    MoveControl(m_spkVolume, RecordRect(kIdSpk1Volume, m_parent));
    const RECT list = RecordRect(kIdSpk1List, m_parent);
    MoveList(m_spkList, list, list.Width());
}

void CStepSpeaker1::LayoutPageTexts(int page)
{
    for (const Speaker1Places& places : kSpeaker1Places) {
        if (places.page != page)
            continue;
        MoveText(m_spkHeadline, places.headline);
        MoveText(m_spkSecond, places.second);
        MoveText(m_spkMessage, places.message);
        MoveText(m_spkQuestion, places.question);
    }
}

void CStepSpeaker1::LayoutVoicePage()
{
    MoveControl(m_spkVolume, RecordRect(kSpeakerVoiceSlider, m_parent));
    MoveList(m_spkList, RecordRect(kSpeakerVoiceList, m_parent), kVoiceDroppedWidth);
}

void CStepSpeaker1::ShowPage(int page)
{
    m_page = page;
    HideAll(Controls());
    switch (page) {
    case kPageSpeakerPlay:
        LayoutControls();
        LayoutPageTexts(page);
        m_spkMessage.SetTextAlign(kAlignLeft);
        m_spkQuestion.SetWindowText(Text(1514));
        ShowControls({&m_spkPlay, &m_spkQuestion, &m_spkDeviceLabel, &m_spkList});
        break;
    case kPageSpeakerHeard:
        LayoutPageTexts(page);
        m_spkQuestion.SetWindowText(Text(1516));
        ShowControls({&m_spkPlay, &m_spkQuestion, &m_spkYes, &m_spkNo, &m_spkDeviceLabel, &m_spkList});
        break;
    case kPageSpeakerAdjust:
        LayoutPageTexts(page);
        m_spkHeadline.SetWindowText(Text(1523));
        m_spkSecond.SetWindowText(Text(1524));
        m_spkMessage.SetWindowText(Text(1525));
        ShowControls({&m_spkPlay, &m_spkHeadline, &m_spkSecond, &m_spkMessage, &m_spkQuestion, &m_spkYes, &m_spkNo,
                      &m_spkVolumeLabel, &m_spkVolume, &m_spkDeviceLabel, &m_spkList});
        break;
    case kPageSpeakerPassed: {
        LayoutPageTexts(page);
        m_spkMessage.SetTextAlign(kAlignCentre);
        m_spkHeadline.SetWindowText(Text(1520));
        const bool micPassed = StepState() && StepState()->micDone == kPassed;
        ShowPassedTexts(m_spkMessage, m_spkNext, micPassed ? NextTest::Voice : NextTest::Mic);
        ShowControls({&m_spkPassed, &m_spkHeadline, &m_spkMessage});
        break;
    }
    case kPageSpeakerFailed:
        LayoutPageTexts(page);
        m_spkHeadline.SetWindowText(Text(1526));
        m_spkMessage.SetWindowText(Text(1527));
        ShowControls({&m_spkFailed, &m_spkHeadline, &m_spkMessage, &m_spkOk});
        break;
    case kPageVoice:
        LayoutVoicePage();
        ShowControls({&m_spkVolume, &m_spkList});
        break;
    default:
        break;
    }
}

void CStepSpeaker1::FillDeviceList()
{
    if (IDeviceBase* engine = Engine())
        engine->FillSpeakerList(platform::HandleOf(&m_spkList));
}
