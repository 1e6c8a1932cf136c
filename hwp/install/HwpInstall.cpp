#include "hwp/install/HwpInstall.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/Format.h"
#include "platform/Registry.h"
#include "platform/TextCodec.h"

namespace hwp {
namespace {

namespace fs = std::filesystem;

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
    {L"SOFTWARE\\HNC\\Shared\\HncUpdate\\Hwp2007", L"FilePath", nullptr},
    {L"SOFTWARE\\HNC\\Shared\\Install Information\\Hwp2004", L"Path", L"%shwp.exe"},
    {L"SOFTWARE\\HNC\\Shared\\Install Information\\Hwp80", L"Path", L"%sHwp80/hwp.exe"},
    {L"SOFTWARE\\HNC\\Shared", L"Hnc Path80", L"%sHwp80/hwp.exe"},
    {L"SOFTWARE\\HNC\\Shared", L"Hnc Path90", L"%sHOffice9/Bin/hwp.exe"},
};

// The reader's buffer holds 127 characters and the terminator.
constexpr std::size_t kMaxValueChars = 127;

bool IsFile(const fs::path& path)
{
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

bool IsRunnable(const fs::path& path) { return IsFile(path) && ::access(path.c_str(), X_OK) == 0; }

std::wstring FromStore()
{
    for (const Probe& probe : kProbes) {
        const auto key = platform::RegistryKey::Open(platform::RegistryHive::LocalMachine, probe.key);
        if (!key)
            continue;
        const auto value = key->ReadString(probe.value);
        if (!value || value->size() > kMaxValueChars)
            continue;
        const std::wstring program = probe.format ? platform::FormatW(probe.format, value->c_str()) : *value;
        if (!program.empty() && IsFile(platform::ToUtf8(program)))
            return program;
    }
    return {};
}

// LibreOffice with its HWP filter beside the real program (soffice is often a link).
std::wstring FromLibreOffice()
{
    const std::wstring program = LibreOfficeProgram();
    if (program.empty())
        return {};
    std::error_code ec;
    const fs::path real = fs::canonical(platform::ToUtf8(program), ec);
    if (ec || !IsFile(real.parent_path() / kHwpFilterLibrary))
        return {};
    return program;
}

}  // namespace

std::wstring LibreOfficeProgram()
{
    const char* chosen = std::getenv("VARSK_SOFFICE");
    const std::string name = chosen && *chosen ? chosen : "soffice";
    if (name.find('/') != std::string::npos)
        return IsRunnable(name) ? platform::FromUtf8(name) : std::wstring();
    const char* pathEnv = std::getenv("PATH");
    std::string rest = pathEnv ? pathEnv : "";
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string folder = rest.substr(0, colon);
        rest = colon == std::string::npos ? std::string() : rest.substr(colon + 1);
        const fs::path candidate = fs::path(folder.empty() ? "." : folder) / name;
        if (IsRunnable(candidate))
            return platform::FromUtf8(candidate.string());
    }
    return {};
}

bool FindHwpInstall(std::wstring& program)
{
    std::wstring found = FromStore();
    if (found.empty())
        found = FromLibreOffice();
    if (found.empty())
        return false;
    program = found;
    return true;
}

bool IsHwpInstalled()
{
    std::wstring program;
    return FindHwpInstall(program);
}

}  // namespace hwp
