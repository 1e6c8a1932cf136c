#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "platform/Locale.h"

namespace {

// Sets the locale variables for one test and puts them back.
class LocaleEnv {
public:
    LocaleEnv()
    {
        for (const char* name : kNames) {
            const char* v = std::getenv(name);
            m_saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
            unsetenv(name);
        }
    }
    ~LocaleEnv()
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                setenv(name, value->c_str(), 1);
            else
                unsetenv(name);
        }
    }

private:
    static constexpr const char* kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::pair<const char*, std::optional<std::string>>> m_saved;
};

}  // namespace

TEST(Locale, UserDefaultLanguageComesFromTheLocale)
{
    LocaleEnv env;
    const struct {
        const char* lang;
        LANGID id;
    } cases[] = {
        {"ko_KR.UTF-8", 0x0412}, {"ja_JP.UTF-8", 0x0411}, {"zh_CN.UTF-8", 0x0804}, {"zh_TW.UTF-8", 0x0404},
        {"zh_HK", 0x0C04},       {"en_GB.UTF-8", 0x0809}, {"en_US", 0x0409},       {"de_DE.UTF-8@euro", 0x0407},
        {"C", 0x0409},           {"POSIX", 0x0409},       {"", 0x0409},            {"xx_YY", 0x0409},
    };
    for (const auto& c : cases) {
        setenv("LANG", c.lang, 1);
        EXPECT_EQ(platform::GetUserDefaultLangID(), c.id) << c.lang;
    }
    setenv("LANG", "en_US.UTF-8", 1);
    setenv("LC_MESSAGES", "ko_KR.UTF-8", 1);
    EXPECT_EQ(platform::GetUserDefaultLangID(), 0x0412) << "LC_MESSAGES before LANG";
    setenv("LC_ALL", "ja_JP.UTF-8", 1);
    EXPECT_EQ(platform::GetUserDefaultLangID(), 0x0411) << "LC_ALL before both";
    EXPECT_EQ(PRIMARYLANGID(0x0C04), 4);
    EXPECT_EQ(SUBLANGID(0x0C04), 3);
}

TEST(Locale, UiLanguageBelongsToTheCallingThread)
{
    LocaleEnv env;
    setenv("LANG", "ko_KR.UTF-8", 1);
    EXPECT_EQ(platform::GetThreadUILanguage(), 0x0412) << "the user default until set";
    EXPECT_EQ(platform::SetThreadUILanguage(1033), 1033);
    EXPECT_TRUE(platform::SetThreadLocale(1033));
    LANGID other = 0;
    LCID otherLocale = 0;
    std::thread([&] {
        other = platform::GetThreadUILanguage();
        otherLocale = platform::GetThreadLocale();
    }).join();
    EXPECT_EQ(other, 0x0412);
    EXPECT_EQ(otherLocale, 0x0412u);
    EXPECT_EQ(platform::GetThreadUILanguage(), 1033);
    EXPECT_EQ(platform::GetThreadLocale(), 1033u);
    platform::SetThreadUILanguage(0);
    platform::SetThreadLocale(0);
    EXPECT_EQ(platform::GetThreadUILanguage(), 0x0412);
}
