#include "gearnook/CStepVideo2.h"

#include "gearnook/DeviceSettings.h"
#include "platform/Format.h"

using namespace gearnook;

namespace {

constexpr CameraPanelIds kVideo2Ids{kIdVideo2Passed, kIdVideo2Failed, kIdVideo2Preview, 4220, 4221, kIdVideo2Yes,
                              kIdVideo2No,     kIdVideo2Tool,   kIdVideo2Ok,      kIdVideo2Next, 4222,
                              kIdVideo2Flip,   4224,            kIdVideo2List};

constexpr CameraTextPlaces kVideo2Places[] = {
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

CStepVideo2::CStepVideo2(EngineSlot& slot) : CStepCamera(slot, kVideo2Ids, kVideo2Places) {}

std::array<QWidget*, 5> CStepVideo2::SettingControls()
{
    return {&m_videoSizeLabel, &m_videoSizes, &m_videoFpsLabel, &m_videoFps, &m_videoFpsValue};
}

void CStepVideo2::CreateControls(QWidget* parent)
{
    CreateCameraControls(parent);
    CreateSettingText(m_videoSizeLabel, 4226, parent, Text(352), kAlignLeft);
    CreateList(m_videoSizes, kIdVideo2Sizes, parent);
    CreateSettingText(m_videoFpsLabel, 4228, parent, Text(353), kAlignLeft);
    CreateSlider(m_videoFps, kIdVideo2Fps, parent, kSliderStyle | WS_TABSTOP, kFpsMin, kFpsMax);
    CreateSettingText(m_videoFpsValue, 4230, parent, QString(), kAlignRight);
    ShowFps(CurrentSettings().fps);
}

void CStepVideo2::DestroyControls()
{
    DestroyCameraControls();
    gearnook::DestroyControls(SettingControls());
}

void CStepVideo2::ShowFps(int fps)
{
    m_videoFpsValue.SetWindowText(QString::fromStdWString(platform::FormatW(L"%d FPS", fps)));
}

void CStepVideo2::EnableCameraSettings(bool enable)
{
    m_videoSizes.setEnabled(enable);
    m_videoFps.setEnabled(enable);
}

void CStepVideo2::ShowPage(int page)
{
    HideAll(SettingControls());
    if (page == kPageVideo)
        m_videoMessage.SetWindowText(Text(1557));
    ShowCameraPage(page, {&m_videoMessage, &m_videoSizeLabel, &m_videoSizes, &m_videoFpsLabel, &m_videoFps,
                          &m_videoFpsValue});
}

void CStepVideo2::FillDeviceList()
{
    IDeviceBase* engine = Engine();
    if (!engine)
        return;
    const int camIdx = FillCameraList(*engine);
    EnableCameraSettings(camIdx >= 0);
    if (camIdx >= 0)
        engine->FillResolutionList(camIdx, platform::HandleOf(&m_videoSizes));
    m_videoFps.SetPos(CurrentSettings().fps);
}
