#pragma once
// What the four device wizards share: the borderless, skinned window of 624 x 573 with
// rounded corners that drags by any free spot; the device test engine in the wizard's
// engine slot and the wizard state, both made when the window is set up and gone with
// it; the step frame; the engine's messages; and finishing with a result, which
// reports to the status object of a modeless wizard.
//
// The wizards (CDeviceMainDlg, CDeviceOlympiadExDlg, CDeviceCheckDlg, CDeviceCheckExDlg)
// add their step panels and the handlers of their pages.
#include <QComboBox>

#include <functional>
#include <initializer_list>
#include <string>
#include <memory>

#include "gearnook/CStepFrame.h"
#include "gearnook/EngineSlot.h"
#include "gearnook/Gearnook.h"
#include "uikit/BaseDlg.h"

// The template of every wizard (an empty frame; all controls are made in code).
constexpr UINT IDD_DEVICE_WIZARD = 1000;

class CDeviceWizardDlg : public CBaseDlg {
public:
    // Makes the wizard's engine; the default makes the engine kind of the wizard.
    using EngineMaker = std::function<std::unique_ptr<IDeviceBase>()>;

    CDeviceWizardDlg(EngineSlot& slot, EngineMaker makeEngine, QWidget* owner);

    // `makeEngine`, or when it is empty the maker of a default-made `Engine`.
    template <typename Engine>
    static EngineMaker MakerOr(EngineMaker makeEngine)
    {
        if (makeEngine)
            return makeEngine;
        return [] { return std::make_unique<Engine>(); };
    }

    // The status object of a modeless wizard (set before the window is made).
    void SetStatus(VarskDev_CheckStatus* status) { m_status = status; }
    int IsModeless() const { return m_modeless; }

protected:
    enum class ListKind { Camera, Mic, Speaker };

    void PreInitDialog() override;
    BOOL OnInitDialog() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;
    BOOL OnEraseBkgnd(QPainter& painter) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // After a modeless wizard's window is gone.
    virtual void PostNcDestroy() {}

    // The step panels of the wizard.
    virtual void CreatePanelControls() = 0;
    virtual void DestroyPanelControls() = 0;
    virtual void FillSpeakerList() = 0;
    virtual void FillMicList() = 0;
    virtual void FillCameraList() = 0;
    virtual QComboBox& ListOf(ListKind kind) = 0;
    // A step button of the frame (4101 to 4103).
    virtual void OnStepButton(UINT id) = 0;
    // A page's button (BN_CLICKED) or list (CBN_SELCHANGE); TRUE when handled.
    virtual BOOL OnPageCommand(UINT id, UINT code) = 0;
    // A page's slider was released.
    virtual void OnSliderReleased(UINT id) = 0;
    // The camera's picture did not start while the camera step shows: its page for a
    // camera that failed.
    virtual void ShowCameraFailed() = 0;

    // Ends the wizard with IDOK or IDCANCEL.
    void Finish(int result);
    // The entry chosen in `list` becomes the setting `id` with its `name` (none for the
    // entry -1) after `stopOld` has stopped the old device's test; false when it is the
    // device set already, and nothing happens.
    static bool ChangeDevice(const QComboBox& list, int& id, std::wstring& name,
                             const std::function<void()>& stopOld);
    static bool StepIs(std::initializer_list<int> steps);
    // Starts the outside sound settings or camera tool program.
    void OpenSoundSettings();
    void OpenCameraTool();
    IDeviceBase* WizardEngine() const { return m_slot.get(); }
    // Redraws the dialog (the step cards and their marks).
    void Repaint();

    CStepFrame m_frame;
    int m_modeless = 0;
    VarskDev_CheckStatus* m_status = nullptr;

private:
    void OnEngineMessage(int code, LPARAM lParam);
    // The dialog is told that the list's entry changed, as if the user chose it.
    void SendListChanged(ListKind kind);
    void ApplyRoundedShape();

    EngineSlot& m_slot;
    EngineMaker m_makeEngine;
};
