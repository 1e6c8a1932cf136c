#pragma once
// One numbered circle of a multiple-choice row. A click toggles it: selected shows
// white on black, not selected black on white. The row may colour it otherwise to
// show right and wrong choices.
#include <QFont>
#include <QWidget>

#include <functional>
#include <optional>

#include "platform/Rect.h"
#include "platform/WinTypes.h"

constexpr UINT IDC_CHOICE_CIRCLE = 4101;

class CQCtrlMC : public QWidget {
public:
    explicit CQCtrlMC(int position);

    // Attaches the circle to `parent` at `rect` with the control id; WS_VISIBLE shows it.
    BOOL Create(DWORD style, const RECT& rect, QWidget* parent, UINT id);

    int GetPosition() const { return m_position; }
    BOOL IsSelected() const { return m_selected; }
    void SetSelected(BOOL selected) { m_selected = selected; }
    COLORREF GetFillColor() const { return m_fill; }
    COLORREF GetTextColor() const { return m_text; }
    void SetColors(COLORREF fill, COLORREF text);

    // Toggles the selection with its colours and repaints (a click), then runs the
    // toggle callback.
    void OnLButtonUp();
    void SetOnToggled(std::function<void()> onToggled) { m_onToggled = std::move(onToggled); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    const int m_position;  // 0 to 4; the circle shows position + 1
    BOOL m_selected = FALSE;
    std::optional<QFont> m_font;
    COLORREF m_fill;
    COLORREF m_text;
    std::function<void()> m_onToggled;
};
