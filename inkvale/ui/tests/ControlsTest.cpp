// The bitmap-skinned dialog's border resizing, the image slider and the coloured edits.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLineEdit>

#include <algorithm>

#include "InkvaleTestSupport.h"
#include "inkvale/ui/DlgSkin.h"
#include "inkvale/ui/EditColorEx.h"
#include "inkvale/ui/MiddleElidedCombo.h"
#include "uikit/SliderCtrlEx.h"

using namespace inktest;

namespace {

// A dialog that counts what reaches its own mouse handlers.
class PreviewDialog : public CDlgSkin {
public:
    PreviewDialog() : CDlgSkin(139, nullptr) {}
    int presses = 0;
    int releases = 0;
    int moves = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void mouseReleaseEvent(QMouseEvent*) override { ++releases; }
    void mouseMoveEvent(QMouseEvent*) override { ++moves; }
};

std::vector<Message> Scrolls(const Recorder& parent)
{
    std::vector<Message> found;
    for (const Message& m : parent.messages)
        if (m.message == WM_HSCROLL || m.message == WM_VSCROLL)
            found.push_back(m);
    return found;
}

// The slider's releases of the mouse told to `parent` (WM_NOTIFY, NM_RELEASEDCAPTURE).
int Releases(const Recorder& parent, WPARAM id)
{
    return static_cast<int>(std::count_if(parent.messages.begin(), parent.messages.end(), [id](const Message& m) {
        return m.message == WM_NOTIFY && m.wParam == id;
    }));
}

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override { LoadInkvaleSkin(1042); }
};

}  // namespace

TEST_F(ControlsTest, TheBorderResizesTheDialogAndLeavesTheRestToIt)
{
    PreviewDialog dialog;
    dialog.setGeometry(100, 100, 320, 240);
    dialog.show();

    // Switched off, the mouse reaches the dialog's own handlers, also at an edge.
    MoveTo(&dialog, {1, 100});
    Click(&dialog, {1, 100});
    EXPECT_EQ(dialog.presses, 1);
    EXPECT_EQ(dialog.releases, 1);
    EXPECT_EQ(dialog.GetHoverZone(), -1);

    dialog.EnableResize(true);
    // Zones: (2, 2) is the top-left corner, not the top or left edge.
    const struct {
        QPoint at;
        int zone;
    } zones[] = {{{2, 2}, HTTOPLEFT}, {{160, 1}, HTTOP}, {{1, 120}, HTLEFT}, {{318, 238}, HTBOTTOMRIGHT},
                 {{160, 120}, -1}};
    for (const auto& z : zones) {
        MoveTo(&dialog, z.at);
        EXPECT_EQ(dialog.GetHoverZone(), z.zone) << z.at.x() << "," << z.at.y();
    }
    // A press away from every zone is the dialog's.
    Mouse(&dialog, QEvent::MouseButtonPress, {160, 120});
    Mouse(&dialog, QEvent::MouseButtonRelease, {160, 120});
    EXPECT_EQ(dialog.presses, 2);
    EXPECT_EQ(dialog.GetDragZone(), -1);

    // A press and release on a zone without moving keeps the rectangle as it was.
    MoveTo(&dialog, {319, 120});
    ASSERT_EQ(dialog.GetHoverZone(), HTRIGHT);
    Mouse(&dialog, QEvent::MouseButtonPress, {319, 120});
    EXPECT_EQ(dialog.GetDragZone(), HTRIGHT);
    Mouse(&dialog, QEvent::MouseButtonRelease, {319, 120});
    EXPECT_EQ(dialog.geometry(), QRect(100, 100, 320, 240));
    EXPECT_EQ(dialog.presses, 2) << "the resize press is not the dialog's";

    // Dragging the bottom-right corner applies an odd size as it is, at the release.
    MoveTo(&dialog, {318, 238});
    Mouse(&dialog, QEvent::MouseButtonPress, {318, 238});
    MoveTo(&dialog, {401, 301}, Qt::LeftButton);
    EXPECT_TRUE(dialog.IsFrameDrawn());
    EXPECT_EQ(dialog.GetDragRect(), (RECT{0, 0, 401, 301}));
    EXPECT_EQ(dialog.geometry().size(), QSize(320, 240)) << "the window waits for the release";
    Mouse(&dialog, QEvent::MouseButtonRelease, {401, 301});
    EXPECT_FALSE(dialog.IsFrameDrawn());
    EXPECT_EQ(dialog.geometry(), QRect(100, 100, 401, 301));

    // The minimum size stops a dragged left edge.
    dialog.SetMinTrackSize(200, 150);
    MoveTo(&dialog, {1, 150});
    Mouse(&dialog, QEvent::MouseButtonPress, {1, 150});
    MoveTo(&dialog, {350, 150}, Qt::LeftButton);
    EXPECT_EQ(dialog.GetDragRect().left, 401 - 200);
    Mouse(&dialog, QEvent::MouseButtonRelease, {350, 150});
    EXPECT_EQ(dialog.geometry(), QRect(100 + 201, 100, 200, 301));
}

TEST_F(ControlsTest, TheSliderJumpsToTheClickAlongItsChannel)
{
    const struct {
        DWORD style;
        int channel;
        int thumb;
        RECT rect;
    } sliders[] = {
        {TBS_HORZ, kInkSkinSliderBg, kInkSkinSliderBar, {10, 10, 276, 34}},
        // The vertical slider takes the click's y along the channel's top and bottom.
        {TBS_VERT, kInkSkinSliderVertBg, kInkSkinSliderVertBar, {10, 35, 26, 301}},
    };
    for (const auto& s : sliders) {
        SCOPED_TRACE(s.style == TBS_VERT ? "vertical" : "horizontal");
        Recorder parent;
        parent.resize(400, 400);
        CSliderCtrlEx slider;
        ASSERT_NE(GetSkinImage(s.channel).bitmap, nullptr);
        ASSERT_NE(GetSkinImage(s.thumb).bitmap, nullptr);
        ASSERT_TRUE(slider.Create(WS_CHILD | WS_VISIBLE | s.style, s.rect, &parent, GetSkinImage(s.channel).bitmap,
                                  GetSkinImage(s.thumb).bitmap, 4448));
        slider.SetRange(0, 254);
        slider.SetPos(0);
        parent.show();
        const RECT channel = slider.GetChannelRect();
        const bool vertical = s.style == TBS_VERT;
        const QPoint middle = vertical ? QPoint(5, (channel.top + channel.bottom) / 2)
                                       : QPoint((channel.left + channel.right) / 2, 5);
        ASSERT_EQ(vertical ? channel.Height() : channel.Width(), 256) << "middle and quarter on whole pixels";

        Mouse(&slider, QEvent::MouseButtonPress, middle);
        EXPECT_EQ(slider.GetPos(), 127) << "0 + 0.5 x 254 + 0.5, truncated";
        Mouse(&slider, QEvent::MouseButtonRelease, middle);
        DeliverPosted();
        const UINT message = vertical ? WM_VSCROLL : WM_HSCROLL;
        const LPARAM handle = static_cast<LPARAM>(platform::HandleOf(&slider).ToWParam());
        EXPECT_EQ(Scrolls(parent), (std::vector<Message>{{message, MAKEWPARAM(TB_THUMBTRACK, 127), handle},
                                                         {message, MAKEWPARAM(TB_THUMBPOSITION, 127), handle}}));
        EXPECT_EQ(Releases(parent, 4448), 1);

        // A click on the thumb's own place posts nothing; its release is still told.
        parent.messages.clear();
        Click(&slider, middle);
        DeliverPosted();
        EXPECT_TRUE(Scrolls(parent).empty());
        EXPECT_EQ(Releases(parent, 4448), 1);

        // A drag: a change for every move, the end of the track at a moved release.
        const QPoint start = vertical ? QPoint(5, channel.top) : QPoint(channel.left, 5);
        const QPoint quarter = vertical ? QPoint(5, channel.top + channel.Height() / 4)
                                        : QPoint(channel.left + channel.Width() / 4, 5);
        Mouse(&slider, QEvent::MouseButtonPress, start);
        MoveTo(&slider, quarter, Qt::LeftButton);
        Mouse(&slider, QEvent::MouseButtonRelease, middle);
        DeliverPosted();
        EXPECT_EQ(Scrolls(parent), (std::vector<Message>{{message, MAKEWPARAM(TB_THUMBTRACK, 0), handle},
                                                         {message, MAKEWPARAM(TB_THUMBTRACK, 64), handle},
                                                         {message, MAKEWPARAM(TB_ENDTRACK, 127), handle},
                                                         {message, MAKEWPARAM(TB_THUMBPOSITION, 127), handle}}));

        // The channel pieces and the thumb paint the whole slider; nothing of the
        // desktop style shows.
        const QImage image = Render(slider);
        const QImage thumb = *GetSkinImage(s.thumb).bitmap;
        const RECT t = slider.GetThumbRect();
        const QPoint thumbCentre((t.left + t.right) / 2, (t.top + t.bottom) / 2);
        EXPECT_EQ(image.pixelColor(thumbCentre), thumb.pixelColor(thumb.width() / 2, thumb.height() / 2));
    }
}

TEST_F(ControlsTest, ColouredEditsAndTheInputMethod)
{
    QWidget parent;
    QPalette tinted = parent.palette();
    tinted.setColor(QPalette::Base, QColor(250, 240, 200));
    parent.setPalette(tinted);
    CEditColorEx edit(&parent);
    EXPECT_FALSE(edit.HasBrush());
    EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(250, 240, 200)) << "without a brush the parent colours it";
    edit.SetColors(RGB(20, 40, 60), RGB(255, 255, 255));
    EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(255, 255, 255));
    EXPECT_EQ(edit.palette().color(QPalette::Text), QColor(20, 40, 60));
    edit.ClearColors();
    EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(250, 240, 200));

    parent.show();
    QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(&edit, &focus);
    EXPECT_EQ(edit.property("typeshiftMode").toUInt(), 8u) << "Typeshift switched the input method";
    EXPECT_EQ(edit.property("typeshiftOpen").toInt(), 0);
}

// A drop-down list's box at the presentation toolbar's size and wider: each entry shows
// whole when it fits, else its start and its end around an ellipsis, the whole entry
// the box's tooltip.
TEST(MiddleElidedComboTest, AnEntryShowsWholeOrItsStartAndEndWithTheWholeAsTooltip)
{
    LoadInkvaleSkin(1033);
    const QString entries[] = {
        QStringLiteral("Włochy i Watykan — prezentacja dla klasy 3.pptx - Slajd 1 [1/12]"),
        QStringLiteral("[1학년 3반] 과학 수업 자료.pdf - 1 [1/3]"),
        QStringLiteral("A"),
    };
    for (const int width : {42, 400}) {
        CMiddleElidedCombo combo;
        combo.setFont(GetSkinFont(kInkFontNormal).font.value_or(QFont()));
        combo.resize(width, 20);
        for (const QString& entry : entries)
            combo.addItem(entry);
        int whole = 0;
        for (int i = 0; i < combo.count(); ++i) {
            combo.setCurrentIndex(i);
            const QString shown = combo.ShownText();
            SCOPED_TRACE(testing::Message() << width << " px: " << entries[i].toStdString() << " shown as "
                                            << shown.toStdString());
            EXPECT_EQ(combo.toolTip(), entries[i]);
            EXPECT_LE(QFontMetrics(combo.font()).horizontalAdvance(shown), combo.TextFieldWidth());
            // The box draws that text: a plain box holding it paints the same pixels.
            QComboBox plain;
            plain.setFont(combo.font());
            plain.resize(combo.size());
            plain.addItem(shown);
            EXPECT_EQ(Render(combo), Render(plain));
            if (shown == entries[i]) {
                ++whole;
                continue;
            }
            const qsizetype dots = shown.indexOf(QChar(0x2026));
            ASSERT_GE(dots, 0);
            EXPECT_TRUE(entries[i].startsWith(shown.left(dots)));
            EXPECT_TRUE(entries[i].endsWith(shown.mid(dots + 1)));
        }
        EXPECT_GE(whole, width > 100 ? 2 : 0) << "the entries that fit show whole";
    }
}
