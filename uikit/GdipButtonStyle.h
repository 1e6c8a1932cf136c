#pragma once
// The kit's image button: one frame of an image strip (normal, hover, pressed,
// disabled) centred in the button, with an optional fill colour under it and the
// window text over it. It follows the mouse for its hover frame, has an optional
// tooltip, and repaints the part of its parent under itself so that it can sit on a
// skinned background. A click is reported to the parent as WM_COMMAND (BN_CLICKED,
// the control id in the low word, the button's handle in lParam) and as clicked().
//
//   m_ok.Create(LangQString(272), WS_CHILD | BS_OWNERDRAW, {}, this, 4102);
//   m_ok.SetImage(row.bitmap, row.frames);
//   m_ok.SizeToImage();
#include <QAbstractButton>

#include <memory>
#include <optional>
#include <vector>

#include "platform/Rect.h"
#include "uikit/SkinTables.h"
#include "uikit/ToolTipCtrl.h"
#include "uikit/WinUser.h"

// The equal frames of an image strip, side by side: each frame strip width / frames
// wide; none for a null strip or fewer than one frame.
std::vector<QImage> SplitStrip(const QImage& strip, int frames);

class CGdipButtonStyle : public QAbstractButton {
public:
    // Drawing states (the forced state uses the same numbers).
    enum State : int { kStateDisabled = 1, kStatePressed = 2, kStateHover = 3, kStateNormal = 4 };

    CGdipButtonStyle();
    ~CGdipButtonStyle() override;

    // Creates the button as a child of `parent` with control id `id`. Without vertical
    // alignment bits BS_VCENTER is added, without horizontal ones BS_CENTER; WS_VISIBLE
    // shows it, WS_DISABLED disables it, BS_AUTOCHECKBOX makes it a toggle.
    virtual BOOL Create(const QString& text, DWORD style, const RECT& rect, QWidget* parent, UINT id);
    virtual BOOL CreateEx(DWORD exStyle, const QString& text, DWORD style, const RECT& rect, QWidget* parent, UINT id);
    virtual BOOL CreateEx(DWORD exStyle, const QString& text, DWORD style, int x, int y, int width, int height,
                          QWidget* parent, UINT id);
    BOOL DestroyWindow();
    BOOL IsWindowCreated() const { return m_created; }
    DWORD GetStyle() const { return m_style; }

    // The strip stays its giver's; each of `frames` equal frames becomes one image.
    // Virtual: a variant that draws its picture its own way keeps it however the
    // button is reached (a toolbar builds all its buttons through this class).
    virtual void SetImage(SkinBitmap strip, int frames);
    // One frame's size (position kept); 0 x 0 when the image does not match the frames.
    virtual void SizeToImage();
    void SetToolTipText(const QString& text);
    void UpdateToolTipText(const QString& text);
    void RedrawParentArea();

    void SetWindowText(const QString& text);
    void SetTextColors(COLORREF text, COLORREF disabledText);
    void SetTextMargin(int cx, int cy);
    void SetTextMargins(int left, int top, int right, int bottom);
    void SetBackgroundBrush(std::optional<QColor> brush);
    const std::optional<QColor>& GetBackgroundBrush() const { return m_backgroundBrush; }

    // The state and strip frame that a paint at this moment uses.
    int DrawState() const;
    int FrameForState(int state) const;
    BOOL IsHovering() const { return m_hovering; }
    const CToolTipCtrl* GetToolTip() const { return m_toolTip.get(); }

    // Set directly by the owner.
    COLORREF m_clrText;
    COLORREF m_clrTextDisabled;
    int m_nForcedState = 0;              // 0, or the state drawn instead of normal
    COLORREF m_clrFill = 0xFFFFFFFF;     // filled under the image unless -1
    RECT m_rcTextMargins{};              // insets of the text
    bool m_bDimmed = false;              // normal and hover show the disabled frame
    bool m_bPassDoubleClicks = true;     // false: a double-click is a second press
    int m_nToggledOn = 0;                // 1 draws m_nToggledState while at rest
    // Options for the modules' variants of the button.
    int m_nToggledState = kStatePressed;  // the state a toggled-on button shows at rest
    bool m_bImageTopLeft = false;         // draw the frame at the top-left, not centred

protected:
    // A click: the parent gets WM_COMMAND with BN_CLICKED. A button that handles its
    // own clicks (a reflected BN_CLICKED) overrides it.
    virtual void OnClicked();
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    DWORD m_style = 0;
    bool m_created = false;
    int m_frames = 1;
    std::vector<QImage> m_images;
    QSize m_stripSize;
    bool m_hovering = false;
    std::optional<QColor> m_backgroundBrush;
    std::unique_ptr<CToolTipCtrl> m_toolTip;
};
