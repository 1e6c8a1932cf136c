#include <gtest/gtest.h>

#include <QTest>

#include "platform/ui/Window.h"
#include "uikit/SplitterControl.h"

namespace {

// The splitter's owner, recording the notifications it gets.
class Owner : public QWidget, public platform::MessageWindow {
public:
    Owner() : MessageWindow(this) { resize(600, 400); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_NOTIFY) {
            const auto* note = reinterpret_cast<const SPLITTER_NMHDR*>(lParam);
            ids.push_back(wParam);
            notes.push_back(*note);
        }
        return 0;
    }

    std::vector<WPARAM> ids;
    std::vector<SPLITTER_NMHDR> notes;
};

// Presses on the bar's centre, moves to `to` (in the owner's coordinates), releases.
void Drag(CSplitterControl& bar, QPoint to, bool move = true)
{
    const QPoint centre(bar.width() / 2, bar.height() / 2);
    QTest::mousePress(&bar, Qt::LeftButton, {}, centre);
    const QPoint local = move ? bar.mapFromParent(to) : centre;
    if (move)
        QTest::mouseMove(&bar, local);
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, local);
}

}  // namespace

TEST(CSplitterControl, ShapeFollowsTheRectangle)
{
    Owner owner;
    CSplitterControl vertical;
    ASSERT_TRUE(vertical.Create(RECT{200, 100, 210, 300}, &owner));
    EXPECT_EQ(vertical.Orientation(), SPS_VERTICAL);
    EXPECT_EQ(vertical.geometry(), QRect(200, 100, 5, 200));
    EXPECT_EQ(platform::GetDlgCtrlID(&vertical), 1045);
    EXPECT_FALSE(vertical.isHidden());
    CSplitterControl horizontal;
    ASSERT_TRUE(horizontal.Create(RECT{50, 200, 450, 210}, &owner));
    EXPECT_EQ(horizontal.Orientation(), SPS_HORIZONTAL);
    EXPECT_EQ(horizontal.geometry(), QRect(50, 200, 400, 5));
    CSplitterControl square;
    ASSERT_TRUE(square.Create(RECT{0, 0, 20, 20}, &owner));
    EXPECT_EQ(square.Orientation(), SPS_HORIZONTAL) << "not narrower than tall";
    EXPECT_FALSE(CSplitterControl().Create(RECT{0, 0, 5, 50}, nullptr));
}

TEST(CSplitterControl, DragsStopAtTheRangeAndTheParentsMargins)
{
    Owner owner;
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    CSplitterControl vertical;
    vertical.Create(RECT{200, 100, 210, 300}, &owner);
    CSplitterControl horizontal;
    horizontal.Create(RECT{50, 200, 450, 210}, &owner);
    vertical.SetRange(0, 1000);
    horizontal.SetRange(0, 1000);

    const struct {
        CSplitterControl* bar;
        QPoint to;
        int delta;
    } cases[] = {
        {&vertical, QPoint(10, 150), 35 - 202},     // stops 35 from the left edge
        {&vertical, QPoint(590, 150), 565 - 35},    // and 35 from the right
        {&vertical, QPoint(300, 150), 300 - 565},
        {&horizontal, QPoint(100, 40), 90 - 202},   // 90 from the top
        {&horizontal, QPoint(100, 399), 365 - 90},  // 35 from the bottom
    };
    for (const auto& c : cases) {
        owner.notes.clear();
        Drag(*c.bar, c.to);
        ASSERT_EQ(owner.notes.size(), 1u);
        EXPECT_EQ(owner.notes[0].delta, c.delta) << c.to.x() << "," << c.to.y();
        EXPECT_EQ(owner.notes[0].hdr.code, SPLITTER_MOVED);
        EXPECT_EQ(owner.notes[0].hdr.idFrom, 1045u);
        EXPECT_EQ(owner.notes[0].hdr.hwndFrom, platform::HandleOf(c.bar));
        EXPECT_EQ(owner.ids[0], 1045u);
    }
    EXPECT_EQ(vertical.x() + vertical.width() / 2, 300) << "the bar's centre line moved to the drop";
    EXPECT_EQ(vertical.y(), 100) << "the other axis stays";
    EXPECT_EQ(horizontal.y() + horizontal.height() / 2, 365);

    owner.notes.clear();
    Drag(vertical, {}, false);
    ASSERT_EQ(owner.notes.size(), 1u);
    EXPECT_EQ(owner.notes[0].delta, 0) << "released without moving";

    vertical.SetRange(250, 320);
    owner.notes.clear();
    Drag(vertical, QPoint(500, 150));
    ASSERT_EQ(owner.notes.size(), 1u);
    EXPECT_EQ(owner.notes[0].delta, 320 - 300) << "the owner's range";

    CSplitterControl fixed;
    fixed.Create(RECT{400, 100, 410, 300}, &owner);
    owner.notes.clear();
    Drag(fixed, QPoint(100, 150));
    ASSERT_EQ(owner.notes.size(), 1u);
    EXPECT_EQ(owner.notes[0].delta, 0) << "without a range the bar stays on its line";
}

TEST(CSplitterControl, ChangeWidthMovesOneEdgeOfAPane)
{
    QWidget parent;
    QWidget left(&parent);
    QWidget right(&parent);
    left.setGeometry(0, 0, 100, 50);
    right.setGeometry(300, 0, 100, 50);
    CSplitterControl::ChangeWidth(&left, 20, 1);
    EXPECT_EQ(left.geometry(), QRect(0, 0, 120, 50));
    CSplitterControl::ChangeWidth(&right, 20, 2);
    EXPECT_EQ(right.geometry(), QRect(280, 0, 120, 50));
    CSplitterControl::ChangeWidth(&right, -30, 2);
    EXPECT_EQ(right.geometry(), QRect(310, 0, 90, 50));
    CSplitterControl::ChangeWidth(nullptr, 5, 1);
}
