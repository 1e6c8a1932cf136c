#include "uikit/Language.h"

#include <vector>

namespace {

// Loaded while the module initialises, freed when it unloads.
const LanguageModule g_languageModule;
LANGID g_uiLanguage = 0;

}  // namespace

LanguageModule::LanguageModule(const std::string& name) : m_module(platform::Module::Load(name))
{
    if (m_module)
        m_load = m_module->ResolveAs<LoadStringFn>("VarskLang_LoadString");
}

BOOL LanguageModule::LoadString(UINT id, std::wstring& text) const
{
    if (!m_load)
        return FALSE;
    const LANGID language = platform::GetThreadUILanguage();
    const int length = m_load(language, id, nullptr, 0);
    if (length <= 0)
        return FALSE;
    std::vector<wchar_t> buffer(static_cast<std::size_t>(length) + 1);
    const int copied = m_load(language, id, buffer.data(), length + 1);
    text.assign(buffer.data(), static_cast<std::size_t>(copied));
    return TRUE;
}

const LanguageModule& GetLanguageModule() { return g_languageModule; }

BOOL LoadLangString(UINT id, std::wstring& text) { return g_languageModule.LoadString(id, text); }

std::wstring LangText(UINT id)
{
    std::wstring text;
    LoadLangString(id, text);
    return text;
}

QString LangQString(UINT id) { return QString::fromStdWString(LangText(id)); }

std::wstring FillText(std::wstring_view text, std::initializer_list<std::wstring_view> values)
{
    std::wstring filled;
    auto next = values.begin();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'%' || i + 1 == text.size()) {
            filled += text[i];
            continue;
        }
        const wchar_t mark = text[i + 1];
        if (mark == L'%') {
            filled += L'%';
        } else if (mark == L's' || mark == L'd') {
            if (next != values.end())
                filled += *next++;
        } else {
            filled += text[i];
            continue;
        }
        ++i;
    }
    return filled;
}

std::wstring NoOwnFoldersWords(const std::wstring& problem)
{
    std::wstring text = L"The program cannot start: it has no folder of this account's own. %s";
    LoadLangString(kNoOwnFoldersText, text);
    return FillText(text, {problem});
}

std::wstring NoInstanceLockWords(const std::wstring& problem)
{
    std::wstring text = L"The program cannot start: it has no single-instance lock. %s";
    LoadLangString(kNoInstanceLockText, text);
    return FillText(text, {problem});
}

LANGID& UILanguageId() { return g_uiLanguage; }

void SelectUILanguage(LANGID requested, LANGID& current)
{
    LANGID chosen = 0;
    switch (PRIMARYLANGID(requested)) {
    case 9:   // English
    case 17:  // Japanese
    case 18:  // Korean
        chosen = requested;
        break;
    case 4:  // Chinese
        chosen = 2052;
        break;
    default:
        switch (PRIMARYLANGID(current ? current : platform::GetUserDefaultLangID())) {
        case 18: chosen = 1042; break;
        case 17: chosen = 1041; break;
        case 4: chosen = 2052; break;
        default: chosen = 1033; break;
        }
    }
    current = chosen;
    platform::SetThreadUILanguage(chosen);
    platform::SetThreadLocale(chosen);
}
