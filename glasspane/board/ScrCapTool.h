#pragma once
// CToolScrCap: the screen capture draw types (1, 2 and 37). The board engine's capture
// popup takes the picture into the board's work folder; the tool opens it, takes its
// result and closes it, then returns the board to the type current before the capture.
#include <QPointer>

#include <string>

#include "glasspane/board/ToolObj.h"
#include "platform/ui/WindowHandle.h"
#include "slatehall/engine/tools/popups/CapturePopupOwner.h"
#include "slatehall/engine/tools/popups/DlgScrCapInfo.h"

class QWidget;

namespace glasspane {

// The desktop board's rows of the capture popup (its layout table, 4120 to 4125).
inline constexpr CapturePopupLayout kDeskCaptureLayout{4120, 4121, 4122, 4123, 4124, 4125};

class CToolScrCap : public CToolObj, public ICapturePopupOwner {
public:
    explicit CToolScrCap(int code);
    ~CToolScrCap() override;
    int OnLButtonDown(CViewBoard& view, UINT flags, POINT point) override;
    int OnMouseMove(CViewBoard& view, UINT flags, POINT point) override;
    int OnLButtonUp(CViewBoard& view, UINT flags, POINT point) override;
    // Hides the popup; the board goes back to the type before the capture.
    void Deactivate() override;
    void ForgetCanvas(const CViewBoard* view) override;

    // Opens the popup of `tool` for the canvas: made once, `restore` shown again when it
    // reports; shown (5, topmost and centred) or hidden; a mode other than 0 starts a
    // capture in that mode (3 and 4 the strip modes) with `caption` and `window`.
    static void ShowCaptureDialog(CViewBoard& view, int mode, CToolScrCap* tool, int showCommand,
                                  const std::wstring& caption, HWND window, QWidget* restore);

    // ICapturePopupOwner: a written capture confirms it, a cancelled one deactivates.
    void OnCaptureReady() override;
    void OnCaptureCancelled() override { Deactivate(); }

    CDlgScrCapInfo* Popup() const { return m_popup.data(); }
    // The capture file of the last confirmed capture.
    const std::wstring& Text() const { return m_text; }

private:
    CDlgScrCapInfo* EnsurePopup();
    void DropDeadPopup();

    QPointer<CDlgScrCapInfo> m_popup;  // owned, top-level
    QPointer<CViewBoard> m_view;
    std::wstring m_text;
};

}  // namespace glasspane
