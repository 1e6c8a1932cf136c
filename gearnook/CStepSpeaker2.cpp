#include "gearnook/CStepSpeaker2.h"

#include "gearnook/PanelControls.h"
#include "gearnook/PassedPageText.h"

using namespace gearnook;

namespace {

// The texts that move per page: headline 4194, message 4195.
struct Speaker2Places {
    int page;
    PageTextPlace headline, message;
};
constexpr Speaker2Places kSpeaker2Places[] = {
    {kPageSpeakerPlay, TextPlace(317, 178, 585, 215), TextPlace(317, 200, 585, 290)},
    {kPageSpeakerPassed, TextPlace(317, 182, 585, 202), TextPlace(317, 210, 585, 231)},
    {kPageSpeakerFailed, TextPlace(317, 182, 585, 202), TextPlace(317, 215, 585, 380)},
};

}  // namespace

std::array<QWidget*, 14> CStepSpeaker2::Controls()
{
    return {&m_spkPassed, &m_spkFailed,  &m_spkPlay, &m_spkHeadline,    &m_spkMessage,
            &m_spkQuestion, &m_spkYes,   &m_spkNo,   &m_spkOk,          &m_spkNext,
            &m_spkVolumeLabel, &m_spkVolume, &m_spkDeviceLabel, &m_spkList};
}

void CStepSpeaker2::CreateControls(QWidget* parent)
{
    m_parent = parent;
    CreatePicture(m_spkPassed, kIdSpk2Passed, parent);
    CreatePicture(m_spkFailed, kIdSpk2Failed, parent);
    CreateImageButton(m_spkPlay, kIdSpk2Play, parent, 0, WS_CHILD);
    CreateText(m_spkHeadline, 4194, parent, 0, kBoldLine);
    CreateText(m_spkMessage, 4195, parent, 0, kNormalLines);
    CreateText(m_spkQuestion, 4196, parent, 1516, kBoldLine);
    CreateImageButton(m_spkYes, kIdSpk2Yes, parent, 271, WS_CHILD);
    CreateImageButton(m_spkNo, kIdSpk2No, parent, 269, WS_CHILD);
    CreateImageButton(m_spkOk, kIdSpk2Ok, parent, 272, WS_CHILD);
    CreateImageButton(m_spkNext, kIdSpk2Next, parent, 0, WS_CHILD);
    CreateText(m_spkVolumeLabel, 4190, parent, 1555, kNormalLines);
    CreateSlider(m_spkVolume, kIdSpk2Volume, parent, kSliderStyle, 0, kVolumeMax);
    CreateText(m_spkDeviceLabel, 4192, parent, 1515, kNormalLine);
    CreateList(m_spkList, kIdSpk2List, parent);
}

void CStepSpeaker2::DestroyControls() { gearnook::DestroyControls(Controls()); }

void CStepSpeaker2::LayoutPageTexts(int page)
{
    for (const Speaker2Places& places : kSpeaker2Places) {
        if (places.page != page)
            continue;
        MoveText(m_spkHeadline, places.headline);
        MoveText(m_spkMessage, places.message);
    }
}

void CStepSpeaker2::ShowPage(int page)
{
    m_page = page;
    HideAll(Controls());
    LayoutPageTexts(page);
    switch (page) {
    case kPageSpeakerPlay:
        ShowControls({&m_spkPlay, &m_spkQuestion, &m_spkYes, &m_spkNo, &m_spkVolumeLabel, &m_spkVolume,
                      &m_spkDeviceLabel, &m_spkList});
        break;
    case kPageSpeakerPassed:
        m_spkHeadline.SetWindowText(Text(1520));
        m_spkMessage.SetTextAlign(kAlignCentre);
        ShowPassedTexts(m_spkMessage, m_spkNext, FirstUnanswered(kStepSpeaker));
        ShowControls({&m_spkPassed, &m_spkHeadline, &m_spkMessage});
        break;
    case kPageSpeakerFailed:
        m_spkHeadline.SetWindowText(Text(1526));
        m_spkMessage.SetWindowText(Text(1527));
        m_spkMessage.SetTextAlign(kAlignLeft);
        ShowControls({&m_spkFailed, &m_spkHeadline, &m_spkMessage, &m_spkOk});
        break;
    default:
        break;
    }
}

void CStepSpeaker2::FillDeviceList()
{
    if (IDeviceBase* engine = Engine())
        engine->FillSpeakerList(platform::HandleOf(&m_spkList));
}
