#pragma once
// The FTP accounts of the main program. They are settings, read from "Inkvale.ini",
// section "FTP": the file in the folder of data shared by all users first, then the
// shipped file in the program folder for a key the first does not set.
//
//   SiteUser, SitePassword                      the partner site's server, whose address
//                                               and port come from "/XSI:" and "/XSP:"
//   BrandHost, BrandPort, BrandUser, BrandPassword   the brand site's server
//
// Neither user nor password is ever logged.
#include <string>

struct FtpServerAccount {
    std::wstring host;
    int port = 0;
    std::wstring user;
    std::wstring password;
};

// The brand site's server and account.
FtpServerAccount BrandFtpAccount();
// The partner site's account at the given server.
FtpServerAccount SiteFtpAccount(const std::wstring& host, int port);
