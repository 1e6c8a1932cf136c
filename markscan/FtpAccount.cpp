#include "markscan/FtpAccount.h"

#include "platform/Profile.h"
#include "platform/SpecialFolders.h"
#include "platform/TextCodec.h"

namespace markscan {

std::wstring MarkscanSettingsFile()
{
    return platform::SpecialFolderW(platform::Folder::CommonSettings) + L"/Markscan.ini";
}

std::wstring ShippedSettingsFile()
{
    return platform::FromUtf8(platform::MovableProgramFolder()) + L"/Markscan.ini";
}

namespace {

std::wstring Setting(const wchar_t* key)
{
    const std::wstring shipped = platform::ReadProfileString(ShippedSettingsFile(), L"FTP", key, L"");
    return platform::ReadProfileString(MarkscanSettingsFile(), L"FTP", key, shipped);
}

}  // namespace

FtpAccount FtpAccountFor(EstimateSchema schema)
{
    if (schema == EstimateSchema::Brand)
        return {Setting(L"BrandUser"), Setting(L"BrandPassword")};
    return {Setting(L"SiteUser"), Setting(L"SitePassword")};
}

}  // namespace markscan
