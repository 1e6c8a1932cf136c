// The geometry board's skin tables over the skin pictures in the program folder, its
// fonts across a language change, and the popups' drag by the title band.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include "planiform/PlaniformSkin.h"
#include "platform/ui/RectConvert.h"
#include "uikit/CommonPopup.h"
#include "uikit/Language.h"

namespace {

void LoadPlaniformSkin(LANGID language = 1042)
{
    InitSkinTables(PlaniformSkinTables());
    ChangeSkinLanguage(language);
    InitSkinResources();
}

void Mouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void MoveTo(QWidget* widget, QPoint at, Qt::MouseButtons buttons)
{
    QMouseEvent event(QEvent::MouseMove, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::NoButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

class GgbPopup : public CCommonPopup {
public:
    explicit GgbPopup(bool drag) : CCommonPopup(22003, nullptr)
    {
        m_frameSkin = kGgbPopupSkin;
        m_bDragByCaption = drag ? 1 : 0;
    }
};

}  // namespace

TEST(PlaniformSkin, PicturesLoadAndLayoutRowsCarryThem)
{
    LoadPlaniformSkin();
    for (const int slot : {kGgbSkinPopupBg, kGgbSkinBasicButton, kGgbSkinClientIcon, kGgbSkinClientMax,
                           kGgbSkinClientMin, kGgbSkinClientClose}) {
        const SkinImage& image = GetSkinImage(slot);
        ASSERT_NE(image.bitmap, nullptr) << "slot " << slot;
        EXPECT_EQ(image.frames, slot == kGgbSkinPopupBg ? 1 : 4) << "slot " << slot;
    }
    EXPECT_FALSE(GetSkinIcon().isNull());
    EXPECT_FALSE(GetSkinCursor().has_value());

    // The viewer's close button: 25 pixels left of the client's right edge, 9 below its top.
    const RECT client{0, 0, 640, 480};
    const RECT close = CalcAnchoredRect(client, GetSkinLayout(4100));
    EXPECT_EQ(close.left, 640 - 25);
    EXPECT_EQ(close.top, 9);
    EXPECT_EQ(GetSkinLayout(4100).bitmap, GetSkinImage(kGgbSkinClientClose).bitmap);
    // The wait dialog's button and the document menu's button from the bottom edge.
    EXPECT_EQ(CalcAnchoredRect(client, GetSkinLayout(4106)).left, 145);
    EXPECT_EQ(CalcAnchoredRect(client, GetSkinLayout(4106)).top, 85);
    EXPECT_EQ(CalcAnchoredRect(client, GetSkinLayout(4101)).top, 480 - 33);
    EXPECT_EQ(GetSkinLayout(4106).bitmap, GetSkinImage(kGgbSkinBasicButton).bitmap);

    for (const int id : {4107, 4112, 4116, 4125}) {
        const SkinLayoutItem& dialog = GetSkinLayout(id);
        EXPECT_EQ(dialog.id, id);
        EXPECT_EQ(dialog.bitmap, GetSkinImage(kGgbSkinPopupBg).bitmap) << id;
        EXPECT_EQ(dialog.captionColour, RGB(47, 75, 125)) << id;
        EXPECT_EQ(dialog.captionColour2, RGB(113, 142, 202)) << id;
    }
    EXPECT_EQ(GetSkinLayout(4116).cx, 595);
    EXPECT_EQ(GetSkinLayout(4116).cy, 390);
    EXPECT_EQ(GetSkinLayout(4105).bitmap, nullptr);
    EXPECT_EQ(GetSkinLayout(4105).offsetRight, 300);
    EXPECT_EQ(GetSkinLayout(4128).offsetLeft, 254);
    EXPECT_EQ(GetSkinLayout(4129).id, 0) << "beyond the table";
}

TEST(PlaniformSkin, FontsAreMadeOnceAndAgainAfterALanguageChange)
{
    LoadPlaniformSkin(1042);
    const int sizes[][2] = {{8, 400},  {9, 400},  {10, 400}, {12, 400}, {18, 400},
                            {9, 700},  {10, 700}, {13, 700}, {18, 700}, {24, 700}};
    for (int i = 0; i < 10; ++i) {
        const SkinFont& font = GetSkinFont(i);
        EXPECT_EQ(font.pointSize, sizes[i][0]) << i;
        EXPECT_EQ(font.weight, sizes[i][1]) << i;
        ASSERT_TRUE(font.font.has_value()) << i;
    }
    EXPECT_FALSE(GetSkinFont(10).font.has_value());

    SkinFont& first = GetSkinFont(1);
    const QFont* made = &*first.font;
    EXPECT_EQ(first.font->family().toStdWString(), LangText(200));
    EXPECT_EQ(&GetSkinFont(1), &first);
    EXPECT_EQ(&*GetSkinFont(1).font, made) << "made once";

    ChangeSkinLanguage(1041);
    EXPECT_FALSE(first.font.has_value()) << "dropped by the language change";
    const SkinFont& again = GetSkinFont(1);
    ASSERT_TRUE(again.font.has_value());
    EXPECT_EQ(again.font->family().toStdWString(), LangText(200));
    EXPECT_NE(again.font->family(), QStringLiteral("NanumBarunGothic")) << "the Japanese face";
    ChangeSkinLanguage(1042);
}

TEST(PlaniformSkin, ThePopupsTitleBandDragsOnlyWithTheDragFlag)
{
    LoadPlaniformSkin();
    const struct {
        bool drag;
        int y;
        bool moves;
    } cases[] = {{true, 32, true}, {true, 33, false}, {false, 32, false}, {false, 5, false}};
    for (const auto& c : cases) {
        GgbPopup popup(c.drag);
        popup.Create();
        popup.setGeometry(100, 100, 300, 160);
        Mouse(&popup, QEvent::MouseButtonPress, {150, c.y}, Qt::LeftButton);
        QApplication::processEvents();  // the posted caption press
        MoveTo(&popup, {200, c.y + 30}, Qt::LeftButton);
        Mouse(&popup, QEvent::MouseButtonRelease, {200, c.y + 30}, Qt::NoButton);
        EXPECT_EQ(popup.pos(), c.moves ? QPoint(150, 130) : QPoint(100, 100)) << "drag " << c.drag << ", y " << c.y;
        EXPECT_EQ(popup.GetCaptionRect(), (RECT{24, 6, 276, 28})) << "the size still shapes the band";
        popup.DestroyWindow();
    }
}
