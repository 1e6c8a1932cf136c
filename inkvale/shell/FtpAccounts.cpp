#include "inkvale/shell/FtpAccounts.h"

#include "inkvale/shell/ModuleSetup.h"

#include <cwchar>

#include "platform/Profile.h"

namespace {

constexpr const wchar_t* kFtpSection = L"FTP";
constexpr int kDefaultFtpPort = 21;
constexpr long kHighestPort = 65535;

std::wstring FtpSetting(const wchar_t* key)
{
    const std::wstring shipped = platform::ReadProfileString(ShippedInkvaleSettingsFile(), kFtpSection, key, L"");
    return platform::ReadProfileString(InkvaleSettingsFile(), kFtpSection, key, shipped);
}

}  // namespace

FtpServerAccount BrandFtpAccount()
{
    const long port = std::wcstol(FtpSetting(L"BrandPort").c_str(), nullptr, 10);
    const bool portValid = port > 0 && port <= kHighestPort;
    return {FtpSetting(L"BrandHost"), portValid ? static_cast<int>(port) : kDefaultFtpPort, FtpSetting(L"BrandUser"),
            FtpSetting(L"BrandPassword")};
}

FtpServerAccount SiteFtpAccount(const std::wstring& host, int port)
{
    return {host, port, FtpSetting(L"SiteUser"), FtpSetting(L"SitePassword")};
}
