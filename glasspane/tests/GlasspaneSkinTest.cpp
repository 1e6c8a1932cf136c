// The desktop board's skin as the program folder serves it: pictures and icon, no
// cursor, the layout rows the windows read and those that follow their patterns, fonts
// at 96 pixels per inch, and null for keys and indices outside the tables.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <cstdlib>
#include <memory>

#include "glasspane/skin/GlasspaneSkin.h"

namespace {

using namespace glasspane;

class SkinEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "glasspane_skin_tests";
        static char* argv[] = {name, nullptr};
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        m_app = std::make_unique<QGuiApplication>(argc, argv);
    }
    void TearDown() override
    {
        FreeSkinResources();
        m_app.reset();
    }

private:
    std::unique_ptr<QGuiApplication> m_app;
};

const auto* g_env = ::testing::AddGlobalTestEnvironment(new SkinEnvironment);

TEST(GlasspaneSkin, LayoutReadBeforeTheSkinLoadsKeepsItsImagesEmpty)
{
    InitGlasspaneSkinTables();
    const SkinLayoutItem* close = glasspane::GetSkinLayout(4101);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->bitmap, nullptr);
    InitSkinResources();
    ASSERT_NE(GetSkinImage(kSkinClientClose).bitmap, nullptr) << "the picture is loaded now";
    EXPECT_EQ(glasspane::GetSkinLayout(4101)->bitmap, nullptr) << "the table was filled before: it stays so";
    EXPECT_EQ(glasspane::GetSkinLayout(4101)->frames, 0);
}

TEST(GlasspaneSkin, PicturesAndIconLoadFromTheProgramFolderWithoutACursor)
{
    InitGlasspaneSkinTables();
    InitSkinResources();
    const SkinTableSet& tables = GlasspaneSkinTables();
    ASSERT_EQ(tables.images.size(), 17u);
    for (int slot = 0; slot < 17; ++slot) {
        const SkinImage& image = GetSkinImage(slot);
        ASSERT_NE(image.bitmap, nullptr) << "slot " << slot;
        EXPECT_EQ(image.frames, tables.images[static_cast<std::size_t>(slot)].frames);
        EXPECT_EQ(tables.images[static_cast<std::size_t>(slot)].index, slot);
        EXPECT_EQ(image.bitmap->width() % image.frames, 0) << "slot " << slot;
    }
    EXPECT_FALSE(GetSkinIcon().isNull());
    EXPECT_FALSE(GetSkinCursor().has_value());
}

TEST(GlasspaneSkin, LayoutRowsTheWindowsReadAndThePatternsOfTheOthers)
{
    InitGlasspaneSkinTables();
    InitSkinResources();
    struct Row {
        int key;
        RECT size;  // x, y, width, height
        RECT anchors;
        RECT offsets;
        int image;  // skin slot, -1 none
        COLORREF caption;
        COLORREF caption2;
    };
    const Row rows[] = {
        {4097, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, -1, 0x7D4B2F, 0xCA8F71},
        {4098, {0, 0, 32, 32}, {1, 2, 0, 0}, {18, 45, 0, 0}, -1, 0, 0},
        {4099, {0, 0, 0, 0}, {1, 2, 0, 0}, {18, 50, 0, 0}, -1, 0, 0},
        {4100, {0, 0, 0, 0}, {3, 2, 0, 0}, {42, 7, 0, 0}, 7, 0, 0},
        {4101, {0, 0, 0, 0}, {3, 2, 0, 0}, {23, 9, 0, 0}, 15, 0, 0},
        {4102, {0, 0, 312, 23}, {3, 4, 0, 0}, {183, 45, 0, 0}, 3, 0, 0},
        {4103, {0, 0, 312, 23}, {3, 4, 0, 0}, {98, 45, 0, 0}, 3, 0, 0},
        {4104, {0, 0, 500, 100}, {0, 0, 0, 0}, {0, 0, 0, 0}, 1, 0x7D4B2F, 0xCA8F71},
        {4105, {0, 0, 0, 0}, {3, 2, 0, 0}, {25, 9, 0, 0}, 15, 0, 0},
        {4106, {0, 0, 376, 27}, {1, 2, 0, 0}, {0, 0, 0, 0}, 2, 0, 0},
        {4116, {0, 0, 370, 115}, {0, 0, 0, 0}, {0, 0, 0, 0}, 1, 0x7D4B2F, 0xCA8F71},
        {4120, {0, 0, 470, 280}, {0, 0, 0, 0}, {0, 0, 0, 0}, 1, 0x7D4B2F, 0xCA8F71},
        {4121, {0, 0, 0, 0}, {1, 2, 1, 2}, {12, 93, 440, 111}, -1, 0, 0},
        {4122, {0, 0, 0, 0}, {1, 2, 1, 2}, {20, 128, 440, 218}, -1, 0, 0},
        {4123, {0, 0, 0, 0}, {3, 2, 0, 0}, {25, 9, 0, 0}, 15, 0, 0},
        {4124, {0, 0, 376, 27}, {1, 2, 0, 0}, {150, 240, 0, 0}, 2, 0, 0},
        {4125, {0, 0, 376, 27}, {1, 2, 0, 0}, {250, 240, 0, 0}, 2, 0, 0},
        {4127, {0, 0, 0, 0}, {1, 2, 1, 2}, {0, 0, 0, 0}, -1, 0, 0},
        {4138, {0, 0, 870, 625}, {0, 0, 0, 0}, {0, 0, 0, 0}, 1, 0x7D4B2F, 0xCA8F71},
        {4139, {0, 0, 0, 0}, {3, 2, 0, 0}, {59, 9, 0, 0}, 12, 0, 0},
        {4140, {0, 0, 0, 0}, {3, 2, 0, 0}, {42, 9, 0, 0}, 13, 0, 0},
        {4141, {0, 0, 0, 0}, {3, 2, 0, 0}, {25, 9, 0, 0}, 15, 0, 0},
        {4143, {0, 0, 376, 27}, {1, 2, 0, 0}, {0, 0, 0, 0}, 2, 0, 0},
        {4144, {0, 0, 0, 0}, {1, 2, 0, 0}, {0, 0, 0, 0}, 16, 0, 0},
    };
    for (const Row& r : rows) {
        const SkinLayoutItem* item = glasspane::GetSkinLayout(r.key);
        ASSERT_NE(item, nullptr) << r.key;
        EXPECT_EQ(item->id, r.key);
        EXPECT_EQ((RECT{item->x, item->y, item->cx, item->cy}), r.size) << r.key;
        EXPECT_EQ(item->Anchors(), r.anchors) << r.key;
        EXPECT_EQ(item->Offsets(), r.offsets) << r.key;
        EXPECT_EQ(item->bitmap, r.image < 0 ? nullptr : GetSkinImage(r.image).bitmap) << r.key;
        EXPECT_EQ(item->frames, r.image < 0 ? 0 : GetSkinImage(r.image).frames) << r.key;
        EXPECT_EQ(item->captionColour, r.caption) << r.key;
        EXPECT_EQ(item->captionColour2, r.caption2) << r.key;
    }
    for (int key = kFirstSkinLayout; key <= kLastSkinLayout; ++key)
        EXPECT_NE(glasspane::GetSkinLayout(key), nullptr) << key;
    for (int key : {0, 4096, 4145, 5000, -4097})
        EXPECT_EQ(glasspane::GetSkinLayout(key), nullptr) << key;
}

TEST(GlasspaneSkin, FourFontsSizedForNinetySixPixelsPerInch)
{
    InitGlasspaneSkinTables();
    InitSkinResources();
    const struct {
        int index;
        int points;
        int weight;
        int pixels;
    } fonts[] = {{0, 9, 400, 12}, {1, 9, 700, 12}, {2, 10, 700, 13}, {3, 13, 700, 17}};
    for (const auto& f : fonts) {
        SkinFont* record = glasspane::GetSkinFont(f.index);
        ASSERT_NE(record, nullptr);
        ASSERT_TRUE(record->font.has_value());
        EXPECT_EQ(record->pointSize, f.points);
        EXPECT_EQ(record->weight, f.weight);
        EXPECT_EQ(record->width, 0);
        EXPECT_EQ(record->font->pixelSize(), f.pixels) << f.index;
        EXPECT_EQ(record->font->weight(), static_cast<QFont::Weight>(f.weight));
        EXPECT_FALSE(record->font->italic());
        EXPECT_EQ(glasspane::GetSkinFont(f.index), record) << "made once";
    }
    EXPECT_EQ(glasspane::GetSkinFont(4), nullptr);
    EXPECT_EQ(glasspane::GetSkinFont(-1), nullptr);
}

}  // namespace
