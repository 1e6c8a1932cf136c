#include "gearnook/CDeviceMainDlg.h"

#include "gearnook/CDeviceOlympiad.h"
#include "gearnook/CDeviceOlympiadExDlg.h"
#include "gearnook/DeviceSettings.h"
#include "gearnook/PanelControls.h"
#include "gearnook/StepState.h"
#include "platform/ui/Window.h"

using namespace gearnook;

CDeviceMainDlg::CDeviceMainDlg(EngineMaker makeEngine)
    : CDeviceMainDlg(PlainEngineSlot(), MakerOr<CDevicePack>(std::move(makeEngine)))
{
}

CDeviceMainDlg::CDeviceMainDlg(EngineSlot& slot, EngineMaker makeEngine)
    : CDeviceWizardDlg(slot, std::move(makeEngine), nullptr),
      CStepSpeaker1(slot),
      CStepMic1(slot),
      CStepVoice1(slot),
      CStepVideo1(slot)
{
}

CDeviceOlympiadExDlg::CDeviceOlympiadExDlg(EngineMaker makeEngine)
    : CDeviceMainDlg(OlympiadEngineSlot(), MakerOr<CDeviceOlympiad>(std::move(makeEngine)))
{
}

void CDeviceMainDlg::CreatePanelControls()
{
    CStepSpeaker1::CreateControls(this);
    CStepMic1::CreateControls(this);
    CStepVoice1::CreateControls(this);
    CStepVideo1::CreateControls(this);
}

void CDeviceMainDlg::DestroyPanelControls()
{
    CStepSpeaker1::DestroyControls();
    CStepMic1::DestroyControls();
    CStepVoice1::DestroyControls();
    CStepVideo1::DestroyControls();
}

QComboBox& CDeviceMainDlg::ListOf(ListKind kind)
{
    switch (kind) {
    case ListKind::Camera: return m_videoList;
    case ListKind::Mic: return m_micList;
    default: return m_spkList;
    }
}

void CDeviceMainDlg::ShowPages(int page)
{
    m_frame.HighlightStep(page);
    CStepSpeaker1::ShowPage(page);
    CStepMic1::ShowPage(page);
    CStepVoice1::ShowPage(page);
    CStepVideo1::ShowPage(page);
}

void CDeviceMainDlg::SpeakerTest(bool on)
{
    IDeviceBase* engine = WizardEngine();
    if (!engine)
        return;
    const int spkId = CurrentSettings().spkId;
    engine->CheckOutputVolume(on, platform::HandleOf(&m_spkVolume), spkId);
    engine->CheckOutput(on, spkId);
}

void CDeviceMainDlg::MicTest(bool on)
{
    IDeviceBase* engine = WizardEngine();
    if (!engine)
        return;
    const int micId = CurrentSettings().micId;
    engine->CheckInputVolume(on, platform::HandleOf(&m_micVolume), micId);
    engine->CheckInput(on, m_micLevel.GetSafeHwnd(), static_cast<UINT>(micId));
}

void CDeviceMainDlg::Camera(bool on)
{
    if (IDeviceBase* engine = WizardEngine())
        engine->CheckVideo(on, CurrentSettings().camIdx);
}

void CDeviceMainDlg::GoToStep(int step)
{
    ShowPages(step);
    StepState()->step = step;
    Repaint();
    IDeviceBase* engine = WizardEngine();
    if (!engine)
        return;
    engine->SetLoopback(step == kStepVoice ? TRUE : FALSE);
    engine->PlaySample(false);
    if (step == kStepVideo) {
        SpeakerTest(false);
        MicTest(false);
        Camera(true);
        return;
    }
    Camera(false);
    MicTest(false);
    SpeakerTest(false);
    if (step == kStepSpeaker || step == kStepVoice)
        SpeakerTest(true);
    if (step == kStepMic || step == kStepVoice)
        MicTest(true);
}

void CDeviceMainDlg::BackToStart()
{
    ShowPages(kPageStart);
    StepState()->step = kStepStart;
    Repaint();
}

void CDeviceMainDlg::OnStepButton(UINT id)
{
    stSTEP_STATE* state = StepState();
    switch (id) {
    case kIdSpeakerStep:
        state->speakerDone = state->voiceDone = kNotTested;
        Repaint();
        GoToStep(kStepSpeaker);
        break;
    case kIdMicStep:
        state->micDone = state->voiceDone = kNotTested;
        Repaint();
        GoToStep(kStepMic);
        break;
    case kIdVideoStep:
        state->videoDone = kNotTested;
        Repaint();
        GoToStep(kStepVideo);
        break;
    default: break;
    }
}

BOOL CDeviceMainDlg::OnPageCommand(UINT id, UINT code)
{
    if (code == CBN_SELCHANGE) {
        switch (id) {
        case kIdSpk1List: OnSpeakerChosen(); return TRUE;
        case kIdMic1List: OnMicChosen(); return TRUE;
        case kIdVideo1List: OnCameraChosen(); return TRUE;
        default: return FALSE;
        }
    }
    if (code != BN_CLICKED)
        return FALSE;
    return OnSpeakerPage(id) || OnMicPage(id) || OnVoicePage(id) || OnVideoPage(id);
}

BOOL CDeviceMainDlg::OnSpeakerPage(UINT id)
{
    IDeviceBase* engine = WizardEngine();
    switch (id) {
    case kIdSpk1Play:
        if (CStepSpeaker1::GetPage() == kPageSpeakerPlay)
            CStepSpeaker1::ShowPage(kPageSpeakerHeard);
        if (engine)
            engine->PlaySample(true);
        return TRUE;
    case kIdSpk1Yes:
        if (engine)
            engine->PlaySample(false);
        CStepSpeaker1::ShowPage(kPageSpeakerPassed);
        SetSpeakerDone(kPassed);
        return TRUE;
    case kIdSpk1No:
        if (engine)
            engine->PlaySample(false);
        if (CStepSpeaker1::GetPage() == kPageSpeakerHeard) {
            CStepSpeaker1::ShowPage(kPageSpeakerAdjust);
        } else {
            SetSpeakerDone(kFailed);
            CStepSpeaker1::ShowPage(kPageSpeakerFailed);
        }
        return TRUE;
    case kIdSpk1Ok: BackToStart(); return TRUE;
    case kIdSpk1Next: GoToStep(StepState()->micDone == kPassed ? kStepVoice : kStepMic); return TRUE;
    default: return FALSE;
    }
}

BOOL CDeviceMainDlg::OnMicPage(UINT id)
{
    switch (id) {
    case kIdMic1Yes:
        SetMicDone(kPassed);
        CStepMic1::ShowPage(kPageMicPassed);
        return TRUE;
    case kIdMic1No:
        if (CStepMic1::GetPage() == kPageMicSpeak) {
            CStepMic1::ShowPage(kPageMicAdjust);
        } else if (CStepMic1::GetPage() == kPageMicAdjust) {
            CStepMic1::ShowPage(kPageMicRetry);
        } else {
            SetMicDone(kFailed);
            CStepMic1::ShowPage(kPageMicFailed);
        }
        return TRUE;
    case kIdMic1Ok: BackToStart(); return TRUE;
    case kIdMic1Next: GoToStep(StepState()->speakerDone == kPassed ? kStepVoice : kStepSpeaker); return TRUE;
    default: return FALSE;
    }
}

BOOL CDeviceMainDlg::OnVoicePage(UINT id)
{
    switch (id) {
    case kIdVoiceNext:
        if (StepState()->videoDone == kPassed)
            Finish(IDOK);
        else
            GoToStep(kStepVideo);
        return TRUE;
    case kIdVoiceOk:
        MicTest(false);
        SpeakerTest(false);
        StepState()->voiceDone = kPassed;
        CStepSpeaker1::ShowPage(kPageVoicePassed);
        CStepMic1::ShowPage(kPageVoicePassed);
        CStepVoice1::ShowPage(kPageVoicePassed);
        return TRUE;
    case kIdVoiceSoundSettings: OpenSoundSettings(); return TRUE;
    default: return FALSE;
    }
}

BOOL CDeviceMainDlg::OnVideoPage(UINT id)
{
    switch (id) {
    case kIdVideo1Yes:
    case kIdVideo1No: {
        Camera(false);
        const bool seen = id == kIdVideo1Yes;
        StepState()->videoDone = seen ? kPassed : kFailed;
        Repaint();
        CStepVideo1::ShowPage(seen ? kPageVideoPassed : kPageVideoFailed);
        return TRUE;
    }
    case kIdVideo1Tool: OpenCameraTool(); return TRUE;
    case kIdVideo1Ok: BackToStart(); return TRUE;
    case kIdVideo1Next: GoToStep(StepState()->speakerDone == kPassed ? kStepVoice : kStepSpeaker); return TRUE;
    case kIdVideo1Flip: CurrentSettings().flipVertical = m_videoFlip.isChecked(); return TRUE;
    default: return FALSE;
    }
}

void CDeviceMainDlg::OnSpeakerChosen()
{
    DeviceSettings& s = CurrentSettings();
    if (ChangeDevice(m_spkList, s.spkId, s.spkName, [this] { SpeakerTest(false); }) &&
        StepIs({kStepSpeaker, kStepVoice}))
        SpeakerTest(true);
}

void CDeviceMainDlg::OnMicChosen()
{
    DeviceSettings& s = CurrentSettings();
    if (ChangeDevice(m_micList, s.micId, s.micName, [this] { MicTest(false); }) && StepIs({kStepMic, kStepVoice}))
        MicTest(true);
}

void CDeviceMainDlg::OnCameraChosen()
{
    if (m_videoList.currentIndex() < 0)
        return;
    DeviceSettings& s = CurrentSettings();
    if (ChosenData(m_videoList) == -1) {
        s.camName.clear();
        s.camIdx = -1;
        Camera(false);
        Repaint();
        return;
    }
    if (!ChangeDevice(m_videoList, s.camIdx, s.camName, [this] { Camera(false); }))
        return;
    if (IDeviceBase* engine = WizardEngine())
        engine->SelectResolution(s.camIdx);
    // The camera starts whatever step is shown.
    Camera(true);
}

void CDeviceMainDlg::OnSliderReleased(UINT id)
{
    IDeviceBase* engine = WizardEngine();
    if (!engine)
        return;
    if (id == kIdSpk1Volume)
        engine->SetSpeakerVolume(static_cast<UINT>(m_spkVolume.GetPos()));
    else if (id == kIdMic1Volume)
        engine->SetMicVolume(static_cast<UINT>(m_micVolume.GetPos()));
}
