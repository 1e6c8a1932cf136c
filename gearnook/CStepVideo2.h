#pragma once
// The camera step of the three-step wizards: as the four-step one, with the picture
// size list and the frame-rate slider besides on page 14. Controls 4212 to 4230.
#include "gearnook/CStepCamera.h"
#include "uikit/SliderCtrlEx.h"

enum Video2Id : int {
    kIdVideo2Passed = 4212,
    kIdVideo2Failed = 4213,
    kIdVideo2Yes = 4214,
    kIdVideo2No = 4215,
    kIdVideo2Tool = 4216,
    kIdVideo2Ok = 4217,
    kIdVideo2Next = 4218,
    kIdVideo2Preview = 4219,
    kIdVideo2Flip = 4223,
    kIdVideo2List = 4225,
    kIdVideo2Sizes = 4227,
    kIdVideo2Fps = 4229,
};

class CStepVideo2 : public CStepCamera {
public:
    explicit CStepVideo2(EngineSlot& slot);

    void CreateControls(QWidget* parent);
    void DestroyControls();
    void ShowPage(int page);
    void FillDeviceList();

protected:
    std::array<QWidget*, 5> SettingControls();
    // The frame-rate value shows `fps` as "<fps> FPS".
    void ShowFps(int fps);
    // The size list and the frame-rate slider only work with a camera.
    void EnableCameraSettings(bool enable);

    CStaticColorEx m_videoSizeLabel;
    QComboBox m_videoSizes;
    CStaticColorEx m_videoFpsLabel;
    CSliderCtrlEx m_videoFps;
    CStaticColorEx m_videoFpsValue;
};
