#pragma once
// The kit's bitmap button: its frames come from one of the module's bitmap resources
// (or a picture file), it can take the shape of the picture's first frame (all that
// is not magenta), fills that shape with a colour per state, and can tell a window
// when the mouse first rests over it. A double-click counts as two clicks. A click is
// reported to the parent as WM_COMMAND (BN_CLICKED) unless a derived button handles
// it itself (OnClicked).
#include <QAbstractButton>

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "platform/Rect.h"
#include "platform/ui/WindowHandle.h"
#include "uikit/SkinCommon.h"
#include "uikit/ToolTipCtrl.h"
#include "uikit/WinUser.h"

class CBtnSkin : public QAbstractButton, public CSkinCommon {
public:
    // State indexes (of the state colours and of the last state drawn).
    enum StateIndex : int { kDisabled = 0, kPressed = 1, kHover = 2, kNormal = 3 };

    CBtnSkin();
    ~CBtnSkin() override;

    virtual BOOL Create(const QString& text, DWORD style, const RECT& rect, QWidget* parent, UINT id);
    // Takes the strip of bitmap resource `bitmapId` with `frames` frames; with
    // `useRegion` the button's shape becomes the first frame's non-magenta pixels.
    // FALSE, with the button unchanged, when the resource cannot be read.
    BOOL LoadBitmaps(UINT bitmapId, int frames, BOOL useRegion);
    // Resizes the button to its face (position kept) and gives it its shape.
    void ApplyRegion();
    void SetToolTipText(const QString& text);
    // The state index and frame a paint at this moment uses.
    int StateIndexNow() const;
    int FrameForState(int stateIndex) const;
    RECT GetFaceRect() const { return m_faceRect; }
    const QRegion& GetRegion() const { return m_region; }
    BOOL IsHovering() const { return m_hovering; }

    // Set directly by the owner.
    UINT m_overlayBitmapId = 0;          // drawn at (20, 20), magenta transparent
    std::wstring m_pictureFile;          // the strip when no bitmap resource is set
    std::array<COLORREF, 4> m_stateColours;  // fill of the shape: disabled, pressed, hover, normal
    COLORREF m_clrText = 0;
    std::optional<QCursor> m_cursor;     // shown over the button
    HWND m_hoverNotifyWnd;               // told of the first hover, with:
    UINT m_hoverNotifyMsg = 0;           //   this message, wParam 0,
    BYTE m_hoverPayload[1024] = {};      //   lParam the address of this payload

protected:
    // The button was clicked.
    virtual void OnClicked();
    // Draws the face; a derived button draws over it.
    virtual void DrawFace(QPainter& painter);

    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void RecheckHover(const QPoint& at);
    void OnMouseHover();
    void OnMouseLeave();
    QImage Strip() const;

    std::unique_ptr<CToolTipCtrl> m_toolTip;
    int m_frames = 0;
    int m_frameWidth = 0;
    int m_stripHeight = 0;
    UINT m_bitmapId = 0;
    BOOL m_useRegion = FALSE;
    QRegion m_region;
    RECT m_faceRect{};
    int m_lastState = kNormal;
    bool m_buttonDown = false;
    bool m_hovering = false;
    bool m_hoverArmed = true;
    DWORD m_style = 0;
};
