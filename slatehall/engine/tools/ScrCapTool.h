#pragma once
// CToolScrCap: screen captures (types 1, 2 and 37) and geometry board captures (45).
// The capture popup takes the picture; the tool places it where the user clicks, at
// the page origin (37), or adds it as a new "Screen Capture" page, then returns the
// board to the tool it used before the capture.
#include <QPointer>

#include <functional>
#include <string>

#include "platform/ui/WindowHandle.h"
#include "slatehall/engine/tools/ToolObj.h"

#include "slatehall/engine/tools/popups/CapturePopupOwner.h"
#include "slatehall/engine/tools/popups/DlgScrCapInfo.h"
class QWidget;

class CToolScrCap : public CToolObj, public ICapturePopupOwner {
public:
    explicit CToolScrCap(int id);
    ~CToolScrCap() override;

    int OnLButtonDown(CViewBoard& view, UINT flags, POINT point) override;
    int OnMouseMove(CViewBoard& view, UINT flags, POINT point) override;
    int OnLButtonUp(CViewBoard& view, UINT flags, POINT point) override;
    // A capture from another board: its file is fetched into the board folder through
    // the canvas's file server, and placed only when that succeeded.
    void DrawData(CViewBoard& view, stDRAW_DATA* record) override;
    // Hides the popup and returns the board to the tool used before the capture.
    void Deactivate() override;
    // Draws a capture from the record onto the page layer and repaints its area.
    virtual void DrawCaptureImage(CViewBoard& view, stDRAW_DATA* record);

    // The command dispatcher's entry for the capture commands: makes the popup of
    // `tool` when needed (owned by that tool), keeps `restore` to bring back after the
    // capture, shows the popup (SW_SHOW) or hides it, and with a mode other than 0
    // starts a capture in that mode with `caption` and `window`.
    static void ShowCaptureDialog(int mode, CToolScrCap* tool, int showCommand, const std::wstring& caption,
                                  HWND window, QWidget* restore);
    // The popup's report of a written capture (and the canvas's, for a geometry capture).
    void OnCaptureReady() override;
    // A picture from elsewhere (the geometry board) waits for its click on the page: the
    // popup shows only the hint to click where it should go.
    void ShowClickHint() { EnsurePopup()->ShowClickHint(); }
    // The popup's report of a cancelled or failed capture.
    void OnCaptureCancelled() override { Deactivate(); }

    CDlgScrCapInfo* Popup() const { return m_popup.data(); }
    const std::wstring& ImagePath() const { return m_imagePath; }

private:
    CDlgScrCapInfo* EnsurePopup();

    QPointer<CDlgScrCapInfo> m_popup;  // owned, top-level
    std::wstring m_imagePath;
};

// The local file a received capture name goes to: the name's last part in the board
// folder; empty for a name that is not a plain file name (a folder part, "..", an
// absolute path) or without a board folder.
std::wstring ReceivedCaptureFile(const std::wstring& receivedName);
