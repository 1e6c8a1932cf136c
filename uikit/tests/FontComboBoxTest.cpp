// The face list: one entry per name, sorted, filtered by kind, selected exactly.
#include <gtest/gtest.h>

#include "KitTestSupport.h"
#include "uikit/FontComboBox.h"

using namespace kittest;

namespace {

// A face list over a fixed set of installed fonts.
class FixedFonts : public CFontComboBox {
public:
    using CFontComboBox::CFontComboBox;

protected:
    std::vector<FontInfo> EnumerateFonts() const override
    {
        return {
            {QStringLiteral("Gulim"), 129, 0, TRUETYPE_FONTTYPE},
            {QStringLiteral("Arial"), 0, 0, TRUETYPE_FONTTYPE},
            {QStringLiteral("Arial"), 161, 0, TRUETYPE_FONTTYPE},  // the same face in another character set
            {QStringLiteral("Fixedsys"), 0, 0, RASTER_FONTTYPE},
            {QStringLiteral("Printer Sans"), 0, 0, DEVICE_FONTTYPE},
            {QStringLiteral("Batang"), 129, 0, TRUETYPE_FONTTYPE},
            {QStringLiteral("Symbolic"), 2, 0, TRUETYPE_FONTTYPE, true},
        };
    }
};

QStringList Names(const QComboBox& combo)
{
    QStringList names;
    for (int i = 0; i < combo.count(); ++i)
        names << combo.itemText(i);
    return names;
}

}  // namespace

TEST(FontComboBox, EachNameOnceSortedAndFilteredByKind)
{
    QWidget dialog;
    FixedFonts combo(&dialog);
    combo.OnInitControl();
    EXPECT_EQ(Names(combo), (QStringList{"Arial", "Batang", "Fixedsys", "Gulim", "Printer Sans", "Symbolic"}));
    EXPECT_EQ(combo.GetFontInfo(0)->charSet, 0) << "the first record of a face is kept";
    EXPECT_TRUE(CFontComboBox::DrawUsingFont());

    combo.setProperty("MFCComboBox_ShowRasterTypeFonts", false);
    combo.setProperty("MFCComboBox_ShowDeviceTypeFonts", false);
    combo.setProperty("MFCComboBox_DrawUsingFont", false);
    combo.OnInitControl();
    EXPECT_EQ(Names(combo), (QStringList{"Arial", "Batang", "Gulim", "Symbolic"}));
    EXPECT_FALSE(CFontComboBox::DrawUsingFont());
    combo.setProperty("MFCComboBox_ShowTrueTypeFonts", false);
    combo.setProperty("MFCComboBox_ShowRasterTypeFonts", true);
    combo.OnInitControl();
    EXPECT_EQ(Names(combo), (QStringList{"Fixedsys"}));
    CFontComboBox::DrawUsingFont() = true;
}

TEST(FontComboBox, SelectsAFaceExactly)
{
    QWidget dialog;
    FixedFonts combo(&dialog);
    combo.OnInitControl();
    EXPECT_TRUE(combo.SelectFont(QStringLiteral("Gulim")));
    EXPECT_EQ(combo.currentText(), QStringLiteral("Gulim"));
    EXPECT_FALSE(combo.SelectFont(QStringLiteral("gulim"))) << "case matters";
    EXPECT_FALSE(combo.SelectFont(QStringLiteral("Nowhere")));
    EXPECT_EQ(combo.currentText(), QStringLiteral("Gulim")) << "nothing changed";
}

TEST(FontComboBox, ListsTheInstalledFontsAndDrawsThem)
{
    LoadBoardSkin();
    QWidget dialog;
    dialog.resize(300, 200);
    CFontComboBox combo(&dialog);
    combo.setGeometry(0, 0, 200, 24);
    combo.OnInitControl();
    ASSERT_GT(combo.count(), 0);
    EXPECT_TRUE(combo.SelectFont(QStringLiteral("DejaVu Sans")));
    EXPECT_EQ(combo.GetFontInfo(combo.currentIndex())->fontType, TRUETYPE_FONTTYPE);
    QStringList names = Names(combo);
    names.removeDuplicates();
    EXPECT_EQ(names.size(), combo.count()) << "no name twice";
    EXPECT_EQ(combo.cursor().shape(), Qt::ArrowCursor);
    dialog.show();
    const QImage image = Render(dialog);
    EXPECT_FALSE(image.isNull());
}
