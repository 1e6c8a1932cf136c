#pragma once
// The drop-down panel under a volume button of the title bar: a vertical slider and a
// "Mute" button. Its slider and button change nothing yet: which volume each of the two
// buttons stands for is not decided, so the panel only shows. It closes when it loses
// activation, on Esc, or when its button is pressed again, and deletes itself; the
// shared context's pointer is cleared then.
#include "uikit/SliderCtrlEx.h"
#include "uikit/BaseDlg.h"
#include "uikit/GdipButtonStyle.h"

class ShellContext;

class CVolumeCtrlDlg : public CBaseDlg {
public:
    static constexpr UINT kTemplateId = 103;
    static constexpr UINT kMuteId = 4447;
    static constexpr UINT kSliderId = 4448;
    static constexpr UINT kCloseMessage = WM_USER + 6;

    // `kind` 1 or 2: which title-bar button opened it; `anchor` is that button.
    CVolumeCtrlDlg(int kind, QWidget* anchor, ShellContext& context, QWidget* parent);
    ~CVolumeCtrlDlg() override;

    int Kind() const { return m_nKind; }
    CSliderCtrlEx& Slider() { return m_slider; }
    CGdipButtonStyle& MuteButton() { return m_mute; }

    // The title-bar command of volume button `kind`: opens its panel, closes the open
    // panel of the same kind, and does nothing while the other kind's panel is open.
    static void OnVolumeButton(int kind, QWidget* anchor, ShellContext& context, QWidget* parent);

protected:
    void PreInitDialog() override;
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override;
    void OnDestroy() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool event(QEvent* event) override;

private:
    int m_nKind;
    QWidget* m_anchor;
    ShellContext& m_context;
    CGdipButtonStyle m_mute;
    CSliderCtrlEx m_slider;
    bool m_closing = false;
};
