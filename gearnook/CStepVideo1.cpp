#include "gearnook/CStepVideo1.h"

#include "gearnook/CameraPages.h"
#include "gearnook/DeviceSettings.h"
#include "gearnook/PanelControls.h"

using namespace gearnook;

namespace {

// The texts that move per page: headline 4177, message 4178.
struct VideoPlaces {
    int page;
    PageTextPlace headline, message;
};
constexpr VideoPlaces kPlaces[] = {
    {kPageVideo, TextPlace(316, 245, 585, 280), TextPlace(316, 340, 585, 420)},
    {kPageVideoPassed, TextPlace(316, 182, 585, 202), TextPlace(316, 300, 585, 340)},
    {kPageVideoFailed, TextPlace(316, 182, 585, 202), TextPlace(316, 215, 585, 350)},
};

}  // namespace

std::array<QWidget*, 14> CStepVideo1::Controls()
{
    return {&m_videoPassed, &m_videoFailed, &m_videoPreview, &m_videoHeadline, &m_videoMessage,
            &m_videoYes,    &m_videoNo,     &m_videoTool,    &m_videoOk,       &m_videoNext,
            &m_videoQuestion, &m_videoFlip, &m_videoDeviceLabel, &m_videoList};
}

void CStepVideo1::CreateControls(QWidget* parent)
{
    m_parent = parent;
    CreatePicture(m_videoPassed, kIdVideo1Passed, parent);
    CreatePicture(m_videoFailed, kIdVideo1Failed, parent);
    CreatePreviewArea(m_videoPreview, kIdVideo1Preview, parent, Engine());
    CreateText(m_videoHeadline, 4177, parent, 0, kBoldLine);
    CreateText(m_videoMessage, 4178, parent, 0, kNormalLines);
    CreateImageButton(m_videoYes, kIdVideo1Yes, parent, 271, WS_CHILD);
    CreateImageButton(m_videoNo, kIdVideo1No, parent, 269, WS_CHILD);
    CreateImageButton(m_videoTool, kIdVideo1Tool, parent, 1543, WS_CHILD);
    CreateImageButton(m_videoOk, kIdVideo1Ok, parent, 272, WS_CHILD);
    CreateImageButton(m_videoNext, kIdVideo1Next, parent, 0, WS_CHILD);
    CreateText(m_videoQuestion, 4179, parent, 1558, kBoldLine);
    CreateCheckBox(m_videoFlip, kIdVideo1Flip, parent, 685, WS_CHILD | BS_CENTER, kWhite);
    CreateText(m_videoDeviceLabel, 4181, parent, 1515, kNormalLine);
    CreateList(m_videoList, kIdVideo1List, parent);
}

void CStepVideo1::DestroyControls() { gearnook::DestroyControls(Controls()); }

void CStepVideo1::LayoutPageTexts(int page)
{
    for (const VideoPlaces& places : kPlaces) {
        if (places.page != page)
            continue;
        MoveText(m_videoHeadline, places.headline);
        MoveText(m_videoMessage, places.message);
    }
}

void CStepVideo1::ShowPage(int page)
{
    m_page = page;
    HideAll(Controls());
    LayoutPageTexts(page);
    const CameraPageTexts texts{m_videoHeadline, m_videoMessage, m_videoNext};
    switch (page) {
    case kPageVideo:
        m_videoMessage.SetTextAlign(kAlignLeft);
        ShowControls({&m_videoPreview, &m_videoQuestion, &m_videoYes, &m_videoNo, &m_videoFlip, &m_videoDeviceLabel,
                      &m_videoList});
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

void CStepVideo1::FillDeviceList()
{
    IDeviceBase* engine = Engine();
    if (!engine)
        return;
    engine->FillCameraList(platform::HandleOf(&m_videoList));
    const int camIdx = ChosenOrLastData(m_videoList);
    if (camIdx >= 0)
        engine->SelectResolution(camIdx);
    m_videoFlip.setChecked(CurrentSettings().flipVertical);
}
