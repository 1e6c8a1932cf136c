#pragma once
// The camera step of the four-step wizards: the camera's picture in the preview area
// and the question whether it is visible (14), with the camera list and the flip box;
// then passed (15) or failed (16, with the camera tool). Controls 4169 to 4182.
#include <QComboBox>

#include <array>

#include "gearnook/CSkinCheckBox.h"
#include "gearnook/CStepPanel.h"
#include "uikit/GdipButtonStyle.h"
#include "uikit/StaticColorEx.h"

enum Video1Id : int {
    kIdVideo1Passed = 4169,
    kIdVideo1Failed = 4170,
    kIdVideo1Yes = 4171,
    kIdVideo1No = 4172,
    kIdVideo1Tool = 4173,
    kIdVideo1Ok = 4174,
    kIdVideo1Next = 4175,
    kIdVideo1Preview = 4176,
    kIdVideo1Flip = 4180,
    kIdVideo1List = 4182,
};

class CStepVideo1 : public CStepPanel {
public:
    explicit CStepVideo1(EngineSlot& slot) : CStepPanel(slot) {}

    void CreateControls(QWidget* parent);
    void DestroyControls();
    void ShowPage(int page);
    void LayoutPageTexts(int page);
    void FillDeviceList();

protected:
    std::array<QWidget*, 14> Controls();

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
};
