#include "gearnook/CStepMic1.h"

#include "gearnook/PanelControls.h"
#include "gearnook/PassedPageText.h"
#include "platform/ui/Window.h"

using namespace gearnook;

namespace {

// The texts that move per page: headline 4147, second line 4148, message 4149, prompt 4150.
struct Mic1Places {
    int page;
    PageTextPlace headline, second, message, prompt;
};
constexpr PageTextPlace kAdjustHeadline = TextPlace(316, 160, 585, 195);
constexpr PageTextPlace kAdjustSecond = TextPlace(316, 210, 585, 230);
constexpr PageTextPlace kAdjustMessage = TextPlace(316, 235, 585, 305);
constexpr PageTextPlace kAdjustPrompt = TextPlace(316, 315, 585, 335);
constexpr Mic1Places kMic1Places[] = {
    {kPageMicSpeak, kAdjustHeadline, kNoPlace, kNoPlace, kAdjustPrompt},
    {kPageMicAdjust, kAdjustHeadline, kAdjustSecond, kAdjustMessage, kAdjustPrompt},
    {kPageMicRetry, kAdjustHeadline, kAdjustSecond, kAdjustMessage, kAdjustPrompt},
    {kPageMicPassed, TextPlace(317, 182, 585, 202), kNoPlace, TextPlace(316, 320, 585, 340), kNoPlace},
    {kPageMicFailed, TextPlace(317, 182, 585, 202), kNoPlace, TextPlace(317, 215, 585, 380), kNoPlace},
};

// The voice page's places of the level meter, the slider and the list.
constexpr UINT kMicVoiceLevel = 4166;
constexpr UINT kMicVoiceSlider = 4167;
constexpr UINT kMicVoiceList = 4164;

}  // namespace

std::array<QWidget*, 16> CStepMic1::Controls()
{
    return {&m_micPassed, &m_micFailed, &m_micPicture, &m_micHeadline, &m_micSecond, &m_micMessage,
            &m_micPrompt, &m_micYes,    &m_micNo,      &m_micLevel,    &m_micOk,     &m_micNext,
            &m_micVolumeLabel, &m_micVolume, &m_micDeviceLabel, &m_micList};
}

void CStepMic1::CreateControls(QWidget* parent)
{
    m_parent = parent;
    CreatePicture(m_micPassed, kIdMic1Passed, parent);
    CreatePicture(m_micFailed, kIdMic1Failed, parent);
    CreatePicture(m_micPicture, kIdMic1Picture, parent);
    CreateText(m_micHeadline, 4147, parent, 0, kBoldLines);
    CreateText(m_micSecond, 4148, parent, 0, kBoldLine);
    CreateText(m_micMessage, 4149, parent, 0, kNormalLines);
    CreateText(m_micPrompt, 4150, parent, 1528, kBoldLine);
    CreateImageButton(m_micYes, kIdMic1Yes, parent, 271, WS_CHILD);
    CreateImageButton(m_micNo, kIdMic1No, parent, 269, WS_CHILD);
    CreateLevelMeter(m_micLevel, kIdMic1Level, parent);
    CreateImageButton(m_micOk, kIdMic1Ok, parent, 272, WS_CHILD);
    CreateImageButton(m_micNext, kIdMic1Next, parent, 0, WS_CHILD);
    CreateText(m_micVolumeLabel, 4143, parent, 1555, kNormalLines);
    CreateSlider(m_micVolume, kIdMic1Volume, parent, kSliderStyle, 0, kVolumeMax);
    CreateText(m_micDeviceLabel, 4145, parent, 1515, kNormalLine);
    CreateList(m_micList, kIdMic1List, parent);
}

void CStepMic1::DestroyControls() { gearnook::DestroyControls(Controls()); }

void CStepMic1::LayoutControls()
{
    for (CGdipButtonStyle* image :
         {&m_micPassed, &m_micFailed, &m_micPicture, &m_micYes, &m_micNo, &m_micOk, &m_micNext})
        MoveImage(*image, static_cast<UINT>(platform::GetDlgCtrlID(image)));
    const std::pair<CStaticColorEx*, UINT> texts[] = {{&m_micHeadline, 4147},    {&m_micSecond, 4148},
                                                      {&m_micMessage, 4149},     {&m_micPrompt, 4150},
                                                      {&m_micVolumeLabel, 4143}, {&m_micDeviceLabel, 4145}};
    for (const auto& [text, record] : texts)
        MoveControl(*text, RecordRect(record, m_parent));
    MoveControl(m_micLevel, RecordRect(kIdMic1Level, m_parent));
    MoveControl(m_micVolume, RecordRect(kIdMic1Volume, m_parent));
    const RECT list = RecordRect(kIdMic1List, m_parent);
    MoveList(m_micList, list, list.Width());
}

void CStepMic1::LayoutPageTexts(int page)
{
    for (const Mic1Places& places : kMic1Places) {
        if (places.page != page)
            continue;
        MoveText(m_micHeadline, places.headline);
        MoveText(m_micSecond, places.second);
        MoveText(m_micMessage, places.message);
        MoveText(m_micPrompt, places.prompt);
    }
}

void CStepMic1::LayoutVoicePage()
{
    MoveControl(m_micLevel, RecordRect(kMicVoiceLevel, m_parent));
    MoveControl(m_micVolume, RecordRect(kMicVoiceSlider, m_parent));
    MoveList(m_micList, RecordRect(kMicVoiceList, m_parent), kVoiceDroppedWidth);
}

void CStepMic1::ShowPage(int page)
{
    m_page = page;
    HideAll(Controls());
    // The adjusting pages: headline, second line and message of the page.
    const auto adjust = [this](UINT headline, UINT second, UINT message) {
        m_micHeadline.SetWindowText(Text(headline));
        m_micSecond.SetWindowText(Text(second));
        m_micMessage.SetWindowText(Text(message));
        m_micPrompt.SetWindowText(Text(1528));
        ShowControls({&m_micPicture, &m_micHeadline, &m_micSecond, &m_micMessage, &m_micPrompt, &m_micLevel,
                      &m_micYes, &m_micNo, &m_micVolumeLabel, &m_micVolume, &m_micDeviceLabel, &m_micList});
    };
    switch (page) {
    case kPageMicSpeak:
        LayoutControls();
        LayoutPageTexts(page);
        m_micMessage.SetTextAlign(kAlignLeft);
        m_micHeadline.SetWindowText(Text(1529));
        ShowControls({&m_micPicture, &m_micHeadline, &m_micPrompt, &m_micLevel, &m_micYes, &m_micNo,
                      &m_micDeviceLabel, &m_micList});
        break;
    case kPageMicAdjust:
        LayoutPageTexts(page);
        adjust(1530, 1532, 1533);
        break;
    case kPageMicRetry:
        LayoutPageTexts(page);
        adjust(1531, 1534, 1535);
        break;
    case kPageMicPassed: {
        LayoutPageTexts(page);
        m_micMessage.SetTextAlign(kAlignCentre);
        m_micHeadline.SetWindowText(Text(1520));
        const bool speakerPassed = StepState() && StepState()->speakerDone == kPassed;
        ShowPassedTexts(m_micMessage, m_micNext, speakerPassed ? NextTest::Voice : NextTest::Speaker);
        ShowControls({&m_micPassed, &m_micHeadline, &m_micMessage});
        break;
    }
    case kPageMicFailed:
        LayoutPageTexts(page);
        m_micMessage.SetTextAlign(kAlignLeft);
        m_micHeadline.SetWindowText(Text(1526));
        m_micMessage.SetWindowText(Text(1527));
        ShowControls({&m_micFailed, &m_micHeadline, &m_micMessage, &m_micOk});
        break;
    case kPageVoice:
        LayoutVoicePage();
        ShowControls({&m_micLevel, &m_micVolume, &m_micList});
        break;
    default:
        break;
    }
}

void CStepMic1::FillDeviceList()
{
    if (IDeviceBase* engine = Engine())
        engine->FillMicList(platform::HandleOf(&m_micList));
}
