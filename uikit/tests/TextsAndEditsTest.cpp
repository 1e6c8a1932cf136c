// The owner-drawn static text and the text tool's edit.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>

#include "KitTestSupport.h"
#include "uikit/EditTextEx.h"
#include "uikit/StaticColorEx.h"
#include "uikit/SysColors.h"

using namespace kittest;

namespace {

// The leftmost and rightmost columns holding `ink`.
std::pair<int, int> InkSpan(const QImage& image, const QColor& ink)
{
    int left = -1;
    int right = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixelColor(x, y) == ink) {
                if (left < 0)
                    left = x;
                right = x;
            }
    return {left, right};
}

}  // namespace

TEST(StaticColorEx, AlignmentAndLines)
{
    QWidget parent;
    parent.resize(300, 100);
    CStaticColorEx label;
    ASSERT_TRUE(label.Create(QStringLiteral("가나다"), WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, {0, 0, 300, 40}, &parent, 7));
    EXPECT_EQ(label.GetFormat(), DT_CENTER | DT_VCENTER | DT_SINGLELINE) << "starts centred on one line";
    label.SetTextColor(RGB(200, 0, 0));
    QFont font = label.font();
    font.setPixelSize(20);
    label.setFont(font);
    const QColor ink(200, 0, 0);

    label.SetTextAlign(0);
    const auto left = InkSpan(Render(label), ink);
    EXPECT_LT(left.first, 10);
    label.SetTextAlign(2);
    const auto right = InkSpan(Render(label), ink);
    EXPECT_GT(right.second, 290);
    label.SetTextAlign(5);  // any other value centres
    EXPECT_EQ(label.GetFormat() & (DT_CENTER | DT_RIGHT), DT_CENTER);
    const auto centre = InkSpan(Render(label), ink);
    EXPECT_NEAR((centre.first + centre.second) / 2, 150, 3);

    label.SetMultiLine(TRUE);
    EXPECT_EQ(label.GetFormat() & DT_SINGLELINE, 0u);
    label.SetMultiLine(FALSE);
    EXPECT_EQ(label.GetFormat() & DT_SINGLELINE, DT_SINGLELINE);
    EXPECT_TRUE(label.testAttribute(Qt::WA_TransparentForMouseEvents)) << "without SS_NOTIFY";
}

TEST(StaticColorEx, FillsAndOutlines)
{
    QWidget parent;
    CStaticColorEx label;
    label.Create(QString(), WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, {0, 0, 40, 30}, &parent, 7);

    label.SetBackground(CStaticColorEx::kFrameRect, RGB(10, 20, 30), CLR_NONE_KIT);
    QImage image = Render(label);
    EXPECT_EQ(image.pixelColor(0, 0), QColor(10, 20, 30)) << "filled without an outline";
    EXPECT_EQ(image.pixelColor(20, 15), QColor(10, 20, 30));

    label.SetBackground(CStaticColorEx::kFrameRect, RGB(10, 20, 30), RGB(200, 0, 0));
    image = Render(label);
    EXPECT_EQ(image.pixelColor(0, 0), QColor(200, 0, 0)) << "a one-pixel outline";
    EXPECT_EQ(image.pixelColor(39, 29), QColor(200, 0, 0));
    EXPECT_EQ(image.pixelColor(1, 1), QColor(10, 20, 30));

    label.SetBackground(CStaticColorEx::kFrameRound, RGB(10, 20, 30), RGB(200, 0, 0));
    image = Render(label);
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "rounded corners";
    EXPECT_EQ(image.pixelColor(20, 15), QColor(10, 20, 30));

    label.SetBackground(7, RGB(10, 20, 30), RGB(200, 0, 0));
    EXPECT_EQ(Render(label).pixelColor(20, 15).alpha(), 0) << "other kinds draw nothing";
}

TEST(StaticColorEx, ChangingTheTextOverASkinLeavesNoTrace)
{
    // A parent that paints a skin; the label is transparent over it.
    class Skinned : public QWidget {
    protected:
        void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(244, 245, 247)); }
    } parent;
    parent.resize(200, 40);
    CStaticColorEx label;
    label.Create(QStringLiteral("WWWWWWWWWWWWWWWW"), WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, {0, 0, 200, 40}, &parent, 7);
    label.SetTextAlign(0);
    label.SetTextColor(RGB(0, 0, 0));
    parent.show();
    const auto before = InkSpan(Render(parent), Qt::black);
    label.SetWindowText(QStringLiteral("i"));
    const auto after = InkSpan(Render(parent), Qt::black);
    EXPECT_GT(before.second, 100);
    EXPECT_LT(after.second, 20) << "the old, longer text is gone";
    EXPECT_EQ(label.GetWindowText(), QStringLiteral("i"));
}

namespace {

class EditTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LoadBoardSkin(1042);
        parent.resize(300, 120);
        ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_WANTRETURN,
                                {0, 0, 300, 120}, &parent, 10500));
    }

    QWidget parent;
    int fitted = 0;
    CEditTextEx edit{&parent, [this] { ++fitted; }};
};

}  // namespace

TEST_F(EditTextTest, StartsWithItsFaceSizeAndLimit)
{
    EXPECT_EQ(edit.GetLimitText(), 128);
    EXPECT_EQ(edit.GetFace(), LangText(1002));
    EXPECT_EQ(edit.GetPointSize(), 10);
    EXPECT_EQ(edit.palette().color(QPalette::Base), QColor(233, 248, 254));
    EXPECT_EQ(edit.currentCharFormat().fontPointSize(), 10);
}

TEST_F(EditTextTest, TheHundredAndTwentyNinthCharacterIsRefused)
{
    for (int i = 0; i < 128; ++i)
        edit.textCursor().insertText(QStringLiteral("가"));
    EXPECT_EQ(edit.GetTextLength(), 128);
    edit.textCursor().insertText(QStringLiteral("나"));
    EXPECT_EQ(edit.GetTextLength(), 128) << "the 129th is refused";
    EXPECT_FALSE(edit.toPlainText().contains(QStringLiteral("나")));

    // A paste that would pass the limit keeps only what fits.
    edit.clear();
    edit.textCursor().insertText(QString(120, QLatin1Char('x')));
    auto* data = new QMimeData;
    data->setText(QString(20, QLatin1Char('y')));
    QGuiApplication::clipboard()->setMimeData(data);
    edit.paste();
    EXPECT_EQ(edit.GetTextLength(), 128);
    EXPECT_EQ(edit.toPlainText().count(QLatin1Char('y')), 8);
}

TEST_F(EditTextTest, PastedTextTakesTheEditsOwnFormat)
{
    edit.SetTextFormat(L"DejaVu Sans", 24, RGB(200, 0, 0), TRUE, FALSE, TRUE);
    edit.textCursor().insertText(QStringLiteral("abc"));
    auto* data = new QMimeData;
    data->setHtml(QStringLiteral("<span style=\"font-family:DejaVu Serif; font-size:8pt; color:#00ff00\">pasted</span>"));
    data->setText(QStringLiteral("pasted"));
    QGuiApplication::clipboard()->setMimeData(data);
    Key(&edit, Qt::Key_V, Qt::ControlModifier);
    QTextCursor cursor(edit.document());
    for (int i = 0; i < edit.GetTextLength(); ++i) {
        cursor.setPosition(i + 1);
        const QTextCharFormat format = cursor.charFormat();
        EXPECT_EQ(format.fontFamilies().toStringList().value(0), QStringLiteral("DejaVu Sans")) << i;
        EXPECT_EQ(format.fontPointSize(), 24) << i;
        EXPECT_EQ(format.foreground().color(), QColor(200, 0, 0)) << i;
        EXPECT_EQ(format.fontWeight(), QFont::Bold) << i;
        EXPECT_TRUE(format.fontUnderline()) << i;
        EXPECT_FALSE(format.fontItalic()) << i;
    }
    EXPECT_EQ(edit.toPlainText(), QStringLiteral("abcpasted"));
}

TEST_F(EditTextTest, FormatDescriptionFollowsTheFormat)
{
    edit.SetTextFormat(L"NanumGothic", 12, RGB(0, 0, 255), TRUE, TRUE, FALSE);
    const LOGFONTW& font = edit.GetLogFont();
    EXPECT_EQ(std::u16string(font.lfFaceName), u"NanumGothic");
    EXPECT_EQ(font.lfHeight, -(12 * edit.logicalDpiY() + 36) / 72);
    EXPECT_EQ(font.lfWeight, FW_BOLD);
    EXPECT_EQ(font.lfItalic, 1);
    EXPECT_EQ(font.lfUnderline, 0);
    edit.SetTextFormat(L"NanumGothic", 12, RGB(0, 0, 255), FALSE, FALSE, TRUE);
    EXPECT_EQ(edit.GetLogFont().lfWeight, 0);
    EXPECT_EQ(edit.GetLogFont().lfUnderline, 1);
    edit.SetFontFace(L"DejaVu Serif");
    EXPECT_EQ(std::u16string(edit.GetLogFont().lfFaceName), u"DejaVu Serif");
    EXPECT_EQ(edit.GetTextColour(), RGB(0, 0, 255)) << "the face alone changes";
}

TEST_F(EditTextTest, EscFitsTheOwnerAndFocusSwitchesTheInputMethod)
{
    Key(&edit, Qt::Key_Escape);
    EXPECT_EQ(fitted, 1);
    QFocusEvent focus(QEvent::FocusIn, Qt::OtherFocusReason);
    QApplication::sendEvent(&edit, &focus);
    EXPECT_EQ(edit.property("typeshiftMode").toUInt(), 8u);
    EXPECT_EQ(edit.property("typeshiftValue").toUInt(), 0u);
    EXPECT_FALSE(edit.property("typeshiftOpen").toBool());
}
