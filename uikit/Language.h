#pragma once
// UI language and language texts. The language module `VarskLang` is loaded by name
// when the module that links the kit starts and freed when it unloads; a text is looked
// up by numeric id in the calling thread's UI language. When the module is missing or
// has no such id, the caller's string is left as it was (callers start from an empty
// string, or from a default text).
#include <QString>

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Locale.h"
#include "platform/Module.h"
#include "platform/WinTypes.h"

class LanguageModule {
public:
    explicit LanguageModule(const std::string& name = "VarskLang");
    bool IsLoaded() const { return m_load != nullptr; }
    // TRUE when the text was found and put into `text`; otherwise `text` is untouched.
    BOOL LoadString(UINT id, std::wstring& text) const;

private:
    using LoadStringFn = int (*)(WORD, UINT, wchar_t*, int);
    std::unique_ptr<platform::Module> m_module;
    LoadStringFn m_load = nullptr;
};

// The module's language module.
const LanguageModule& GetLanguageModule();

// Language text `id` through the module's language module.
BOOL LoadLangString(UINT id, std::wstring& text);
std::wstring LangText(UINT id);  // empty when missing
QString LangQString(UINT id);

// Puts the values, in order, in place of the text's "%s" and "%d" marks ("%%" stands
// for "%"). The text comes from a file, so it is never used as a printf format: a
// mark without a value is dropped, a value without a mark is not shown.
std::wstring FillText(std::wstring_view text, std::initializer_list<std::wstring_view> values);

// The words of a program that may not start, in the UI language, with the missing
// part's own words (the platform's, with the paths) filled in: no folders of this
// account's own (platform::OwnFoldersProblem), no single-instance lock
// (platform::NamedMutexFolderProblem). Every program that keeps a person's files says
// them alike.
constexpr UINT kNoOwnFoldersText = 1938;
constexpr UINT kNoInstanceLockText = 1939;
std::wstring NoOwnFoldersWords(const std::wstring& problem);
std::wstring NoInstanceLockWords(const std::wstring& problem);

// The module's current UI language id (0 until chosen).
LANGID& UILanguageId();

// Chooses the UI language: a requested English (9), Japanese (17) or Korean (18) id
// is kept as it is, any Chinese (4) id becomes 2052; otherwise the language comes from
// `current` (or, when that is 0, the user's default language): Korean 1042, Japanese
// 1041, Chinese 2052, anything else 1033. The choice is stored in `current` and made
// the calling thread's UI language and locale.
void SelectUILanguage(LANGID requested, LANGID& current);
