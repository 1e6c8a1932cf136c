#pragma once
// The microphone step of the three-step wizards on one page (7): the user speaks,
// hears the microphone through the speaker and watches the level meter, then passed
// (10) or failed (11). Controls 4197 to 4211.
#include <QComboBox>

#include <array>

#include "gearnook/CProgressSkin.h"
#include "gearnook/CStepPanel.h"
#include "uikit/GdipButtonStyle.h"
#include "uikit/SliderCtrlEx.h"
#include "uikit/StaticColorEx.h"

enum Mic2Id : int {
    kIdMic2Passed = 4197,
    kIdMic2Failed = 4198,
    kIdMic2Picture = 4199,
    kIdMic2Yes = 4200,
    kIdMic2No = 4201,
    kIdMic2Ok = 4202,
    kIdMic2Next = 4203,
    kIdMic2Level = 4204,
    kIdMic2Volume = 4206,
    kIdMic2List = 4208,
};

class CStepMic2 : public CStepPanel {
public:
    explicit CStepMic2(EngineSlot& slot) : CStepPanel(slot) {}

    void CreateControls(QWidget* parent);
    void DestroyControls();
    void ShowPage(int page);
    void LayoutPageTexts(int page);
    void FillDeviceList();

protected:
    std::array<QWidget*, 15> Controls();

    CGdipButtonStyle m_micPassed;
    CGdipButtonStyle m_micFailed;
    CGdipButtonStyle m_micPicture;
    CStaticColorEx m_micHeadline;
    CStaticColorEx m_micMessage;
    CStaticColorEx m_micPrompt;
    CGdipButtonStyle m_micYes;
    CGdipButtonStyle m_micNo;
    CGdipButtonStyle m_micOk;
    CGdipButtonStyle m_micNext;
    CProgressSkin m_micLevel;
    CStaticColorEx m_micVolumeLabel;
    CSliderCtrlEx m_micVolume;
    CStaticColorEx m_micDeviceLabel;
    QComboBox m_micList;
};
