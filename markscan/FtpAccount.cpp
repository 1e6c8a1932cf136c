#include "markscan/FtpAccount.h"

#include "platform/Profile.h"
#include "platform/SpecialFolders.h"

namespace markscan {

std::wstring MarkscanSettingsFile()
{
    return platform::SpecialFolderW(platform::Folder::CommonAppData) + L"/Markscan.ini";
}

FtpAccount FtpAccountFor(EstimateSchema schema)
{
    const std::wstring file = MarkscanSettingsFile();
    if (schema == EstimateSchema::Brand)
        return {platform::ReadProfileString(file, L"FTP", L"BrandUser", L"ubuntu"),
                platform::ReadProfileString(file, L"FTP", L"BrandPassword", L"pwnoelbrtu8273%?")};
    return {platform::ReadProfileString(file, L"FTP", L"SiteUser", L"q4915dmwt"),
            platform::ReadProfileString(file, L"FTP", L"SitePassword", L"hxq6251%")};
}

}  // namespace markscan
