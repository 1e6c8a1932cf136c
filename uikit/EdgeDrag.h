#pragma once
// Resizing a borderless window by dragging its edges and corners: the rules that every
// resizable window of the suite shares, kept apart from any window so that they can be
// checked on their own.
//
// A window works in its own client coordinates. While no drag runs, each mouse move
// asks HitTestZone for the zone under the mouse (and shows the zone's cursor); a press
// in a zone starts a drag of the window rectangle; each move during the drag gives the
// new rectangle by ApplyDrag (shown by a CSizingFrame); the release applies it with
// MoveWindowTo.
#include <QWidget>

#include "platform/Rect.h"

// System cursors that go with the zones.
constexpr int IDC_ARROW = 32512;
constexpr int IDC_SIZENWSE = 32642;
constexpr int IDC_SIZENESW = 32643;
constexpr int IDC_SIZEWE = 32644;
constexpr int IDC_SIZENS = 32645;

// A sizing zone: its hit code (HTLEFT ... HTBOTTOMRIGHT, -1 for none) and cursor (0 for none).
struct SizingZone {
    int hit = -1;
    int cursor = 0;
    friend constexpr bool operator==(const SizingZone&, const SizingZone&) = default;
};

// Edges are 4 pixels deep and start 9 pixels from each corner; corners are 9 x 9.
// The zones are tested edges first (top, bottom, left, right), then the corners
// (top-left, bottom-right, top-right, bottom-left); the first that holds the point wins.
SizingZone HitTestZone(const RECT& window, POINT point);

// The dragged rectangle after the mouse moved to `point`: the edges that zone `hit`
// names go to the point. A moved edge that would leave less than the minimum width
// or height (0: no minimum) stops at the minimum distance from the opposite edge;
// for a corner the vertical rule is applied first.
RECT ApplyDrag(const RECT& rect, int hit, POINT point, int minWidth, int minHeight);

Qt::CursorShape SizingCursorShape(int cursorId);

// The window rectangle of `window` (its frame included) in its client coordinates.
RECT WindowRectInClient(const QWidget& window);
// Moves and sizes `window` so that its frame covers `rect` (client coordinates).
void MoveWindowTo(QWidget& window, const RECT& rect);

// The frame that follows the mouse during a drag: a 2-pixel grey outline over the
// screen, one pixel inside the rectangle being dragged.
class CSizingFrame : public QWidget {
public:
    CSizingFrame();
    // Shows the frame for `rect` in the client coordinates of `window`.
    void ShowFor(const QWidget& window, const RECT& rect);

protected:
    void paintEvent(QPaintEvent* event) override;
};
