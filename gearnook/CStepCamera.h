#pragma once
// What the two camera panels share: the camera's picture in the preview area and the
// question whether it is visible (14), with the camera list and the flip box; passed
// (15) and failed (16, with the camera tool). Each panel names its own controls' ids
// and its texts' places per page; the three-step panel adds size and frame rate.
#include <QComboBox>

#include <array>
#include <initializer_list>
#include <span>

#include "gearnook/CSkinCheckBox.h"
#include "gearnook/CStepPanel.h"
#include "gearnook/PanelControls.h"
#include "uikit/GdipButtonStyle.h"
#include "uikit/StaticColorEx.h"

// The records of a camera panel's controls.
struct CameraPanelIds {
    int passed, failed, preview, headline, message, yes, no, tool, ok, next, question, flip, deviceLabel, list;
};

// The places of the headline and the message on one page.
struct CameraTextPlaces {
    int page;
    gearnook::PageTextPlace headline, message;
};

class CStepCamera : public CStepPanel {
public:
    void LayoutPageTexts(int page);

protected:
    CStepCamera(EngineSlot& slot, const CameraPanelIds& ids, std::span<const CameraTextPlaces> places)
        : CStepPanel(slot), m_ids(ids), m_places(places)
    {
    }

    void CreateCameraControls(QWidget* parent);
    void DestroyCameraControls();
    // Shows `page`, with `alsoOnCameraPage` besides on page 14.
    void ShowCameraPage(int page, std::initializer_list<QWidget*> alsoOnCameraPage);
    // Has the engine fill the camera list; the item data of the chosen entry, or of the
    // last one when none is chosen (-1: no camera). The flip box follows the setting.
    int FillCameraList(IDeviceBase& engine);

    std::array<QWidget*, 14> CameraControls();

    CGdipButtonStyle m_videoPassed;
    CGdipButtonStyle m_videoFailed;
    CStaticColorEx m_videoPreview;
    CStaticColorEx m_videoHeadline;
    CStaticColorEx m_videoMessage;
    CGdipButtonStyle m_videoYes;
    CGdipButtonStyle m_videoNo;
    CGdipButtonStyle m_videoTool;
    CGdipButtonStyle m_videoOk;
    CGdipButtonStyle m_videoNext;
    CStaticColorEx m_videoQuestion;
    CSkinCheckBox m_videoFlip;
    CStaticColorEx m_videoDeviceLabel;
    QComboBox m_videoList;

private:
    const CameraPanelIds m_ids;
    const std::span<const CameraTextPlaces> m_places;
};

namespace gearnook {
// The failed page's message: two texts three line breaks apart.
QString CameraFailedMessage();
}  // namespace gearnook
