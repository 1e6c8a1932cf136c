#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/Locale.h"
#include "uikit/Language.h"

namespace {

class UserLocale {
public:
    explicit UserLocale(const char* lang)
    {
        unsetenv("LC_ALL");
        unsetenv("LC_MESSAGES");
        setenv("LANG", lang, 1);
    }
    ~UserLocale() { setenv("LANG", "C", 1); }
};

}  // namespace

TEST(SelectUILanguage, ChoosesOneOfTheFourLanguages)
{
    const struct {
        LANGID requested;
        LANGID current;
        const char* userLocale;
        LANGID chosen;
    } cases[] = {
        {0x0809, 0, "de_DE", 0x0809},  // English (United Kingdom) is kept as it is
        {0x0409, 1042, "ko_KR", 0x0409},
        {0x0412, 0, "en_US", 0x0412},
        {0x0411, 0, "en_US", 0x0411},
        {0x0C04, 0, "en_US", 2052},  // any Chinese becomes simplified Chinese
        {0x0404, 1041, "en_US", 2052},
        {0x0407, 0, "ko_KR.UTF-8", 1042},  // German: from the user's default language
        {0x0407, 1041, "ko_KR.UTF-8", 1041},  // ... or from the current one
        {0x0407, 0x0804, "ko_KR", 2052},
        {0x0407, 0x0407, "ko_KR", 1033},
        {0, 0, "ja_JP", 1041},
        {0, 0, "zh_TW", 2052},
        {0, 0, "fr_FR", 1033},
        {0, 0, "C", 1033},
    };
    for (const auto& c : cases) {
        UserLocale locale(c.userLocale);
        LANGID current = c.current;
        SelectUILanguage(c.requested, current);
        EXPECT_EQ(current, c.chosen) << std::hex << c.requested << " " << c.current << " " << c.userLocale;
        EXPECT_EQ(platform::GetThreadUILanguage(), c.chosen);
        EXPECT_EQ(platform::GetThreadLocale(), c.chosen);
    }
}

TEST(LanguageTexts, ComeInTheThreadsLanguageAndLeaveTheCallersTextWhenMissing)
{
    ASSERT_TRUE(GetLanguageModule().IsLoaded());
    LANGID current = 0;
    SelectUILanguage(1042, current);
    EXPECT_EQ(LangText(271), L"예");
    EXPECT_EQ(LangQString(286), QStringLiteral("닫기"));
    SelectUILanguage(1033, current);
    EXPECT_EQ(LangText(271), L"Yes");

    std::wstring text = L"기본 문구";
    EXPECT_FALSE(LoadLangString(987654, text));
    EXPECT_EQ(text, L"기본 문구") << "a missing id keeps the caller's default";
    EXPECT_EQ(LangText(987654), L"");
    EXPECT_TRUE(LoadLangString(254, text));
    EXPECT_EQ(text, L"Cancel");

    const LanguageModule missing("NoSuchLanguageModule");
    EXPECT_FALSE(missing.IsLoaded());
    text = L"default";
    EXPECT_FALSE(missing.LoadString(271, text));
    EXPECT_EQ(text, L"default") << "a missing module keeps the caller's text";
    SelectUILanguage(1042, current);
}
