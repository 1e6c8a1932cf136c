#pragma once
// The dialog base of every skinned dialog. Beside a plain dialog it paints a skin
// picture as its background in one of six modes, draws a caption over it, gives
// centred and right-aligned labels a brush so that they show on the skin, and can let
// the user resize a borderless window by dragging its edges and corners (a grey frame
// follows the mouse until the button is released).
//
// A derived dialog sets its skin in PreInitDialog, usually from its layout row:
//
//   void CMyPopup::PreInitDialog()
//   {
//       SetBackgroundBitmap(GetSkinImage(1).bitmap, GetSkinImage(1).colour);
//       SetBackgroundMode(kModeNineGrid);
//       SetNineGridRects(cells);
//       SetTitleFont(GetSkinFont(0).font);
//       CBaseDlg::PreInitDialog();
//   }
//
// DoModal runs the dialog through the modal service (platform/ui/ModalService.h), so a
// test answers it; Create shows it modeless. Mouse, size and key events reach the
// dialog's message handler (WindowProc) as WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP
// and WM_SIZE with client coordinates, and child controls report with WM_COMMAND.
#include <QDialog>

#include <memory>
#include <optional>
#include <string>

#include "platform/Rect.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/Window.h"
#include "uikit/DrawText.h"
#include "uikit/EdgeDrag.h"
#include "uikit/SkinTables.h"
#include "uikit/ToolTipCtrl.h"
#include "uikit/WinUser.h"

// The control-colour request of a static control (WM_CTLCOLORSTATIC).
constexpr UINT CTLCOLOR_STATIC = 6;

class CResizableDialogEx : public QDialog, public platform::MessageWindow {
public:
    enum BackgroundMode : int {
        kModePlain = 0,
        kModeTile = 1,
        kModeCentre = 2,
        kModeStretch = 3,
        kModeFitWindow = 4,  // plain, with the window resized to the picture
        kModeNineGrid = 5,
    };

    CResizableDialogEx(UINT templateId, QWidget* parent);
    ~CResizableDialogEx() override;

    // Builds the dialog (PreInitDialog, OnInitDialog), runs it modally through the
    // modal service and returns the value it ended with; the dialog's window is
    // destroyed again afterwards (OnDestroy), so it can be run once more.
    virtual int DoModal();
    // Builds the dialog and shows it modeless.
    BOOL Create();
    // Builds the dialog modeless without showing it: one that works by its window's
    // messages alone (a kit session's events, its timers).
    BOOL CreateHidden();
    void EndDialog(int result);
    BOOL DestroyWindow();
    BOOL IsWindowCreated() const { return m_created; }
    UINT GetTemplateId() const { return m_templateId; }

    // The picture belongs to the skin tables. A null picture clears the background;
    // one that cannot be read clears it too and gives FALSE. The static brush is
    // dropped: a derived dialog makes it again after this call.
    BOOL SetBackgroundBitmap(SkinBitmap bitmap, COLORREF colourKey);
    void SetBackgroundMode(int mode);
    void SetNineGridRects(const RECT (&rects)[9]);
    void SetTitleFont(const std::optional<QFont>& font);
    void SetTitleTextColor(COLORREF colour, COLORREF secondColour);
    // Resizes the window to the picture without moving it.
    void FitToBackground(RECT* out = nullptr);
    void EnableResize(BOOL enable);
    // Window transparency: 1 to 255 make the window layered with that opacity (255
    // fully opaque); 0 takes the layering away again (opaque, not invisible). TRUE.
    BOOL SetAlpha(BYTE alpha);
    BOOL IsLayered() const { return m_layered; }
    // Paints the background picture by the mode over the client area.
    void DrawBackground(QPainter& target);
    // Centres the window on its parent window (on the screen without one).
    void CenterWindow();

    // The edge-dragging state: hit codes (HTLEFT ... HTBOTTOMRIGHT, -1 none), the
    // window rectangle being dragged (client coordinates) and whether its frame shows.
    int GetHoverHitCode() const { return m_hoverHit; }
    int GetDragHitCode() const { return m_dragHit; }
    RECT GetTrackingRect() const { return m_trackRect; }
    BOOL IsFrameDrawn() const { return m_frameDrawn; }
    int GetBackgroundMode() const { return m_drawMode; }
    const RECT& GetCaptionRect() const { return m_rcCaption; }

    // Enter and Esc (in a dialog that is a window of its own: a child panel passes them
    // on to its window), and the window's own close request, reach OnOK and OnCancel.
    void accept() override;
    void reject() override;

protected:
    // Before the dialog is initialised: set the skin, create the controls.
    virtual void PreInitDialog();
    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    // WM_COMMAND: IDOK and IDCANCEL run OnOK and OnCancel. TRUE when handled.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual void OnDestroy();
    // Paints the background and the caption.
    virtual BOOL OnEraseBkgnd(QPainter& painter);
    // The brush for a child's control-colour request: the static brush for a static
    // control (not a trackbar) whose alignment style bits are not all 0 over a
    // background picture; otherwise none (the control's own).
    virtual std::optional<QColor> OnCtlColor(QWidget* child, UINT ctlColor);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // What the modal service is told about this dialog.
    virtual platform::ModalRequest MakeModalRequest();

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

    COLORREF m_clrKey = 0;
    SkinBitmap m_bitmap = nullptr;
    int m_bitmapWidth = 0;
    int m_bitmapHeight = 0;
    int m_drawMode = kModePlain;
    RECT m_nineRects[9] = {};
    RECT m_rcCaption{0, 0, 100, 30};
    std::optional<QFont> m_captionFont;
    COLORREF m_captionColour;
    COLORREF m_captionColour2;
    UINT m_captionFormat = DT_CENTER;
    std::optional<QColor> m_staticBrush;
    std::unique_ptr<CToolTipCtrl> m_toolTip;
    std::wstring m_captionText;  // drawn instead of the window title when not empty
    BOOL m_resizeEnabled = FALSE;
    int m_hoverHit = -1;
    int m_dragHit = -1;
    BOOL m_frameDrawn = FALSE;
    RECT m_trackRect{};
    int m_hoverCursor = 0;
    int m_minWidth = 0;  // 0: no minimum
    int m_minHeight = 0;

private:
    BOOL EnsureCreated();
    BOOL TrackEdges(UINT message, POINT point);
    void ShowTrackingFrame(bool show);
    void DrawCaption(QPainter& painter);
    bool DispatchMouse(UINT message, QMouseEvent* event);
    void ApplyCtlColors();
    void ApplyCtlColor(QWidget* child);

    const UINT m_templateId;
    bool m_created = false;
    std::unique_ptr<CSizingFrame> m_frame;
    bool m_leftDown = false;
    bool m_captionMoving = false;
    QPoint m_lastPressGlobal;
    QPoint m_moveStartCursor;
    QPoint m_moveStartPos;
    BOOL m_layered = FALSE;
};
