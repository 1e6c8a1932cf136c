#pragma once
// The speaker step of the four-step wizards, over several pages: play the test sound
// (2), say whether it was heard (3), adjust the volume or the device and try again (4),
// passed (5) or failed (6). On the voice page (12) only its volume slider and speaker
// list show, moved beside the microphone's. Controls 4120 to 4134.
#include <QComboBox>

#include <array>

#include "gearnook/CStepPanel.h"
#include "uikit/GdipButtonStyle.h"
#include "uikit/SliderCtrlEx.h"
#include "uikit/StaticColorEx.h"

enum Speaker1Id : int {
    kIdSpk1Passed = 4120,
    kIdSpk1Failed = 4121,
    kIdSpk1Play = 4122,
    kIdSpk1Yes = 4123,
    kIdSpk1No = 4124,
    kIdSpk1Ok = 4125,
    kIdSpk1Next = 4126,
    kIdSpk1Volume = 4128,
    kIdSpk1List = 4130,
};

class CStepSpeaker1 : public CStepPanel {
public:
    explicit CStepSpeaker1(EngineSlot& slot) : CStepPanel(slot) {}

    void CreateControls(QWidget* parent);
    void DestroyControls();
    void ShowPage(int page);
    void LayoutControls();
    void LayoutPageTexts(int page);
    void LayoutVoicePage();
    void FillDeviceList();

protected:
    std::array<QWidget*, 15> Controls();

    CGdipButtonStyle m_spkPassed;
    CGdipButtonStyle m_spkFailed;
    CGdipButtonStyle m_spkPlay;
    CStaticColorEx m_spkHeadline;
    CStaticColorEx m_spkSecond;
    CStaticColorEx m_spkMessage;
    CStaticColorEx m_spkQuestion;
    CGdipButtonStyle m_spkYes;
    CGdipButtonStyle m_spkNo;
    CGdipButtonStyle m_spkOk;
    CGdipButtonStyle m_spkNext;
    CStaticColorEx m_spkVolumeLabel;
    CSliderCtrlEx m_spkVolume;
    CStaticColorEx m_spkDeviceLabel;
    QComboBox m_spkList;
};
