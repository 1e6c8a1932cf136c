#pragma once
// The speaker step of the three-step wizards on one page (2): the sample plays as soon
// as the step opens; the user answers, adjusts the volume or changes the device; then
// passed (5) or failed (6). Controls 4183 to 4196.
#include <QComboBox>

#include <array>

#include "gearnook/CStepPanel.h"
#include "uikit/GdipButtonStyle.h"
#include "uikit/SliderCtrlEx.h"
#include "uikit/StaticColorEx.h"

enum Speaker2Id : int {
    kIdSpk2Passed = 4183,
    kIdSpk2Failed = 4184,
    kIdSpk2Play = 4185,
    kIdSpk2Yes = 4186,
    kIdSpk2No = 4187,
    kIdSpk2Ok = 4188,
    kIdSpk2Next = 4189,
    kIdSpk2Volume = 4191,
    kIdSpk2List = 4193,
};

class CStepSpeaker2 : public CStepPanel {
public:
    explicit CStepSpeaker2(EngineSlot& slot) : CStepPanel(slot) {}

    void CreateControls(QWidget* parent);
    void DestroyControls();
    void ShowPage(int page);
    void LayoutPageTexts(int page);
    void FillDeviceList();

protected:
    std::array<QWidget*, 14> Controls();

    CGdipButtonStyle m_spkPassed;
    CGdipButtonStyle m_spkFailed;
    CGdipButtonStyle m_spkPlay;
    CStaticColorEx m_spkHeadline;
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
