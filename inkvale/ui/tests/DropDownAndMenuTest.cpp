// The image drop-down button, its list and the line-sample menu.
#include <gtest/gtest.h>

#include <QTimer>

#include "InkvaleTestSupport.h"
#include "inkvale/ui/ComboMenu.h"
#include "inkvale/ui/GdipComboStyle.h"
#include "inkvale/ui/NewMenu.h"

using namespace inktest;

namespace {

constexpr UINT kComboId = 4388;

// Strips of four 24 x 24 frames, each frame one flat colour, so that a pixel tells
// which item and which frame a paint used.
QImage ItemStrip(int item)
{
    std::vector<QColor> frames;
    for (int f = 0; f < 4; ++f)
        frames.push_back(QColor(40 * item + 10, 10 * f + 20, 200));
    return ColourStrip(frames, 24, 24);
}

std::vector<UINT> Codes(const Recorder& parent)
{
    std::vector<UINT> codes;
    for (const Message& m : parent.Only(WM_COMMAND))
        if (LOWORD(m.wParam) == kComboId)
            codes.push_back(HIWORD(m.wParam));
    return codes;
}

// Runs `act` on the menu as soon as it is open.
void WhenMenuOpens(const std::function<void(QMenu*)>& act)
{
    QTimer::singleShot(0, [act] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        act(menu);
    });
}

class DropDownTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LoadInkvaleSkin(1042);
        for (int i = 0; i < 3; ++i)
            strips.push_back(ItemStrip(i));
        const SkinImage& drop = GetSkinImage(kInkSkinToolDropBtn);
        combo.Create(QString(), WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, {20, 20, 20, 20}, &parent, kComboId);
        combo.SetImage(drop.bitmap, drop.frames);
        combo.SizeToImage();
        parent.show();
    }

    void AddItems()
    {
        const wchar_t* names[] = {L"펜", L"형광펜", L"선택"};
        // Given out of order: each goes to its position.
        for (const int i : {1, 0, 2})
            combo.AddItem(MakeComboItem(i, names[i], &strips[static_cast<std::size_t>(i)], 4));
    }

    QColor ShownAt(const QPoint& p) { return Render(combo).pixelColor(p); }

    Recorder parent;
    std::vector<QImage> strips;
    CGdipComboStyle combo;
};

}  // namespace

TEST_F(DropDownTest, TheButtonShowsItsSelectedItemOverItsOwnImage)
{
    ASSERT_EQ(combo.size(), QSize(30, 24)) << "one frame of the drop button";
    // An empty list draws only the button's own image.
    const QImage own = Render(combo);
    EXPECT_EQ(own.pixelColor(5, 12), GetSkinImage(kInkSkinToolDropBtn).bitmap->pixelColor(5, 12));

    AddItems();
    EXPECT_EQ(combo.GetItem(0).text, std::wstring(L"펜"));
    EXPECT_EQ(combo.GetItem(2).textLength, 2);
    EXPECT_EQ(combo.GetCurSel(), -1);
    EXPECT_EQ(ShownAt({5, 12}), strips[0].pixelColor(5, 12)) << "nothing selected shows item 0";
    EXPECT_EQ(ShownAt({27, 12}), own.pixelColor(27, 12)) << "the drop arrow stays visible";

    // CB_SETCURSEL shows the item without telling the parent.
    EXPECT_EQ(platform::SendMessage(combo.GetSafeHwnd(), CB_SETCURSEL, 2, 0), 0);
    EXPECT_EQ(combo.GetCurSel(), 2);
    EXPECT_EQ(ShownAt({5, 12}), strips[2].pixelColor(5, 12));
    EXPECT_TRUE(Codes(parent).empty());

    // Disabled: frame 3 of both images.
    combo.setEnabled(false);
    EXPECT_EQ(combo.CurrentFrame(), 3);
    EXPECT_EQ(ShownAt({5, 12}), strips[2].pixelColor(24 * 3 + 5, 12));
    combo.setEnabled(true);
    Enter(&combo);
    EXPECT_EQ(combo.CurrentFrame(), 1) << "hover";
    Leave(&combo);

    // The checked flag draws a sunken frame.
    combo.SetChecked(true);
    EXPECT_EQ(ShownAt({0, 0}), ToQColor(GetSysColor(COLOR_BTNSHADOW)));
}

TEST_F(DropDownTest, TheCaptionTakesTheDisabledColourWhenDisabled)
{
    combo.setText(QStringLiteral("WWWW"));
    combo.SetTextColors(RGB(250, 0, 0), RGB(0, 0, 250));
    combo.SetTextMargins(30, 0, 0, 0);
    combo.resize(100, 24);
    const auto has = [&](const QColor& colour) {
        const QImage image = Render(combo);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 30; x < image.width(); ++x)
                if (image.pixelColor(x, y) == colour)
                    return true;
        return false;
    };
    EXPECT_TRUE(has(QColor(250, 0, 0)));
    combo.setEnabled(false);
    EXPECT_TRUE(has(QColor(0, 0, 250)));
    EXPECT_FALSE(has(QColor(250, 0, 0)));
}

TEST_F(DropDownTest, TheListOffersEveryItemAndAChoiceTellsTheParent)
{
    AddItems();
    combo.SetMenuColors(RGB(241, 241, 241), RGB(204, 223, 253));
    platform::SendMessage(combo.GetSafeHwnd(), CB_SETCURSEL, 1, 0);
    CComboMenu menu;
    combo.BuildMenu(menu);
    ASSERT_EQ(menu.actions().size(), 3);
    EXPECT_EQ(COwnerDrawMenu::CommandId(menu.actions()[2]), 0x8102u);
    EXPECT_TRUE(menu.actions()[1]->isChecked()) << "the selected item is checked";
    EXPECT_FALSE(menu.actions()[0]->isChecked());
    const QSize item = menu.MeasureItem(menu.actions()[1]);
    EXPECT_EQ(item.height(), 27);
    EXPECT_EQ(item.width(), 24 + 10 + menu.fontMetrics().horizontalAdvance(QStringLiteral("형광펜")) + 10);

    // Painted: the checked row on the selection colour, the image's first frame at its left.
    menu.popup(QPoint(0, 0));
    ASSERT_TRUE(WaitFor([&] { return menu.isVisible(); }));
    const QImage shot = menu.grab().toImage();
    const QRect checked = menu.actionGeometry(menu.actions()[1]);
    const QRect plain = menu.actionGeometry(menu.actions()[0]);
    EXPECT_EQ(checked.height(), 27);
    EXPECT_EQ(shot.pixelColor(checked.right() - 3, checked.center().y()), QColor(204, 223, 253));
    EXPECT_EQ(shot.pixelColor(plain.right() - 3, plain.center().y()), QColor(241, 241, 241));
    EXPECT_EQ(shot.pixelColor(plain.left() + 5, plain.center().y()), strips[0].pixelColor(5, 12));
    menu.close();

    // Choosing the item that is already selected still tells the parent.
    WhenMenuOpens([](QMenu* open) {
        open->setActiveAction(open->actions()[1]);
        Key(open, Qt::Key_Return);
    });
    combo.click();
    EXPECT_FALSE(combo.IsMenuOpen());
    EXPECT_EQ(combo.GetCurSel(), 1);
    EXPECT_EQ(Codes(parent), (std::vector<UINT>{CBN_SELCHANGE}));

    // Another item.
    WhenMenuOpens([](QMenu* open) {
        open->setActiveAction(open->actions()[2]);
        Key(open, Qt::Key_Return);
    });
    combo.click();
    EXPECT_EQ(combo.GetCurSel(), 2);
    EXPECT_EQ(Codes(parent), (std::vector<UINT>{CBN_SELCHANGE, CBN_SELCHANGE}));
    EXPECT_EQ(ShownAt({5, 12}), strips[2].pixelColor(5, 12));

    // Dismissed: nothing.
    WhenMenuOpens([](QMenu* open) { Key(open, Qt::Key_Escape); });
    combo.click();
    EXPECT_EQ(Codes(parent).size(), 2u);
}

TEST_F(DropDownTest, AnEmptyDropDownOpensAnEmptyList)
{
    bool opened = false;
    WhenMenuOpens([&](QMenu* open) {
        opened = true;
        EXPECT_TRUE(open->actions().isEmpty());
        open->close();
    });
    combo.click();
    EXPECT_TRUE(opened);
    EXPECT_TRUE(Codes(parent).empty());
}

TEST(NewMenu, RowsCarryTheirLineSamples)
{
    LoadInkvaleSkin(1042);
    CNewMenu menu;
    menu.m_rcItem = RECT{0, 0, 120, 20};
    menu.m_rcMargins = RECT{15, 2, 2, 2};
    menu.SetBackColors(RGB(255, 255, 255), RGB(204, 223, 253), RGB(230, 230, 230), RGB(180, 200, 240));
    menu.SetTextColors(RGB(0, 0, 0), RGB(160, 160, 160), RGB(0, 0, 128));
    menu.ApplyBackground();
    for (UINT width = 1; width <= 3; ++width)
        menu.AppendItem(MF_OWNERDRAW | (width == 2 ? MF_CHECKED : 0), 5631 + width, QString::number(width), width * 2);
    menu.AppendItem(MF_SEPARATOR | MF_OWNERDRAW, 0, QString(), 0);
    menu.AddCommand(MF_OWNERDRAW, 5640, QStringLiteral("x"));  // not appended through AppendItem
    EXPECT_EQ(menu.LineWidth(5633), 4u);
    EXPECT_EQ(menu.LineWidth(5640), 0u);
    EXPECT_EQ(menu.MeasureItem(menu.actions()[0]), QSize(120, 20));
    EXPECT_EQ(menu.MeasureItem(menu.actions()[3]), QSize(120, 10)) << "a separator";

    const auto draw = [&](int index, UINT state) {
        QImage item(120, 20, QImage::Format_ARGB32_Premultiplied);
        item.fill(Qt::transparent);
        QPainter painter(&item);
        menu.DrawItem(painter, menu.actions()[index], QRect(0, 0, 120, 20), state);
        return item;
    };
    const QColor ink = ToQColor(GetSysColor(COLOR_WINDOWTEXT));
    const QImage third = draw(2, 0);
    EXPECT_EQ(third.pixelColor(69, 10), ink) << "the 6-pixel line starts at 69";
    EXPECT_EQ(third.pixelColor(110, 7), ink);
    EXPECT_NE(third.pixelColor(111, 10), ink) << "and ends 9 short of the right edge";
    EXPECT_NE(third.pixelColor(90, 6), ink) << "6 pixels high, centred";
    EXPECT_EQ(third.pixelColor(100, 1), QColor(255, 255, 255));
    EXPECT_EQ(draw(2, ODS_SELECTED).pixelColor(100, 1), QColor(204, 223, 253));
    EXPECT_EQ(draw(1, ODS_CHECKED).pixelColor(100, 1), QColor(230, 230, 230));
    EXPECT_EQ(draw(1, ODS_CHECKED | ODS_SELECTED).pixelColor(100, 2), QColor(180, 200, 240));
    EXPECT_NE(draw(4, 0).pixelColor(90, 10), ink) << "no sample for a command it does not know";

    // In the open menu the checked row shows checked.
    menu.popup(QPoint(0, 0));
    ASSERT_TRUE(WaitFor([&] { return menu.isVisible(); }));
    EXPECT_EQ(menu.actionGeometry(menu.actions()[3]).height(), 10);
    const QImage shot = menu.grab().toImage();
    const QRect checked = menu.actionGeometry(menu.actions()[1]);
    EXPECT_EQ(shot.pixelColor(checked.left() + 100, checked.top() + 2), QColor(230, 230, 230));
    menu.close();
}
