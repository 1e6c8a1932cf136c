#pragma once
// The three-step wizard: speaker, microphone (heard through the speaker) and camera
// with its picture size and frame rate, over the plain engine; modal
// (VarskDev_CheckModal2). Its modeless form is CDeviceCheckExDlg.
#include "gearnook/CDeviceWizardDlg.h"
#include "gearnook/CStepMic2.h"
#include "gearnook/CStepSpeaker2.h"
#include "gearnook/CStepVideo2.h"

class CDeviceCheckDlg : public CDeviceWizardDlg, public CStepSpeaker2, public CStepMic2, public CStepVideo2 {
public:
    // `makeEngine` empty: the plain engine over the device lists of Eyeglen.
    explicit CDeviceCheckDlg(EngineMaker makeEngine = {}, QWidget* owner = nullptr);

protected:
    void CreatePanelControls() override;
    void DestroyPanelControls() override;
    void FillSpeakerList() override { CStepSpeaker2::FillDeviceList(); }
    void FillMicList() override { CStepMic2::FillDeviceList(); }
    void FillCameraList() override { CStepVideo2::FillDeviceList(); }
    QComboBox& ListOf(ListKind kind) override;
    void OnStepButton(UINT id) override;
    BOOL OnPageCommand(UINT id, UINT code) override;
    void OnSliderReleased(UINT id) override;
    void ShowCameraFailed() override { CStepVideo2::ShowPage(kPageVideoFailed); }

private:
    void GoToStep(int step);
    void BackToStart();
    void Speaker(bool on, int spkId);
    void MicTest(bool on, int micId);
    void Camera(bool on);
    // Next: the first step without an answer, or the end once all three have one.
    void GoToNext(int ownStep);

    BOOL OnSpeakerPage(UINT id);
    BOOL OnMicPage(UINT id);
    BOOL OnVideoPage(UINT id);
    void OnSpeakerChosen();
    void OnMicChosen();
    void OnCameraChosen();
    void OnSizeChosen();
};
