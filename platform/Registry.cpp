#include "platform/Registry.h"

#include <filesystem>

#include "platform/FileOps.h"
#include "platform/PathText.h"
#include "platform/Profile.h"
#include "platform/SpecialFolders.h"

namespace platform {

std::wstring RegistryFile(RegistryHive hive)
{
    const bool machine = hive == RegistryHive::LocalMachine;
    const std::wstring folder = SpecialFolderW(machine ? Folder::CommonAppData : Folder::LocalAppData);
    if (folder.empty())
        return {};
    return folder + L"/registry/" + (machine ? L"HKEY_LOCAL_MACHINE.ini" : L"HKEY_CURRENT_USER.ini");
}

std::optional<RegistryKey> RegistryKey::Open(RegistryHive hive, std::wstring_view path)
{
    const std::wstring file = RegistryFile(hive);
    if (file.empty() || path.empty())
        return std::nullopt;
    for (const auto& section : ReadProfileSections(file))
        if (EqualNoCase(section, path))
            return RegistryKey(file, std::wstring(path));
    return std::nullopt;
}

std::optional<std::wstring> RegistryKey::ReadString(std::wstring_view name) const
{
    if (name.empty())
        name = kDefaultValueName;
    for (const auto& key : ReadProfileKeys(m_file, m_path))
        if (EqualNoCase(key, name))
            return ReadProfileString(m_file, m_path, key);
    return std::nullopt;
}

bool RegistryKey::WriteString(RegistryHive hive, std::wstring_view path, std::wstring_view name,
                              std::wstring_view value)
{
    if (name.empty())
        name = kDefaultValueName;
    const std::wstring file = RegistryFile(hive);
    if (file.empty() || path.empty())
        return false;
    std::error_code ec;
    CreateFolderChain(std::filesystem::path(file).parent_path().string());
    return WritePrivateProfileStringW(std::wstring(path).c_str(), std::wstring(name).c_str(),
                                      std::wstring(value).c_str(), file.c_str()) != FALSE;
}

}  // namespace platform
