#pragma once
// The document toolbar's screen-capture popup: the board's two screen-capture modes
// and a cancel button. Each choice hides the popup; the two modes send their board
// command with the main dialog as the argument.
#include "uikit/CommonPopup.h"
#include "uikit/GdipButtonStyle.h"

class CDesktopCapCtrlDlg : public CCommonPopup {
public:
    static constexpr UINT kTemplateId = 103;
    static constexpr UINT kCaptureId = 4483;
    static constexpr UINT kCaptureAltId = 4484;
    static constexpr UINT kCancelId = 4485;

    // `mainDialog` is handed to the board with the command.
    CDesktopCapCtrlDlg(QWidget* mainDialog, QWidget* parent);

    CGdipButtonStyle& Button(UINT id);

protected:
    void PreInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnOK() override {}
    void OnCancel() override {}
    void OnDestroy() override;

private:
    QWidget* m_mainDialog;
    CGdipButtonStyle m_capture;
    CGdipButtonStyle m_captureAlt;
    CGdipButtonStyle m_cancel;
};
