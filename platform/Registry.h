#pragma once
// The settings store that stands in for the system registry: one INI file per hive,
//   HKEY_LOCAL_MACHINE  <all-users data folder>/registry/HKEY_LOCAL_MACHINE.ini
//   HKEY_CURRENT_USER   <local application data>/registry/HKEY_CURRENT_USER.ini
// (see SpecialFolders.h). A key is a section named by its path as the registry writes
// it ("SOFTWARE\HNC\Shared", compared without regard to case); its string values are
// the section's entries. A key exists while its section does. A key's default (unnamed)
// value, asked for with an empty name, is the entry "@" (as .reg files write it).
#include <optional>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

namespace platform {

enum class RegistryHive { LocalMachine, CurrentUser };

constexpr const wchar_t* kDefaultValueName = L"@";

SUITE_EXPORT std::wstring RegistryFile(RegistryHive hive);

class SUITE_EXPORT RegistryKey {
public:
    // Empty when the key does not exist.
    static std::optional<RegistryKey> Open(RegistryHive hive, std::wstring_view path);

    // Empty when the value does not exist.
    std::optional<std::wstring> ReadString(std::wstring_view name) const;
    // Writes the value, creating the key (and the store's file) when needed.
    static bool WriteString(RegistryHive hive, std::wstring_view path, std::wstring_view name,
                            std::wstring_view value);

private:
    RegistryKey(std::wstring file, std::wstring path) : m_file(std::move(file)), m_path(std::move(path)) {}
    std::wstring m_file;
    std::wstring m_path;
};

}  // namespace platform
