#pragma once
// The four-step wizard: speaker, microphone, voice (the microphone heard through the
// speaker) and camera, over the plain engine (VarskDev_CheckModal). The Olympiad wizard
// is the same over its own engine.
#include "gearnook/CDeviceWizardDlg.h"
#include "gearnook/CStepMic1.h"
#include "gearnook/CStepSpeaker1.h"
#include "gearnook/CStepVideo1.h"
#include "gearnook/CStepVoice1.h"

class CDeviceMainDlg : public CDeviceWizardDlg,
                       public CStepSpeaker1,
                       public CStepMic1,
                       public CStepVoice1,
                       public CStepVideo1 {
public:
    // `makeEngine` empty: the plain engine over the device lists of Eyeglen.
    explicit CDeviceMainDlg(EngineMaker makeEngine = {});

protected:
    CDeviceMainDlg(EngineSlot& slot, EngineMaker makeEngine);

    void CreatePanelControls() override;
    void DestroyPanelControls() override;
    void FillSpeakerList() override { CStepSpeaker1::FillDeviceList(); }
    void FillMicList() override { CStepMic1::FillDeviceList(); }
    void FillCameraList() override { CStepVideo1::FillDeviceList(); }
    QComboBox& ListOf(ListKind kind) override;
    void OnStepButton(UINT id) override;
    BOOL OnPageCommand(UINT id, UINT code) override;
    void OnSliderReleased(UINT id) override;
    void ShowCameraFailed() override { CStepVideo1::ShowPage(kPageVideoFailed); }

private:
    // Shows `page` on the frame and on every panel.
    void ShowPages(int page);
    void GoToStep(int step);
    void BackToStart();
    void SpeakerTest(bool on);
    void MicTest(bool on);
    void Camera(bool on);

    BOOL OnSpeakerPage(UINT id);
    BOOL OnMicPage(UINT id);
    BOOL OnVoicePage(UINT id);
    BOOL OnVideoPage(UINT id);
    void OnSpeakerChosen();
    void OnMicChosen();
    void OnCameraChosen();
};
