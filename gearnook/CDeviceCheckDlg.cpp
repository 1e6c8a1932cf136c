#include "gearnook/CDeviceCheckDlg.h"

#include "gearnook/CDevicePack.h"
#include "gearnook/DeviceSettings.h"
#include "gearnook/PanelControls.h"
#include "gearnook/PassedPageText.h"
#include "gearnook/StepState.h"
#include "platform/ui/Window.h"

using namespace gearnook;

CDeviceCheckDlg::CDeviceCheckDlg(EngineMaker makeEngine, QWidget* owner)
    : CDeviceWizardDlg(PlainEngineSlot(), MakerOr<CDevicePack>(std::move(makeEngine)), owner),
      CStepSpeaker2(PlainEngineSlot()),
      CStepMic2(PlainEngineSlot()),
      CStepVideo2(PlainEngineSlot())
{
}

void CDeviceCheckDlg::CreatePanelControls()
{
    CStepSpeaker2::CreateControls(this);
    CStepMic2::CreateControls(this);
    CStepVideo2::CreateControls(this);
}

void CDeviceCheckDlg::DestroyPanelControls()
{
    CStepSpeaker2::DestroyControls();
    CStepMic2::DestroyControls();
    CStepVideo2::DestroyControls();
}

QComboBox& CDeviceCheckDlg::ListOf(ListKind kind)
{
    switch (kind) {
    case ListKind::Camera: return m_videoList;
    case ListKind::Mic: return m_micList;
    default: return m_spkList;
    }
}

// The speaker with its volume slider: the speaker first, then its volume.
void CDeviceCheckDlg::Speaker(bool on, int spkId)
{
    if (IDeviceBase* engine = WizardEngine()) {
        engine->CheckOutput(on, spkId);
        engine->CheckOutputVolume(on, platform::HandleOf(&m_spkVolume), spkId);
    }
}

// The microphone with its level meter, then its volume.
void CDeviceCheckDlg::MicTest(bool on, int micId)
{
    if (IDeviceBase* engine = WizardEngine()) {
        engine->CheckInput(on, m_micLevel.GetSafeHwnd(), static_cast<UINT>(micId));
        engine->CheckInputVolume(on, platform::HandleOf(&m_micVolume), micId);
    }
}

void CDeviceCheckDlg::Camera(bool on)
{
    if (IDeviceBase* engine = WizardEngine())
        engine->CheckVideo(on, CurrentSettings().camIdx);
}

void CDeviceCheckDlg::GoToStep(int step)
{
    m_frame.HighlightStep(step);
    CStepSpeaker2::ShowPage(step == kStepSpeaker ? kPageSpeakerPlay : kPageNone);
    CStepMic2::ShowPage(step == kStepMic ? kPageMicSpeak : kPageNone);
    CStepVideo2::ShowPage(step == kStepVideo ? kPageVideo : kPageNone);
    StepState()->step = step;
    Repaint();
    IDeviceBase* engine = WizardEngine();
    if (!engine)
        return;
    const DeviceSettings& s = CurrentSettings();
    switch (step) {
    case kStepSpeaker:
        // The sample plays as soon as the step opens.
        engine->SetLoopback(FALSE);
        Camera(false);
        MicTest(false, s.micId);
        Speaker(true, s.spkId);
        engine->PlaySample(true);
        break;
    case kStepMic:
        // The user hears the microphone through the speaker.
        engine->SetLoopback(TRUE);
        Camera(false);
        engine->PlaySample(false);
        Speaker(true, s.spkId);
        MicTest(true, s.micId);
        break;
    case kStepVideo:
        engine->SetLoopback(FALSE);
        engine->PlaySample(false);
        Speaker(false, s.spkId);
        MicTest(false, s.micId);
        Camera(true);
        break;
    default: break;
    }
}

void CDeviceCheckDlg::BackToStart()
{
    m_frame.HighlightStep(kStepStart);
    CStepSpeaker2::ShowPage(kPageNone);
    CStepMic2::ShowPage(kPageNone);
    CStepVideo2::ShowPage(kPageNone);
    StepState()->step = kStepStart;
    Repaint();
}

void CDeviceCheckDlg::GoToNext(int ownStep)
{
    // The passed pages name the same step on their next buttons.
    switch (FirstUnanswered(ownStep)) {
    case NextTest::Speaker: GoToStep(kStepSpeaker); break;
    case NextTest::Mic: GoToStep(kStepMic); break;
    case NextTest::Video: GoToStep(kStepVideo); break;
    default: Finish(IDOK); break;
    }
}

void CDeviceCheckDlg::OnStepButton(UINT id)
{
    switch (id) {
    case kIdSpeakerStep: GoToStep(kStepSpeaker); break;
    case kIdMicStep: GoToStep(kStepMic); break;
    case kIdVideoStep: GoToStep(kStepVideo); break;
    default: break;
    }
}

BOOL CDeviceCheckDlg::OnPageCommand(UINT id, UINT code)
{
    if (code == CBN_SELCHANGE) {
        switch (id) {
        case kIdSpk2List: OnSpeakerChosen(); return TRUE;
        case kIdMic2List: OnMicChosen(); return TRUE;
        case kIdVideo2List: OnCameraChosen(); return TRUE;
        case kIdVideo2Sizes: OnSizeChosen(); return TRUE;
        default: return FALSE;
        }
    }
    if (code != BN_CLICKED)
        return FALSE;
    return OnSpeakerPage(id) || OnMicPage(id) || OnVideoPage(id);
}

BOOL CDeviceCheckDlg::OnSpeakerPage(UINT id)
{
    IDeviceBase* engine = WizardEngine();
    switch (id) {
    case kIdSpk2Play:
        if (engine)
            engine->PlaySample(true);
        return TRUE;
    case kIdSpk2Yes:
    case kIdSpk2No: {
        if (engine)
            engine->PlaySample(false);
        Speaker(false, CurrentSettings().spkId);
        const bool heard = id == kIdSpk2Yes;
        CStepSpeaker2::ShowPage(heard ? kPageSpeakerPassed : kPageSpeakerFailed);
        SetSpeakerDone(heard ? kPassed : kFailed);
        return TRUE;
    }
    case kIdSpk2Ok: BackToStart(); return TRUE;
    case kIdSpk2Next: GoToNext(kStepSpeaker); return TRUE;
    default: return FALSE;
    }
}

BOOL CDeviceCheckDlg::OnMicPage(UINT id)
{
    switch (id) {
    case kIdMic2Yes:
    case kIdMic2No: {
        // Loopback and the speaker stay on until another step is entered.
        MicTest(false, CurrentSettings().micId);
        const bool moved = id == kIdMic2Yes;
        SetMicDone(moved ? kPassed : kFailed);
        CStepMic2::ShowPage(moved ? kPageMicPassed : kPageMicFailed);
        return TRUE;
    }
    case kIdMic2Ok: BackToStart(); return TRUE;
    case kIdMic2Next: GoToNext(kStepMic); return TRUE;
    default: return FALSE;
    }
}

BOOL CDeviceCheckDlg::OnVideoPage(UINT id)
{
    switch (id) {
    case kIdVideo2Yes:
    case kIdVideo2No: {
        Camera(false);
        const bool seen = id == kIdVideo2Yes;
        StepState()->videoDone = seen ? kPassed : kFailed;
        Repaint();
        CStepVideo2::ShowPage(seen ? kPageVideoPassed : kPageVideoFailed);
        return TRUE;
    }
    case kIdVideo2Tool: OpenCameraTool(); return TRUE;
    case kIdVideo2Ok: BackToStart(); return TRUE;
    case kIdVideo2Next: GoToNext(kStepVideo); return TRUE;
    case kIdVideo2Flip: CurrentSettings().flipVertical = m_videoFlip.isChecked(); return TRUE;
    default: return FALSE;
    }
}

void CDeviceCheckDlg::OnSpeakerChosen()
{
    DeviceSettings& s = CurrentSettings();
    const int oldId = s.spkId;
    if (ChangeDevice(m_spkList, s.spkId, s.spkName, [&] { Speaker(false, oldId); }) &&
        StepIs({kStepSpeaker, kStepMic}))
        Speaker(true, s.spkId);
}

void CDeviceCheckDlg::OnMicChosen()
{
    DeviceSettings& s = CurrentSettings();
    const int oldId = s.micId;
    if (ChangeDevice(m_micList, s.micId, s.micName, [&] { MicTest(false, oldId); }) && StepIs({kStepMic}))
        MicTest(true, s.micId);
}

void CDeviceCheckDlg::OnCameraChosen()
{
    if (m_videoList.currentIndex() < 0)
        return;
    DeviceSettings& s = CurrentSettings();
    if (ChosenData(m_videoList) == -1) {
        s.camIdx = -1;
        s.camName.clear();
        EnableCameraSettings(false);
        Camera(false);
        Repaint();
        return;
    }
    EnableCameraSettings(true);
    if (!ChangeDevice(m_videoList, s.camIdx, s.camName, [this] { Camera(false); }))
        return;
    if (IDeviceBase* engine = WizardEngine())
        engine->FillResolutionList(s.camIdx, platform::HandleOf(&m_videoSizes));
    // The modal wizard shows a new camera on its camera step only; the modeless one at once.
    if (m_modeless || StepState()->step == kStepVideo)
        Camera(true);
}

void CDeviceCheckDlg::OnSizeChosen()
{
    if (m_videoSizes.currentIndex() < 0)
        return;
    const int size = ChosenData(m_videoSizes);
    Camera(false);
    DeviceSettings& s = CurrentSettings();
    s.width = size & 0xFFFF;
    s.height = (size >> 16) & 0xFFFF;
    Camera(true);
}

void CDeviceCheckDlg::OnSliderReleased(UINT id)
{
    IDeviceBase* engine = WizardEngine();
    switch (id) {
    case kIdSpk2Volume:
        if (engine)
            engine->SetSpeakerVolume(static_cast<UINT>(m_spkVolume.GetPos()));
        break;
    case kIdMic2Volume:
        if (engine)
            engine->SetMicVolume(static_cast<UINT>(m_micVolume.GetPos()));
        break;
    case kIdVideo2Fps:
        CurrentSettings().fps = m_videoFps.GetPos();
        ShowFps(CurrentSettings().fps);
        break;
    default: break;
    }
}
