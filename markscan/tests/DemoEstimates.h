#pragma once
// What the tests know of the classroom test server's demo estimates
// (tools/classroom-server/estimate.sql), and the paper and page files that go with
// them on the test FTP server.
#include <filesystem>
#include <string>

#include "platform/Profile.h"
#include "platform/SpecialFolders.h"
#include "platform/TextCodec.h"
#include "testing/FtpServer.h"
#include "testing/TestFolder.h"

namespace demo {

// The partner academy's site tables and the brand tables.
constexpr const wchar_t* kSiteKey = L"demo-academy";
constexpr const wchar_t* kBrandKey = L"VELQUOR";
constexpr const wchar_t* kSiteWebRoot = L"/home/q4915dmwt/tomcat/webapps/ROOT";
constexpr const wchar_t* kBrandWebRoot = L"/home/ubuntu/tomcat/webapps/velquor";

// Site estimate 31: five questions (choice 1-2, short answer 3-4, essay 5); its
// sixth row has an unknown kind. HANBIT-S01 sat it twice (task 2's essay ungraded),
// o'neil.dana once. Estimate 32 has no questions.
constexpr int kSiteEstimate = 31;
constexpr int kSiteEmptyEstimate = 32;
// Brand estimate 501: four questions (choice, short, essay, short) and one row of
// an unknown kind; minjun answered all four. Estimate 502 has no questions.
constexpr int kBrandEstimate = 501;
constexpr int kBrandEmptyEstimate = 502;

inline const std::string kSitePaper = "home/q4915dmwt/tomcat/webapps/ROOT/upload/estimate/31/paper.pdf";
inline const std::string kSitePages = "home/q4915dmwt/tomcat/webapps/ROOT/upload/estimate/31/HANBIT-S01/estimateid_31/";
inline const std::string kBrandPaper = "home/ubuntu/tomcat/webapps/velquor/upload/quiz/501/paper.pdf";
inline const std::string kBrandPages =
    "home/ubuntu/tomcat/webapps/velquor/upload/quiz/501/minjun@hanbit.example/estimateid_501/";

// A value of the library's shipped settings ("Markscan.ini" in the program folder).
inline std::string ShippedFtpSetting(const wchar_t* key)
{
    const std::wstring file = platform::FromUtf8(platform::MovableProgramFolder()) + L"/Markscan.ini";
    return platform::ToUtf8(platform::ReadProfileString(file, L"FTP", key, L""));
}

// The test FTP server logs on with the site account the library uses by default.
inline FtpServer::Options FtpOptions()
{
    FtpServer::Options options;
    options.user = ShippedFtpSetting(L"SiteUser");
    options.password = ShippedFtpSetting(L"SitePassword");
    return options;
}

// Writes the papers and submitted pages under the FTP server's root folder.
inline void PutFiles(const std::filesystem::path& ftpRoot)
{
    const auto put = [&](const std::string& path, const std::string& bytes) {
        std::filesystem::create_directories((ftpRoot / path).parent_path());
        TestFolder::Write(ftpRoot / path, bytes);
    };
    put(kSitePaper, "%PDF-1.4 site paper 31");
    put(kSitePages + "HANBIT-S01_31_1_000.jpg", "task 1 page 1");
    put(kSitePages + "HANBIT-S01_31_1_002.png", "task 1 page 2");
    put(kSitePages + "HANBIT-S01_31_2_000.jpg", "task 2 page 1");
    put(kBrandPaper, "%PDF-1.4 brand paper 501");
    put(kBrandPages + "minjun@hanbit.example_501_1_000.jpg", "brand page 1");
}

}  // namespace demo
