#pragma once
// The microphone step of the four-step wizards, over several pages: speak and watch the
// level meter (7), adjust the volume or the device (8), one more try (9), passed (10) or
// failed (11). On the voice page (12) only its level meter, volume slider and
// microphone list show, moved beside the speaker's. Controls 4135 to 4150.
#include <QComboBox>

#include <array>

#include "gearnook/CProgressSkin.h"
#include "gearnook/CStepPanel.h"
#include "uikit/GdipButtonStyle.h"
#include "uikit/SliderCtrlEx.h"
#include "uikit/StaticColorEx.h"

enum Mic1Id : int {
    kIdMic1Passed = 4135,
    kIdMic1Failed = 4136,
    kIdMic1Picture = 4137,
    kIdMic1Yes = 4138,
    kIdMic1No = 4139,
    kIdMic1Ok = 4140,
    kIdMic1Next = 4141,
    kIdMic1Level = 4142,
    kIdMic1Volume = 4144,
    kIdMic1List = 4146,
};

class CStepMic1 : public CStepPanel {
public:
    explicit CStepMic1(EngineSlot& slot) : CStepPanel(slot) {}

    void CreateControls(QWidget* parent);
    void DestroyControls();
    void ShowPage(int page);
    void LayoutControls();
    void LayoutPageTexts(int page);
    void LayoutVoicePage();
    void FillDeviceList();

protected:
    std::array<QWidget*, 16> Controls();

    CGdipButtonStyle m_micPassed;
    CGdipButtonStyle m_micFailed;
    CGdipButtonStyle m_micPicture;
    CStaticColorEx m_micHeadline;
    CStaticColorEx m_micSecond;
    CStaticColorEx m_micMessage;
    CStaticColorEx m_micPrompt;
    CGdipButtonStyle m_micYes;
    CGdipButtonStyle m_micNo;
    CProgressSkin m_micLevel;
    CGdipButtonStyle m_micOk;
    CGdipButtonStyle m_micNext;
    CStaticColorEx m_micVolumeLabel;
    CSliderCtrlEx m_micVolume;
    CStaticColorEx m_micDeviceLabel;
    QComboBox m_micList;
};
