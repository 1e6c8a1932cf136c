#pragma once
// CDlgScrCapInfo: the capture popup. The capture tool hands it a mode; it names the
// capture file in the board folder, starts the grabber after a short delay and tells
// the tool the result (WM_SCRCAP_DONE). In modes 1 and 2 it shows the two placement
// choices: place the capture with a click, or add it as a new page.
#include <QPointer>

#include <functional>
#include <string>

#include "platform/ui/WindowHandle.h"
#include "uikit/CommonPopup.h"
#include "uikit/GdipButtonStyle.h"
#include "uikit/StaticColorEx.h"

class ICapturePopupOwner;
class QGroupBox;
class QRadioButton;

// lParam 1: the capture file has been written; anything else: cancelled or failed.
constexpr UINT WM_SCRCAP_DONE = 0x0400 + 14;

// The layout rows of the module that shows the popup: its frame, the guide and hint
// texts, and the close, capture and cancel buttons, whose control ids are their keys.
struct CapturePopupLayout {
    int frame;
    int guide;
    int hint;
    int close;
    int capture;
    int cancel;
};
inline constexpr CapturePopupLayout kBoardCaptureLayout{4123, 4124, 4125, 4126, 4127, 4128};

class CDlgScrCapInfo : public CCommonPopup {
public:
    static constexpr UINT kTemplateId = 1226;
    enum ControlId : int {
        kPlaceByClickId = 1055,
        kNewPageId = 1056,
        kGroupId = 1057,
        // The whiteboard's buttons (kBoardCaptureLayout); a popup's own are its layout's.
        kCloseId = 4126,
        kCaptureId = 4127,
        kCancelId = 4128,
    };

    // The popup of a module whose layout table holds `layout`; each capture is written to
    // the file `newCaptureFile` names (the board folder's "Cap_<tick>.jpg" by default).
    explicit CDlgScrCapInfo(const CapturePopupLayout& layout = kBoardCaptureLayout,
                            std::function<std::wstring()> newCaptureFile = {});
    ~CDlgScrCapInfo() override;

    // Keeps the mode and the target, lays the popup out for the mode, and starts the
    // capture timers (500 ms; modes 3 and 4 also 200 ms); the popup hides.
    void StartCapture(int mode, const std::wstring& caption, HWND window);
    void UpdateModeButtons();
    void UpdatePlacementHint();
    // A capture waits for its click on the page: the popup shows again, on top, with
    // the hint for the chosen placement.
    void ShowPlacementHint();
    // A picture that did not come from this popup waits for its click on the page: the
    // short form with only the hint to click, without capture or placement choices.
    void ShowClickHint();

    void SetOwnerTool(ICapturePopupOwner* tool) { m_owner = tool; }
    const CapturePopupLayout& Layout() const { return m_layout; }
    void SetRestoreWindow(QWidget* window) { m_restore = window; }
    QWidget* RestoreWindow() const { return m_restore.data(); }
    const std::wstring& CapturedFilePath() const { return m_capturedPath; }
    BOOL IsPlaceByClick() const { return m_placeByClick; }
    BOOL IsCaptureReady() const { return m_captureReady; }
    void SetCaptureReady(BOOL ready) { m_captureReady = ready; }
    int Mode() const { return m_mode; }
    QString GuideText() const { return m_guide.GetWindowText(); }
    QString HintText() const { return m_hint.GetWindowText(); }

    // The two capture delays (500 and 200 ms); tests shorten them.
    static void SetCaptureDelays(unsigned first, unsigned second);

protected:
    void PreInitDialog() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnTimer(UINT_PTR id);
    LRESULT OnCaptureDone(LPARAM lParam);
    void RestoreHost();
    void CancelCapture();

    std::wstring m_capturedPath;
    BOOL m_placeByClick = TRUE;
    std::wstring m_caption;
    HWND m_window;
    QPointer<QWidget> m_restore;
    int m_mode = 0;
    BOOL m_captureReady = FALSE;
    ICapturePopupOwner* m_owner = nullptr;
    CapturePopupLayout m_layout;
    std::function<std::wstring()> m_newCaptureFile;
    CGdipButtonStyle m_close;
    CGdipButtonStyle m_capture;
    CGdipButtonStyle m_cancel;
    CStaticColorEx m_guide;
    CStaticColorEx m_hint;
    QRadioButton* m_byClick = nullptr;  // children
    QRadioButton* m_newPage = nullptr;
    QGroupBox* m_group = nullptr;
};
