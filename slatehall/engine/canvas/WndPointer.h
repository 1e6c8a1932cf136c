#pragma once
// CWndPointer: the red dot that shows where another member's pointer is on a board.
// The pointer tool creates it on first use (13 x 13, on top) and moves, shows and
// hides it; the window is an ellipse with an 11 x 11 red dot inside.
#include <QWidget>

#include "platform/Rect.h"

class CWndPointer : public QWidget {
public:
    static constexpr int kControlId = 1;
    static constexpr int kSize = 13;
    explicit CWndPointer(QWidget* canvas);
    const RECT& DotRect() const { return m_dot; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    RECT m_dot;
};
