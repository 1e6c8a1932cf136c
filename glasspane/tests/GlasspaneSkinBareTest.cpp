// The desktop board's skin where the program folder holds neither the language module
// nor the skin pictures, on a screen of 120 pixels per inch (the test's offscreen screen):
// the fonts get an empty face and keep their 96-pixels-per-inch heights; the pictures'
// slots stay empty and the layout rows name no picture.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>
#include <memory>
#include <string>

#include "glasspane/skin/GlasspaneSkin.h"
#include "uikit/Language.h"

namespace {

using namespace glasspane;

class ScreenEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "glasspane_skin_bare_tests";
        static char* argv[] = {name, nullptr};
        const char* source = std::getenv("SUITE_SOURCE_DIR");
        const std::string platform =
            std::string("offscreen:configfile=") + (source ? source : ".") + "/glasspane/tests/screen120.json";
        setenv("QT_QPA_PLATFORM", platform.c_str(), 1);
        setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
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

const auto* g_env = ::testing::AddGlobalTestEnvironment(new ScreenEnvironment);

TEST(GlasspaneSkinBare, FontsHaveAnEmptyFaceAndNinetySixDpiHeights)
{
    ASSERT_FALSE(GetLanguageModule().IsLoaded()) << "the program folder holds no language module";
    ASSERT_EQ(QGuiApplication::primaryScreen()->logicalDotsPerInchY(), 120);
    InitGlasspaneSkinTables();
    InitSkinResources();
    EXPECT_EQ(GetSkinFontFace(), L"");
    SkinFont* font = glasspane::GetSkinFont(0);
    ASSERT_NE(font, nullptr);
    ASSERT_TRUE(font->font.has_value());
    EXPECT_EQ(font->font->pixelSize(), 12) << "9 points at 96 pixels per inch, whatever the screen";
    EXPECT_EQ(glasspane::GetSkinFont(3)->font->pixelSize(), 17);
}

TEST(GlasspaneSkinBare, MissingPicturesLeaveTheirSlotsEmpty)
{
    InitGlasspaneSkinTables();
    InitSkinResources();
    for (int slot = 0; slot <= kSkinCursor; ++slot)
        EXPECT_EQ(GetSkinImage(slot).bitmap, nullptr) << slot;
    EXPECT_TRUE(GetSkinIcon().isNull());
    const SkinLayoutItem* container = glasspane::GetSkinLayout(kLayoutBoardContainer);
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->bitmap, nullptr);
    EXPECT_EQ(container->anchorLeft, 1);
}

}  // namespace
