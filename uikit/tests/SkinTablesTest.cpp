#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>
#include <filesystem>

#include "platform/SpecialFolders.h"
#include "testing/TestFolder.h"
#include "uikit/BoardSkinTables.h"
#include "uikit/Language.h"

namespace {

// Points the program folder somewhere else for one test.
class ProgramFolderOverride {
public:
    explicit ProgramFolderOverride(const std::string& folder) { setenv("VARSK_PROGRAM_DIR", folder.c_str(), 1); }
    ~ProgramFolderOverride() { unsetenv("VARSK_PROGRAM_DIR"); }
};

// The board's tables, loaded from the program folder.
void LoadBoardSkin()
{
    InitSkinTables(BoardSkinTables());
    InitSkinResources();
}

}  // namespace

TEST(CalcAnchoredRect, EveryAnchorCodeOnEveryEdge)
{
    // Bounds not at (0, 0), so that each rule shows which edges it adds.
    const RECT bounds{10, 20, 410, 187};
    const struct {
        int anchor;
        int offset;
        int horizontal;  // result for the left and right edges
        int vertical;    // result for the top and bottom edges
    } cases[] = {
        {0, 7, 7, 7},                                    // absolute
        {1, 7, 10 + 7, 7},                               // from the left; absolute vertically
        {2, 7, 7, 20 + 7},                               // from the top; absolute horizontally
        {3, 7, 10 + 410 - 7, 7},                         // from the right edge
        {4, 7, 7, 20 + 187 - 7},                         // from the bottom edge
        {5, 7, 10 + 200 + 7, 20 + 83 + 7},               // centre and middle (167 / 2 = 83)
        {5, -9, 10 + 200 - 9, 20 + 83 - 9},
        {6, 7, 7, 7},                                    // any other code is absolute
        {-1, 7, 7, 7},
    };
    for (const auto& c : cases) {
        for (int edge = 0; edge < 4; ++edge) {
            RECT anchors{0, 0, 0, 0};
            RECT offsets{0, 0, 0, 0};
            (&anchors.left)[edge] = c.anchor;
            (&offsets.left)[edge] = c.offset;
            RECT out{-1, -1, -1, -1};
            CalcAnchoredRect(bounds, offsets, out, anchors);
            const int expected = edge % 2 == 0 ? c.horizontal : c.vertical;
            EXPECT_EQ((&out.left)[edge], expected) << "edge " << edge << " anchor " << c.anchor;
        }
    }
}

TEST(CalcAnchoredRect, DesignedExamples)
{
    RECT out;
    CalcAnchoredRect(RECT{0, 0, 400, 167}, RECT{98, 45, 0, 0}, out, RECT{3, 4, 0, 0});
    EXPECT_EQ(out, (RECT{302, 122, 0, 0}));
    CalcAnchoredRect(RECT{0, 0, 400, 167}, RECT{-10, -10, 10, 10}, out, RECT{5, 5, 5, 5});
    EXPECT_EQ(out, (RECT{190, 73, 210, 93}));
    CalcAnchoredRect(RECT{0, 0, 399, 165}, RECT{0, 0, 0, 0}, out, RECT{5, 5, 5, 5});
    EXPECT_EQ(out, (RECT{199, 82, 199, 82})) << "halving truncates";
}

TEST(SkinTables, LayoutRowsOfTheBoard)
{
    LoadBoardSkin();
    for (int id = 4097; id <= 4161; ++id)
        EXPECT_EQ(GetSkinLayout(id).id, id);
    const SkinLayoutItem& button = GetSkinLayout(4102);
    EXPECT_EQ(button.cx, 312);
    EXPECT_EQ(button.cy, 23);
    EXPECT_EQ(button.frames, 4);
    EXPECT_EQ(button.cx / button.frames, 78);
    EXPECT_EQ(button.Anchors(), (RECT{3, 4, 0, 0}));
    EXPECT_EQ(button.Offsets(), (RECT{183, 45, 0, 0}));
    ASSERT_NE(button.bitmap, nullptr);
    EXPECT_EQ(button.bitmap, GetSkinImage(kSkinBasicButtonSmall).bitmap);
    EXPECT_EQ(button.colour, kSkinNoColour);

    const SkinLayoutItem& box = GetSkinLayout(4097);
    EXPECT_EQ(box.captionColour, RGB(47, 75, 125));
    EXPECT_EQ(box.captionColour2, RGB(113, 143, 202));
    EXPECT_EQ(box.bitmap, nullptr);
    EXPECT_EQ(GetSkinLayout(4141).cx, 870);
    EXPECT_EQ(GetSkinLayout(4141).bitmap, GetSkinImage(kSkinCommonPopupBg).bitmap);
    EXPECT_EQ(GetSkinLayout(4152).x, 70);
    EXPECT_EQ(GetSkinLayout(4152).y, 49);
    EXPECT_EQ(GetSkinLayout(4152).Anchors(), (RECT{1, 2, 3, 4}));
    EXPECT_EQ(GetSkinLayout(4161).bitmap, GetSkinImage(kSkinToolPage).bitmap);

    // The strips are as wide as the rows that show them say.
    for (const int id : {4102, 4103, 4106, 4110, 4121, 4127, 4145}) {
        const SkinLayoutItem& row = GetSkinLayout(id);
        ASSERT_NE(row.bitmap, nullptr) << id;
        EXPECT_EQ(row.bitmap->width(), row.cx) << id;
        EXPECT_EQ(row.bitmap->height(), row.cy) << id;
    }
    for (const int outside : {4096, 4162, 0, -1})
        EXPECT_EQ(GetSkinLayout(outside).id, 0) << outside;
}

TEST(SkinTables, EveryPictureOfTheTablesIsInstalledAndSplitsIntoItsFrames)
{
    LoadBoardSkin();
    const SkinTableSet& tables = BoardSkinTables();
    for (const SkinImageEntry& entry : tables.images) {
        const SkinImage& slot = GetSkinImage(entry.index);
        ASSERT_NE(slot.bitmap, nullptr) << QString::fromWCharArray(entry.path).toStdString();
        EXPECT_EQ(slot.frames, entry.frames);
        EXPECT_EQ(slot.bitmap->width() % entry.frames, 0) << QString::fromWCharArray(entry.path).toStdString();
        EXPECT_TRUE(slot.bitmap->hasAlphaChannel()) << "no background colour: transparency kept";
    }
    EXPECT_FALSE(GetSkinIcon().isNull());
    EXPECT_EQ(GetSkinImage(kSkinBoardIcon).frames, 1);
    EXPECT_FALSE(GetSkinCursor()) << "the board names no cursor file";
    EXPECT_EQ(GetSkinImage(kSkinBoardCursor).bitmap, nullptr);
    EXPECT_EQ(GetSkinImage(99).bitmap, nullptr);
}

TEST(SkinTables, AMissingPictureLeavesItsSlotEmptyAndTheLayoutWithoutIt)
{
    TestFolder folder;
    std::filesystem::copy(std::filesystem::path(platform::MovableProgramFolder()) / "skins", folder / "skins",
                          std::filesystem::copy_options::recursive);
    std::filesystem::remove(folder / "skins/button/basic/basic_button.png");
    TestFolder::Write(folder / "skins/button/basic/basic_button_large.png", "not a picture");
    {
        ProgramFolderOverride program(folder.Path().string());
        LoadBoardSkin();
    }
    EXPECT_EQ(GetSkinImage(kSkinBasicButton).bitmap, nullptr);
    EXPECT_EQ(GetSkinImage(kSkinBasicButton).frames, 0);
    EXPECT_EQ(GetSkinImage(kSkinBasicButtonLarge).bitmap, nullptr);
    EXPECT_NE(GetSkinImage(kSkinBasicButtonSmall).bitmap, nullptr);
    const SkinLayoutItem& row = GetSkinLayout(4106);
    EXPECT_EQ(row.bitmap, nullptr);
    EXPECT_EQ(row.frames, 0);
    EXPECT_EQ(row.cx, 376) << "the size still comes from the row";
}

TEST(SkinTables, TheLayoutKeepsThePicturesOfItsFirstUse)
{
    InitSkinTables(BoardSkinTables());
    EXPECT_EQ(GetSkinLayout(4102).bitmap, nullptr);
    InitSkinResources();
    EXPECT_EQ(GetSkinLayout(4102).bitmap, nullptr) << "filled once, before the pictures";
    InitSkinTables(BoardSkinTables());
    InitSkinResources();
    EXPECT_NE(GetSkinLayout(4102).bitmap, nullptr);
    FreeSkinResources();
    EXPECT_EQ(GetSkinImage(kSkinBasicButtonSmall).bitmap, nullptr);
}

TEST(SkinTables, ABackgroundColourFillsTransparentPixels)
{
    TestFolder folder;
    QImage picture(4, 2, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    picture.setPixelColor(0, 0, QColor(0, 0, 255));
    std::filesystem::create_directories(folder / "skins");
    ASSERT_TRUE(picture.save(QString::fromStdString((folder / "skins/p.png").string())));
    const SkinImageEntry images[] = {{1, RGB(255, 0, 0), 0, L"/skins/p.png"}, {2, kSkinNoColour, 1, L"/skins/p.png"}};
    const SkinTableSet tables{images, {1, kSkinNoColour, 2, L"/skins/p.png"}, {-1, 0, 3, L"/skins/p.png"}, {}, {}};
    {
        ProgramFolderOverride program(folder.Path().string());
        InitSkinTables(tables);
        InitSkinResources();
    }
    const QImage* coloured = GetSkinImage(0).bitmap;
    const QImage* clear = GetSkinImage(1).bitmap;
    ASSERT_TRUE(coloured && clear);
    EXPECT_EQ(coloured->pixelColor(0, 0), QColor(0, 0, 255));
    EXPECT_EQ(coloured->pixelColor(1, 0), QColor(255, 0, 0));
    EXPECT_EQ(clear->pixelColor(1, 0).alpha(), 0);
    EXPECT_EQ(GetSkinImage(1).frames, 2);
    EXPECT_EQ(GetSkinImage(0).colour, RGB(255, 0, 0));
    EXPECT_TRUE(GetSkinCursor()) << "a cursor entry with a file loads";
}

TEST(SkinTables, FontsAreMadeOnFirstUseAndAgainAfterALanguageChange)
{
    LoadBoardSkin();
    ChangeSkinLanguage(1042);
    const int dpi = static_cast<int>(QGuiApplication::primaryScreen()->logicalDotsPerInchY());
    SkinFont& bold = GetSkinFont(2);
    ASSERT_TRUE(bold.font);
    EXPECT_EQ(bold.pointSize, 10);
    EXPECT_EQ(bold.weight, 700);
    EXPECT_EQ(bold.font->pixelSize(), (10 * dpi + 36) / 72);
    EXPECT_EQ(bold.font->weight(), QFont::Bold);
    EXPECT_EQ(bold.font->family().toStdWString(), LangText(200));
    EXPECT_EQ(GetSkinFont(0).font->weight(), QFont::Normal);
    EXPECT_EQ(GetSkinFont(3).pointSize, 13);
    EXPECT_FALSE(GetSkinFont(4).font) << "only four fonts";

    ChangeSkinLanguage(1041);
    EXPECT_EQ(UILanguageId(), 1041);
    EXPECT_EQ(GetSkinFontFace(), L"Noto Sans CJK JP");
    SkinFont& again = GetSkinFont(2);
    ASSERT_TRUE(again.font);
    EXPECT_EQ(again.font->family(), QStringLiteral("Noto Sans CJK JP"));
    EXPECT_EQ(again.font->weight(), QFont::Bold);
    EXPECT_EQ(again.pointSize, 10);
    ChangeSkinLanguage(1042);
}

TEST(SkinTables, ReleasedTablesAreEmptyUntilTakenAgain)
{
    LoadBoardSkin();
    ASSERT_NE(GetSkinImage(kSkinCommonPopupBg).bitmap, nullptr);
    ReleaseSkinTables();
    EXPECT_EQ(GetSkinImage(kSkinCommonPopupBg).bitmap, nullptr);
    EXPECT_EQ(GetSkinLayout(4104).id, 0);
    EXPECT_FALSE(GetSkinFont(0).font.has_value());
    LoadBoardSkin();
    EXPECT_NE(GetSkinImage(kSkinCommonPopupBg).bitmap, nullptr);
    EXPECT_EQ(GetSkinLayout(4104).id, 4104);
}
