// Is the HWP word processor installed? Ten places in the settings store may name its
// program; the first that names an existing file answers yes. Asked anew every time.
#include <filesystem>
#include <string>

#include "hwp/sheetwell/SheetwellControl.h"
#include "platform/Format.h"
#include "platform/Registry.h"

namespace sheetwell {
namespace {

// Reads a string value as through a zeroed 256-byte buffer: values of up to 127
// characters come whole, a longer one fails. 1 and the value, or 0 and empty text.
int RegQueryStringValue(std::wstring& out, const platform::RegistryKey& key, const wchar_t* valueName)
{
    constexpr std::size_t kMaxChars = 127;
    const auto value = key.ReadString(valueName);
    if (!value || value->size() > kMaxChars) {
        out.clear();
        return 0;
    }
    out = *value;
    return 1;
}

struct Probe {
    const wchar_t* key;
    const wchar_t* value;
    const wchar_t* format;  // null: the value is the program path itself
};

constexpr Probe kProbes[] = {
    {L"SOFTWARE\\HNC\\Shared", L"HNC Path", L"%s/Hwp/hwp.exe"},
    {L"SOFTWARE\\HNC\\Shared\\HncUpdate\\Hwp2004_normal", L"FilePath", nullptr},
    {L"SOFTWARE\\HNC\\Shared\\HncUpdate\\Hwp2004_office", L"FilePath", nullptr},
    {L"SOFTWARE\\HNC\\Shared\\HncUpdate\\Hwp2004_pdf", L"FilePath", nullptr},
    {L"SOFTWARE\\HNC\\Shared\\HncUpdate\\Hwp2005_normal", L"FilePath", nullptr},
    {L"SOFTWARE\\HNC\\Shared\\HncUpdate\\Hwp2005_office", L"FilePath", nullptr},
    {L"SOFTWARE\\HNC\\Shared\\HncUpdate\\Hwp2005_pdf", L"FilePath", nullptr},
    {L"SOFTWARE\\HNC\\Shared\\Install Information\\Hwp2004", L"Path", L"%shwp.exe"},
    {L"SOFTWARE\\HNC\\Shared", L"Hnc Path80", L"%sHwp80/hwp.exe"},
    {L"SOFTWARE\\HNC\\Shared", L"Hnc Path90", L"%sHOffice9/Bin/hwp.exe"},
};

bool FileExists(const std::wstring& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(std::filesystem::path(path), ec);
}

}  // namespace

bool IsHwpInstalled()
{
    for (const Probe& probe : kProbes) {
        const auto key = platform::RegistryKey::Open(platform::RegistryHive::LocalMachine, probe.key);
        if (!key)
            continue;
        std::wstring value;
        std::wstring program;
        if (RegQueryStringValue(value, *key, probe.value))
            program = probe.format ? platform::FormatW(probe.format, value.c_str()) : value;
        if (FileExists(program))
            return true;
    }
    return false;
}

}  // namespace sheetwell
