#include "gearnook/CStepVideo2.h"

#include "gearnook/CameraPages.h"
#include "gearnook/DeviceSettings.h"
#include "gearnook/PanelControls.h"
#include "platform/Format.h"

using namespace gearnook;

namespace {

// The texts that move per page: headline 4220, message 4221.
struct VideoPlaces {
    int page;
    PageTextPlace headline, message;
};
constexpr VideoPlaces kPlaces[] = {
    {kPageVideo, TextPlace(317, 178, 585, 215), TextPlace(340, 320, 560, 360)},
    {kPageVideoPassed, TextPlace(317, 182, 585, 202), TextPlace(317, 210, 585, 255)},
    {kPageVideoFailed, TextPlace(317, 182, 585, 202), TextPlace(317, 215, 585, 350)},
};

// The size and frame-rate labels and the frame-rate value: plain texts in a near black.
constexpr COLORREF kSettingColour = 0x151515;
constexpr UINT kSettingTextId = 0;
constexpr int kFpsMin = 1;
constexpr int kFpsMax = 30;

void CreateSettingText(CStaticColorEx& text, UINT record, QWidget* parent, const QString& caption, int align)
{
    text.Create(caption, WS_CHILD | SS_OWNERDRAW, RecordRect(record, parent), parent, kSettingTextId);
    text.SetTextColor(kSettingColour);
    text.SetTextAlign(align);
    text.setFont(SkinFontOf(kFontNormal));
}

}  // namespace

std::array<QWidget*, 19> CStepVideo2::Controls()
{
    return {&m_videoPassed,   &m_videoFailed, &m_videoPreview,     &m_videoHeadline,  &m_videoMessage,
            &m_videoYes,      &m_videoNo,     &m_videoTool,        &m_videoOk,        &m_videoNext,
            &m_videoQuestion, &m_videoFlip,   &m_videoDeviceLabel, &m_videoList,      &m_videoSizeLabel,
            &m_videoSizes,    &m_videoFpsLabel, &m_videoFps,       &m_videoFpsValue};
}

void CStepVideo2::CreateControls(QWidget* parent)
{
    m_parent = parent;
    CreatePicture(m_videoPassed, kIdVideo2Passed, parent);
    CreatePicture(m_videoFailed, kIdVideo2Failed, parent);
    CreatePreviewArea(m_videoPreview, kIdVideo2Preview, parent, Engine());
    CreateText(m_videoHeadline, 4220, parent, 0, kBoldLine);
    CreateText(m_videoMessage, 4221, parent, 0, kNormalLines);
    CreateImageButton(m_videoYes, kIdVideo2Yes, parent, 271, WS_CHILD);
    CreateImageButton(m_videoNo, kIdVideo2No, parent, 269, WS_CHILD);
    CreateImageButton(m_videoTool, kIdVideo2Tool, parent, 1543, WS_CHILD);
    CreateImageButton(m_videoOk, kIdVideo2Ok, parent, 272, WS_CHILD);
    CreateImageButton(m_videoNext, kIdVideo2Next, parent, 0, WS_CHILD);
    CreateText(m_videoQuestion, 4222, parent, 1558, kBoldLine);
    CreateCheckBox(m_videoFlip, kIdVideo2Flip, parent, 685, WS_CHILD | BS_CENTER, kWhite);
    CreateText(m_videoDeviceLabel, 4224, parent, 1515, kNormalLine);
    CreateList(m_videoList, kIdVideo2List, parent);
    CreateSettingText(m_videoSizeLabel, 4226, parent, Text(352), kAlignLeft);
    CreateList(m_videoSizes, kIdVideo2Sizes, parent);
    CreateSettingText(m_videoFpsLabel, 4228, parent, Text(353), kAlignLeft);
    CreateSlider(m_videoFps, kIdVideo2Fps, parent, kSliderStyle | WS_TABSTOP, kFpsMin, kFpsMax);
    CreateSettingText(m_videoFpsValue, 4230, parent, QString(), 2);
    ShowFps(CurrentSettings().fps);
}

void CStepVideo2::DestroyControls() { gearnook::DestroyControls(Controls()); }

void CStepVideo2::ShowFps(int fps)
{
    m_videoFpsValue.SetWindowText(QString::fromStdWString(platform::FormatW(L"%d FPS", fps)));
}

void CStepVideo2::EnableCameraSettings(bool enable)
{
    m_videoSizes.setEnabled(enable);
    m_videoFps.setEnabled(enable);
}

void CStepVideo2::LayoutPageTexts(int page)
{
    for (const VideoPlaces& places : kPlaces) {
        if (places.page != page)
            continue;
        MoveText(m_videoHeadline, places.headline);
        MoveText(m_videoMessage, places.message);
    }
}

void CStepVideo2::ShowPage(int page)
{
    m_page = page;
    HideAll(Controls());
    LayoutPageTexts(page);
    const CameraPageTexts texts{m_videoHeadline, m_videoMessage, m_videoNext};
    switch (page) {
    case kPageVideo:
        m_videoMessage.SetWindowText(Text(1557));
        m_videoMessage.SetTextAlign(kAlignLeft);
        ShowControls({&m_videoPreview, &m_videoMessage, &m_videoQuestion, &m_videoYes, &m_videoNo, &m_videoFlip,
                      &m_videoDeviceLabel, &m_videoList, &m_videoSizeLabel, &m_videoSizes, &m_videoFpsLabel,
                      &m_videoFps, &m_videoFpsValue});
        break;
    case kPageVideoPassed:
        ShowCameraPassed(texts);
        ShowControls({&m_videoPassed, &m_videoHeadline, &m_videoMessage});
        break;
    case kPageVideoFailed:
        ShowCameraFailed(texts);
        ShowControls({&m_videoFailed, &m_videoHeadline, &m_videoMessage, &m_videoTool, &m_videoOk});
        break;
    default:
        break;
    }
}

void CStepVideo2::FillDeviceList()
{
    IDeviceBase* engine = Engine();
    if (!engine)
        return;
    engine->FillCameraList(platform::HandleOf(&m_videoList));
    const int camIdx = ChosenOrLastData(m_videoList);
    EnableCameraSettings(camIdx >= 0);
    if (camIdx >= 0)
        engine->FillResolutionList(camIdx, platform::HandleOf(&m_videoSizes));
    m_videoFps.SetPos(CurrentSettings().fps);
    m_videoFlip.setChecked(CurrentSettings().flipVertical);
}
