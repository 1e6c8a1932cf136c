#include "gearnook/CStepMic2.h"

#include "gearnook/PanelControls.h"
#include "gearnook/PassedPageText.h"

using namespace gearnook;

namespace {

// The texts that move per page: headline 4209, message 4210.
struct Mic2Places {
    int page;
    PageTextPlace headline, message;
};
constexpr Mic2Places kMic2Places[] = {
    {kPageMicSpeak, TextPlace(317, 178, 585, 215), TextPlace(317, 200, 585, 290)},
    {kPageMicPassed, TextPlace(317, 182, 585, 202), TextPlace(317, 210, 585, 231)},
    {kPageMicFailed, TextPlace(317, 182, 585, 202), TextPlace(317, 215, 585, 380)},
};

}  // namespace

std::array<QWidget*, 15> CStepMic2::Controls()
{
    return {&m_micPassed, &m_micFailed, &m_micPicture, &m_micHeadline, &m_micMessage,
            &m_micPrompt, &m_micYes,    &m_micNo,      &m_micOk,       &m_micNext,
            &m_micLevel,  &m_micVolumeLabel, &m_micVolume, &m_micDeviceLabel, &m_micList};
}

void CStepMic2::CreateControls(QWidget* parent)
{
    m_parent = parent;
    CreatePicture(m_micPassed, kIdMic2Passed, parent);
    CreatePicture(m_micFailed, kIdMic2Failed, parent);
    CreatePicture(m_micPicture, kIdMic2Picture, parent);
    CreateText(m_micHeadline, 4209, parent, 0, kBoldLine);
    CreateText(m_micMessage, 4210, parent, 0, kNormalLines);
    CreateText(m_micPrompt, 4211, parent, 1528, kBoldLine);
    CreateImageButton(m_micYes, kIdMic2Yes, parent, 271, WS_CHILD);
    CreateImageButton(m_micNo, kIdMic2No, parent, 269, WS_CHILD);
    CreateImageButton(m_micOk, kIdMic2Ok, parent, 272, WS_CHILD);
    CreateImageButton(m_micNext, kIdMic2Next, parent, 0, WS_CHILD);
    CreateLevelMeter(m_micLevel, kIdMic2Level, parent);
    CreateText(m_micVolumeLabel, 4205, parent, 1556, kNormalLines);
    CreateSlider(m_micVolume, kIdMic2Volume, parent, kSliderStyle, 0, kVolumeMax);
    CreateText(m_micDeviceLabel, 4207, parent, 1515, kNormalLine);
    CreateList(m_micList, kIdMic2List, parent);
}

void CStepMic2::DestroyControls() { gearnook::DestroyControls(Controls()); }

void CStepMic2::LayoutPageTexts(int page)
{
    for (const Mic2Places& places : kMic2Places) {
        if (places.page != page)
            continue;
        MoveText(m_micHeadline, places.headline);
        MoveText(m_micMessage, places.message);
    }
}

void CStepMic2::ShowPage(int page)
{
    m_page = page;
    HideAll(Controls());
    LayoutPageTexts(page);
    switch (page) {
    case kPageMicSpeak:
        m_micMessage.SetWindowText(Text(1529));
        m_micMessage.SetTextAlign(kAlignCentre);
        ShowControls({&m_micPicture, &m_micMessage, &m_micPrompt, &m_micLevel, &m_micYes, &m_micNo,
                      &m_micVolumeLabel, &m_micVolume, &m_micDeviceLabel, &m_micList});
        break;
    case kPageMicPassed:
        m_micHeadline.SetWindowText(Text(1520));
        m_micMessage.SetTextAlign(kAlignCentre);
        ShowPassedTexts(m_micMessage, m_micNext, FirstUnanswered(kStepMic));
        ShowControls({&m_micPassed, &m_micHeadline, &m_micMessage});
        break;
    case kPageMicFailed:
        m_micHeadline.SetWindowText(Text(1526));
        m_micMessage.SetWindowText(Text(1527));
        m_micMessage.SetTextAlign(kAlignLeft);
        ShowControls({&m_micFailed, &m_micHeadline, &m_micMessage, &m_micOk});
        break;
    default:
        break;
    }
}

void CStepMic2::FillDeviceList()
{
    if (IDeviceBase* engine = Engine())
        engine->FillMicList(platform::HandleOf(&m_micList));
}
