#pragma once
// The colour picker's popup: a row for the automatic colour, a grid of 40 named
// colours (8 by 5) and a row that opens the colour dialog. It opens at once where it
// is made, holds the mouse and keys until a colour is accepted or the choice is
// cancelled, and tells its parent window with the WM_COLORPICK_* messages (lParam 0):
// CHANGED whenever the item under the mouse or keyboard changes, then ACCEPTED with
// the chosen colour or CANCELLED with the starting colour. It closes and deletes
// itself when done. An empty row text leaves that row out.
#include <QWidget>

#include "platform/Rect.h"
#include "platform/ui/WindowHandle.h"
#include "uikit/ToolTipCtrl.h"
#include "uikit/WinUser.h"

// Messages of the colour picker: wParam the colour (CLR_DEFAULT for automatic);
// from the popup to its button lParam 0, from the button to its parent lParam the
// button's control id.
constexpr UINT WM_COLORPICK_CHANGED = WM_USER + 1001;
constexpr UINT WM_COLORPICK_OPENED = WM_USER + 1002;
constexpr UINT WM_COLORPICK_CLOSED = WM_USER + 1003;
constexpr UINT WM_COLORPICK_ACCEPTED = WM_USER + 1004;
constexpr UINT WM_COLORPICK_CANCELLED = WM_USER + 1005;

// The automatic colour.
constexpr COLORREF CLR_DEFAULT = 0xFF000000;

class CColourPopup : public QWidget {
public:
    // Items besides the colour indexes 0 to 39.
    static constexpr int kItemNone = -1;
    static constexpr int kItemCustom = -2;
    static constexpr int kItemDefault = -3;
    static constexpr int kColourCount = 40;
    static constexpr int kColumns = 8;
    static constexpr int kRows = 5;

    struct NamedColour {
        const wchar_t* name;
        COLORREF colour;
    };
    static const NamedColour kColours[kColourCount];

    // Opens at `at` (screen coordinates, the top-left corner) with `colour` chosen;
    // `parent` is the window told of the choice (the colour button).
    CColourPopup(POINT at, COLORREF colour, HWND parent, const QString& defaultText, const QString& customText);
    ~CColourPopup() override;

    int GetCurrentItem() const { return m_current; }
    int GetChosenItem() const { return m_chosen; }
    // The rectangle of an item in the popup (empty for an item it does not show).
    QRect ItemRect(int item) const;
    // The item under a point of the popup (kItemNone over nothing).
    int ItemAt(const QPoint& point) const;
    BOOL IsInColourDialog() const { return m_inColourDialog; }
    const CToolTipCtrl& GetToolTip() const { return m_toolTip; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void LayOut(POINT at);
    int FindItem(COLORREF colour) const;
    COLORREF ItemColour(int item) const;
    bool Exists(int item) const;
    int NextItem(int key) const;
    void ChangeSelection(int item);
    void EndSelection(bool accept);
    void DrawItem(QPainter& painter, int item) const;

    HWND m_parent;
    QString m_defaultText;
    QString m_customText;
    int m_boxSize;
    int m_margin;
    int m_current = kItemNone;
    int m_chosen = kItemNone;
    int m_gridTop = 0;  // the grid's shift below the automatic row
    QRect m_defaultRect;
    QRect m_customRect;
    COLORREF m_starting;
    COLORREF m_result;
    bool m_inColourDialog = false;
    bool m_ended = false;
    CToolTipCtrl m_toolTip;
};
