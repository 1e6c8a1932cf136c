#pragma once
// The owner-drawn static text of every skinned dialog: its own text colour,
// alignment, single or several lines, margins, and an optional fill and border
// (plain or with 10 x 10 rounded corners). Where it fills nothing it is transparent
// over the skin; changing its text repaints the parent under it, so nothing of the
// old text remains.
#include <QWidget>

#include <optional>

#include "platform/Rect.h"
#include "uikit/DrawText.h"
#include "uikit/WinUser.h"

class CStaticColorEx : public QWidget {
public:
    // Frame kinds of SetBackground.
    enum FrameKind : int { kFrameRect = 0, kFrameRound = 1, kFrameNone = -1 };

    CStaticColorEx();

    // Callers pass SS_OWNERDRAW; SS_NOTIFY lets the label take clicks.
    BOOL Create(const QString& text, DWORD style, const RECT& rect, QWidget* parent, UINT id);
    BOOL DestroyWindow();
    BOOL IsWindowCreated() const { return m_created; }

    // 0 left, 2 right, any other value centred.
    void SetTextAlign(int align);
    void SetMultiLine(BOOL multiLine);
    // -1 keeps the painter's colour.
    void SetTextColor(COLORREF colour);
    // Frame kind 0 a rectangle (or a plain fill without a border colour), 1 a rounded
    // rectangle, anything else nothing; each colour -1 for none.
    void SetBackground(int frameKind, COLORREF fill, COLORREF border);
    void SetTextMargins(const RECT& margins) { m_rcMargins = margins; }
    void SetWindowText(const QString& text);
    QString GetWindowText() const { return m_text; }
    UINT GetFormat() const { return m_format; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_created = false;
    QString m_text;
    UINT m_format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    std::optional<QColor> m_fill;
    std::optional<QColor> m_border;
    COLORREF m_clrText;
    int m_frameKind = kFrameNone;
    RECT m_rcMargins{};
};
