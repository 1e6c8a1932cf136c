// The shell helpers: names from paths, the site's web root, the upload result file, the
// language texts, the file-sharing kit's registration and the shell log.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "inkvale/shell/ShellHelpers.h"
#include "inkvale/shell/ShellLog.h"
#include "inkvale/shell/tests/PrivateFolders.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/Locale.h"
#include "platform/Profile.h"
#include "platform/TextCodec.h"

namespace fs = std::filesystem;

TEST(ShellHelpers, NamesFromPaths)
{
    const struct {
        std::wstring path, extension, fileName, serverName;
    } cases[] = {
        {L"/home/kim/lesson.tar.gz", L"gz", L"lesson.tar.gz", L"lesson.tar.gz"},
        {L"name", L"", L"name", L"name"},
        {L"/up/a/b.png", L"png", L"b.png", L"b.png"},
        {L"dir.d/file", L"d/file", L"file", L"file"},
        {L"", L"", L"", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::ToUtf8(c.path));
        EXPECT_EQ(GetFileExtension(c.path), c.extension);
        EXPECT_EQ(GetFileNameFromPath(c.path), c.fileName);
        EXPECT_EQ(GetFileNameFromServerPath(c.path), c.serverName);
    }
    EXPECT_EQ(GetFileNameFromServerPath(L"a\\b/c\\d"), L"c\\d");  // server paths split at "/" only
}

TEST(ShellHelpers, SiteWebRoot)
{
    EXPECT_EQ(GetSiteWebRoot(L"velquor"), L"/home/ubuntu/tomcat/webapps/velquor");
    EXPECT_EQ(GetSiteWebRoot(L"VELQUOR"), L"/home/ubuntu/tomcat/webapps/velquor");
    EXPECT_EQ(GetSiteWebRoot(L"DORVAN"), L"/home/q4915dmwt/tomcat/webapps/ROOT");
    EXPECT_EQ(GetSiteWebRoot(L"other"), L"");
    EXPECT_EQ(GetSiteWebRoot(L""), L"");
}

TEST(ShellHelpers, UploadResults)
{
    PrivateFolders folders;
    const std::wstring resultFile = GetUploadResultFile();
    EXPECT_EQ(resultFile, (folders.Local() / "Inkvale/Temp/fu_result.ini").wstring());
    EXPECT_TRUE(fs::is_directory(folders.Local() / "Inkvale/Temp"));

    const std::wstring video = (folders.Documents() / "record/lesson 1.mp4").wstring();
    EXPECT_EQ(ReadUploadResult(video), kUploadUnknown);
    ASSERT_TRUE(MarkUploadPending(video));
    EXPECT_EQ(ReadUploadResult(video), kUploadPending);

    const struct {
        const wchar_t* value;
        int result;
    } cases[] = {{L"none", kUploadPending}, {L"FAIL", kUploadFailed}, {L"fail", kUploadFailed},
                 {L"OK", kUploadDone},      {L"done", kUploadDone},   {L"", kUploadUnknown},
                 {L"NOANSWER", kUploadRequestUnanswered}};
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::ToUtf8(c.value));
        ASSERT_TRUE(platform::WritePrivateProfileStringW(L"INFO", platform::ProfileKeyOf(video).c_str(), c.value,
                                                         resultFile.c_str()));
        EXPECT_EQ(ReadUploadResult(video), c.result);
    }

    std::wstring value;
    ASSERT_TRUE(platform::WritePrivateProfileStringW(L"INFO", L"k", std::wstring(300, L'v').c_str(), resultFile.c_str()));
    EXPECT_TRUE(ReadInfoValue(resultFile, L"k", value));
    EXPECT_EQ(value.size(), 259u);
    EXPECT_FALSE(ReadInfoValue(resultFile, L"missing", value));
    EXPECT_TRUE(value.empty());
}

TEST(ShellHelpers, LanguageTextOfAMissingIdIsEmpty)
{
    platform::SetThreadUILanguage(1042);
    EXPECT_EQ(GetLangText(272), L"확인");
    EXPECT_EQ(GetLangText(999999), L"");  // not the text of the call before
    platform::SetThreadUILanguage(1033);
    EXPECT_EQ(GetLangText(272), L"OK");
    platform::SetThreadUILanguage(0);
}

TEST(ShellHelpers, FileSharingKitLoads)
{
    EXPECT_TRUE(RegisterFileClientKit());
    EXPECT_FALSE(GetModuleFolder().empty());
    EXPECT_TRUE(fs::exists(fs::path(GetModuleFolder()) / "libFileClient.so"));
}

TEST(ShellLog, LinesOfADayInOneFileEachWithItsMark)
{
    PrivateFolders folders;
    WriteShellLog(L"Application Unhandled Exception");
    WriteShellLog(L"line %d of %s", 2, L"오늘");
    const platform::LocalTime now = platform::GetLocalTime();
    const fs::path file = folders.Documents() / "VELQUOR ZEPHA/Log" / std::to_string(now.year) /
                          platform::ToUtf8(platform::FormatW(L"%02d%02d.log", now.month, now.day));
    const std::string bytes = TestFolder::Read(file);
    ASSERT_FALSE(bytes.empty()) << file;
    std::u16string text;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8);
    const std::wstring lines = platform::FromUtf16(text);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), L'\xFEFF'), 2);
    EXPECT_NE(lines.find(L"] Application Unhandled Exception\r\n"), std::wstring::npos);
    EXPECT_NE(lines.find(L"] line 2 of 오늘\r\n"), std::wstring::npos);
    EXPECT_EQ(lines.front(), L'\xFEFF');
}
