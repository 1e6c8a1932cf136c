#include "inkvale/shell/ShellHelpers.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "platform/FileOps.h"
#include "platform/Locale.h"
#include "platform/Module.h"
#include "platform/ModuleLog.h"
#include "platform/PathText.h"
#include "platform/Profile.h"
#include "platform/TextCodec.h"

namespace {

constexpr const wchar_t* kInfoSection = L"INFO";
constexpr std::size_t kInfoValueChars = 260;
constexpr const wchar_t* kPendingValue = L"NONE";
constexpr const wchar_t* kFailedValue = L"FAIL";
constexpr const wchar_t* kUnansweredValue = L"NOANSWER";

struct SiteRoot {
    std::wstring_view code;
    std::wstring_view root;
};
constexpr SiteRoot kSiteRoots[] = {
    {L"DORVAN", L"/home/q4915dmwt/tomcat/webapps/ROOT"},
    {L"VELQUOR", L"/home/ubuntu/tomcat/webapps/velquor"},
};

// The language module, loaded by name on first use and kept for the run.
class LanguageTexts {
public:
    LanguageTexts() : m_module(platform::Module::Load("VarskLang"))
    {
        if (m_module)
            m_load = m_module->ResolveAs<LoadStringFn>("VarskLang_LoadString");
    }

    std::wstring Text(UINT id) const
    {
        if (!m_load)
            return {};
        const LANGID language = platform::GetThreadUILanguage();
        const int length = m_load(language, id, nullptr, 0);
        if (length <= 0)
            return {};
        std::vector<wchar_t> buffer(static_cast<std::size_t>(length) + 1);
        const int copied = m_load(language, id, buffer.data(), length + 1);
        return std::wstring(buffer.data(), static_cast<std::size_t>(std::max(copied, 0)));
    }

private:
    using LoadStringFn = int (*)(WORD, UINT, wchar_t*, int);
    std::unique_ptr<platform::Module> m_module;
    LoadStringFn m_load = nullptr;
};

std::wstring AfterLast(std::wstring_view text, wchar_t separator)
{
    const std::size_t at = text.rfind(separator);
    return std::wstring(at == std::wstring_view::npos ? text : text.substr(at + 1));
}

}  // namespace

BOOL RegisterFileClientKit()
{
    const auto kit = platform::Module::Load("FileClient");
    if (!kit)
        return FALSE;
    if (const auto registerServer = kit->ResolveAs<long (*)()>("DllRegisterServer"))
        registerServer();
    return TRUE;
}

std::wstring GetModuleFolder() { return platform::SpecialFolderW(platform::Folder::Program); }

std::wstring GetSpecialFolderPath(platform::Folder folder) { return platform::SpecialFolderW(folder); }

std::wstring GetFileExtension(std::wstring_view path)
{
    const std::size_t dot = path.rfind(L'.');
    return dot == std::wstring_view::npos ? std::wstring() : std::wstring(path.substr(dot + 1));
}

std::wstring GetFileNameFromPath(std::wstring_view path) { return std::wstring(platform::FileNameOf(path)); }

std::wstring GetFileNameFromServerPath(std::wstring_view path) { return AfterLast(path, L'/'); }

BOOL ReadInfoValue(const std::wstring& iniFile, const std::wstring& key, std::wstring& value)
{
    value = platform::ReadProfileString(iniFile, kInfoSection, key);
    value.resize(std::min(value.size(), kInfoValueChars - 1));
    return value.empty() ? FALSE : TRUE;
}

std::wstring GetSiteWebRoot(std::wstring_view siteCode)
{
    for (const SiteRoot& site : kSiteRoots)
        if (platform::EqualNoCase(siteCode, site.code))
            return std::wstring(site.root);
    return {};
}

std::wstring GetLangText(UINT id)
{
    static const LanguageTexts texts;
    return texts.Text(id);
}

std::wstring GetShellTempFolder()
{
    // It holds what the shell keeps about the person's uploads (their local paths and
    // results): this account's alone.
    const std::wstring local = platform::SpecialFolderW(platform::Folder::LocalAppData);
    const std::wstring folder = local + L"/Inkvale/Temp";
    if (local.empty() || !platform::CreatePrivateFolder(platform::ToUtf8(folder))) {
        platform::LogWriteln(FALSE, L"GetShellTempFolder => %s cannot be this account's alone", folder.c_str());
        return {};
    }
    return folder;
}

std::wstring GetUploadResultFile()
{
    const std::wstring folder = GetShellTempFolder();
    return folder.empty() ? folder : folder + L"/fu_result.ini";
}

namespace {

std::wstring PersonalTempRoot()
{
    const std::wstring local = platform::SpecialFolderW(platform::Folder::LocalAppData);
    return local.empty() ? std::wstring() : local + L"/VARSK_ZEPHA";
}

}  // namespace

std::wstring PersonalTempPath(const wchar_t* sub)
{
    const std::wstring root = PersonalTempRoot();
    return root.empty() ? root : root + L"/" + sub;
}

std::wstring GetPersonalTempFolder(const wchar_t* sub)
{
    const std::wstring root = PersonalTempRoot();
    if (root.empty() || !platform::CreatePrivateFolder(platform::ToUtf8(root))) {
        platform::LogWriteln(FALSE, L"GetPersonalTempFolder => %s cannot be this account's alone", root.c_str());
        return {};
    }
    const std::wstring folder = root + L"/" + sub;
    if (!platform::CreatePrivateFolder(platform::ToUtf8(folder))) {
        platform::LogWriteln(FALSE, L"GetPersonalTempFolder => %s cannot be made", folder.c_str());
        return {};
    }
    return folder;
}

BOOL RemovePersonalTempFolder()
{
    const std::wstring root = PersonalTempRoot();
    if (root.empty())
        return TRUE;
    // Links inside, and one in the folder's place, are removed themselves, never followed.
    std::error_code error;
    std::filesystem::remove_all(std::filesystem::path(platform::ToUtf8(root)), error);
    const bool gone = !error;
    if (!gone)
        platform::LogWriteln(FALSE, L"RemovePersonalTempFolder => %s is left", root.c_str());
    return gone ? TRUE : FALSE;
}

namespace {

// Versions before the key encoding wrote a file's result under its path as it stands,
// so an upload that was pending across an update has its result there. The path
// counts as such a key only where it cannot be another file's key in the new form
// (a path with "%41" where the other has "A"): else it would read that file's result.
bool KeyOfAnEarlierVersionIsOwn(const std::wstring& file)
{
    const auto text = platform::TextOfProfileKey(file);
    return !text || platform::ProfileKeyOf(*text) != file;
}

}  // namespace

BOOL MarkUploadPending(const std::wstring& file)
{
    const std::wstring resultFile = GetUploadResultFile();
    return !resultFile.empty() &&
                   platform::WritePrivateProfileStringW(kInfoSection, platform::ProfileKeyOf(file).c_str(),
                                                        kPendingValue, resultFile.c_str()) &&
                   platform::MakeFilePrivate(platform::ToUtf8(resultFile))
               ? TRUE
               : FALSE;
}

int ReadUploadResult(const std::wstring& file)
{
    const std::wstring resultFile = GetUploadResultFile();
    std::wstring value;
    if (!ReadInfoValue(resultFile, platform::ProfileKeyOf(file), value) &&
        !(KeyOfAnEarlierVersionIsOwn(file) && ReadInfoValue(resultFile, file, value)))
        return kUploadUnknown;
    if (platform::EqualNoCase(value, kPendingValue))
        return kUploadPending;
    if (platform::EqualNoCase(value, kFailedValue))
        return kUploadFailed;
    if (platform::EqualNoCase(value, kUnansweredValue))
        return kUploadRequestUnanswered;
    return kUploadDone;
}
