#include "platform/Locale.h"

#include <array>
#include <cstdlib>
#include <string_view>

namespace platform {
namespace {

struct LocaleLanguage {
    std::string_view language;  // ISO 639 code as the locale names it
    std::string_view country;   // empty: any country of that language
    LANGID id;
};

// More specific rows first: the first row whose language and country match wins.
constexpr std::array kLanguages = {
    LocaleLanguage{"ko", "", 0x0412},   LocaleLanguage{"ja", "", 0x0411},
    LocaleLanguage{"zh", "TW", 0x0404}, LocaleLanguage{"zh", "HK", 0x0C04},
    LocaleLanguage{"zh", "MO", 0x1404}, LocaleLanguage{"zh", "SG", 0x1004},
    LocaleLanguage{"zh", "", 0x0804},   LocaleLanguage{"en", "GB", 0x0809},
    LocaleLanguage{"en", "AU", 0x0C09}, LocaleLanguage{"en", "CA", 0x1009},
    LocaleLanguage{"en", "", 0x0409},   LocaleLanguage{"de", "", 0x0407},
    LocaleLanguage{"fr", "", 0x040C},   LocaleLanguage{"es", "", 0x0C0A},
    LocaleLanguage{"it", "", 0x0410},   LocaleLanguage{"pt", "BR", 0x0416},
    LocaleLanguage{"pt", "", 0x0816},   LocaleLanguage{"ru", "", 0x0419},
    LocaleLanguage{"vi", "", 0x042A},   LocaleLanguage{"th", "", 0x041E},
};
constexpr LANGID kEnglishUS = 0x0409;

std::string_view LocaleName()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return value;
    }
    return {};
}

thread_local LANGID t_uiLanguage = 0;
thread_local LCID t_locale = 0;

}  // namespace

LANGID GetUserDefaultLangID()
{
    // "ll_CC.charset@modifier"
    std::string_view name = LocaleName();
    name = name.substr(0, name.find_first_of(".@"));
    const std::string_view language = name.substr(0, name.find('_'));
    const std::string_view country =
        name.find('_') == std::string_view::npos ? std::string_view() : name.substr(name.find('_') + 1);
    for (const auto& row : kLanguages) {
        if (row.language == language && (row.country.empty() || row.country == country))
            return row.id;
    }
    return kEnglishUS;
}

LANGID SetThreadUILanguage(LANGID id)
{
    t_uiLanguage = id;
    return GetThreadUILanguage();
}

LANGID GetThreadUILanguage() { return t_uiLanguage ? t_uiLanguage : GetUserDefaultLangID(); }

BOOL SetThreadLocale(LCID locale)
{
    t_locale = locale;
    return TRUE;
}

LCID GetThreadLocale() { return t_locale ? t_locale : GetUserDefaultLangID(); }

}  // namespace platform
