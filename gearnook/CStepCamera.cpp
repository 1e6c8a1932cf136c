#include "gearnook/CStepCamera.h"

#include "gearnook/DeviceSettings.h"
#include "gearnook/PassedPageText.h"

using namespace gearnook;

namespace gearnook {

QString CameraFailedMessage() { return Text(1545) + QStringLiteral("\n\n\n") + Text(1547); }

}  // namespace gearnook

std::array<QWidget*, 14> CStepCamera::CameraControls()
{
    return {&m_videoPassed, &m_videoFailed, &m_videoPreview,  &m_videoHeadline, &m_videoMessage,
            &m_videoYes,    &m_videoNo,     &m_videoTool,     &m_videoOk,       &m_videoNext,
            &m_videoQuestion, &m_videoFlip, &m_videoDeviceLabel, &m_videoList};
}

void CStepCamera::CreateCameraControls(QWidget* parent)
{
    m_parent = parent;
    CreatePicture(m_videoPassed, m_ids.passed, parent);
    CreatePicture(m_videoFailed, m_ids.failed, parent);
    CreatePreviewArea(m_videoPreview, m_ids.preview, parent, Engine());
    CreateText(m_videoHeadline, m_ids.headline, parent, 0, kBoldLine);
    CreateText(m_videoMessage, m_ids.message, parent, 0, kNormalLines);
    CreateImageButton(m_videoYes, m_ids.yes, parent, 271, WS_CHILD);
    CreateImageButton(m_videoNo, m_ids.no, parent, 269, WS_CHILD);
    CreateImageButton(m_videoTool, m_ids.tool, parent, 1543, WS_CHILD);
    CreateImageButton(m_videoOk, m_ids.ok, parent, 272, WS_CHILD);
    CreateImageButton(m_videoNext, m_ids.next, parent, 0, WS_CHILD);
    CreateText(m_videoQuestion, m_ids.question, parent, 1558, kBoldLine);
    CreateCheckBox(m_videoFlip, m_ids.flip, parent, 685, WS_CHILD | BS_CENTER, kWhite);
    CreateText(m_videoDeviceLabel, m_ids.deviceLabel, parent, 1515, kNormalLine);
    CreateList(m_videoList, m_ids.list, parent);
}

void CStepCamera::DestroyCameraControls() { gearnook::DestroyControls(CameraControls()); }

void CStepCamera::LayoutPageTexts(int page)
{
    for (const CameraTextPlaces& places : m_places) {
        if (places.page != page)
            continue;
        MoveText(m_videoHeadline, places.headline);
        MoveText(m_videoMessage, places.message);
    }
}

void CStepCamera::ShowCameraPage(int page, std::initializer_list<QWidget*> alsoOnCameraPage)
{
    m_page = page;
    HideAll(CameraControls());
    LayoutPageTexts(page);
    switch (page) {
    case kPageVideo:
        m_videoMessage.SetTextAlign(kAlignLeft);
        ShowControls({&m_videoPreview, &m_videoQuestion, &m_videoYes, &m_videoNo, &m_videoFlip, &m_videoDeviceLabel,
                      &m_videoList});
        ShowControls(alsoOnCameraPage);
        break;
    case kPageVideoPassed:
        m_videoHeadline.SetWindowText(Text(1520));
        m_videoMessage.SetTextAlign(kAlignCentre);
        ShowPassedTexts(m_videoMessage, m_videoNext, FirstUnanswered(kStepVideo));
        ShowControls({&m_videoPassed, &m_videoHeadline, &m_videoMessage});
        break;
    case kPageVideoFailed:
        m_videoHeadline.SetWindowText(Text(1526));
        m_videoMessage.SetWindowText(CameraFailedMessage());
        m_videoMessage.SetTextAlign(kAlignLeft);
        ShowControls({&m_videoFailed, &m_videoHeadline, &m_videoMessage, &m_videoTool, &m_videoOk});
        break;
    default:
        break;
    }
}

int CStepCamera::FillCameraList(IDeviceBase& engine)
{
    engine.FillCameraList(platform::HandleOf(&m_videoList));
    m_videoFlip.setChecked(CurrentSettings().flipVertical);
    return ChosenOrLastData(m_videoList);
}
