// The rules of border resizing: which zone a point is in, and where a drag puts the
// rectangle's edges.
#include <gtest/gtest.h>

#include "uikit/EdgeDrag.h"
#include "uikit/WinUser.h"

TEST(EdgeDrag, ZonesAreTestedEdgesFirstThenCorners)
{
    const RECT w{-8, -30, 312, 210};  // a window rectangle in client coordinates
    const struct {
        POINT at;
        SizingZone zone;
    } cases[] = {
        {{w.left + 2, w.top + 2}, {HTTOPLEFT, IDC_SIZENWSE}},  // in both edge bands: the corner wins
        {{w.left + 9, w.top}, {HTTOP, IDC_SIZENS}},
        {{w.right - 10, w.top + 3}, {HTTOP, IDC_SIZENS}},
        {{w.right - 9, w.top + 3}, {HTTOPRIGHT, IDC_SIZENESW}},
        {{150, w.bottom - 1}, {HTBOTTOM, IDC_SIZENS}},
        {{w.left, 100}, {HTLEFT, IDC_SIZEWE}},
        {{w.right - 4, 100}, {HTRIGHT, IDC_SIZEWE}},
        {{w.right - 5, 100}, {}},
        {{w.right - 1, w.bottom - 1}, {HTBOTTOMRIGHT, IDC_SIZENWSE}},
        {{w.left + 8, w.bottom - 9}, {HTBOTTOMLEFT, IDC_SIZENESW}},
        {{w.left + 8, w.top + 9}, {}},  // just inside both edge bands' ends
        {{150, 100}, {}},
        {{w.right, 100}, {}},  // right and bottom lie outside
        {{-100, -100}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HitTestZone(w, c.at), c.zone) << c.at.x << "," << c.at.y;
}

TEST(EdgeDrag, TheDraggedEdgesFollowThePointDownToTheMinimum)
{
    const RECT r{0, 0, 400, 300};
    const struct {
        int hit;
        POINT to;
        int minWidth;
        int minHeight;
        RECT expected;
    } cases[] = {
        {HTRIGHT, {400, 10}, 0, 0, r},                         // no move: unchanged
        {HTBOTTOMRIGHT, {400, 300}, 200, 150, r},
        {HTLEFT, {-50, 999}, 0, 0, {-50, 0, 400, 300}},        // only the named edge moves
        {HTBOTTOM, {999, 330}, 0, 0, {0, 0, 400, 330}},
        {HTTOPRIGHT, {450, 20}, 0, 0, {0, 20, 450, 300}},
        {HTLEFT, {250, 0}, 200, 0, {200, 0, 400, 300}},         // stopped at the minimum width
        {HTRIGHT, {50, 0}, 200, 0, {0, 0, 200, 300}},
        {HTTOP, {0, 290}, 0, 150, {0, 150, 400, 300}},
        {HTTOPLEFT, {390, 290}, 200, 150, {200, 150, 400, 300}},
        {HTLEFT, {350, 0}, 0, 0, {350, 0, 400, 300}},           // no minimum: any width
        {HTLEFT, {450, 0}, 0, 0, {450, 0, 400, 300}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ApplyDrag(r, c.hit, c.to, c.minWidth, c.minHeight), c.expected) << c.hit << " to " << c.to.x;
}
