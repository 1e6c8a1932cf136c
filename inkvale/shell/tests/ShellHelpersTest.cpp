// The shell helpers: names from paths, the site's web root, the upload result file, the
// language texts, the file-sharing kit's registration and the shell log.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "inkvale/shell/ShellHelpers.h"
#include "inkvale/shell/ShellLog.h"
#include "inkvale/shell/tests/PrivateFolders.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/Locale.h"
#include "platform/Profile.h"
#include "platform/TextCodec.h"
#include "testing/ProgramChild.h"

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

TEST(ShellHelpers, UploadResultsWrittenUnderThePathAsItStandsAreRead)
{
    PrivateFolders folders;
    const std::wstring resultFile = GetUploadResultFile();
    const std::wstring copies = platform::FromUtf8((folders.Common() / "VARSK_ZEPHA/TempUpload/").string());
    const std::wstring done = copies + L"Lesson-1.mp4", failed = copies + L"Lesson-2.mp4",
                       pending = copies + L"Lesson-3.mp4", unanswered = copies + L"Lesson-4.mp4",
                       both = copies + L"Lesson-5.mp4";
    // Two names one of which is the other's key in the new form.
    const std::wstring upper = L"/tmp/up/A.mp4", escaped = L"/tmp/up/%41.mp4";
    ASSERT_EQ(platform::ProfileKeyOf(upper), escaped);
    // An earlier version's file: keys are the paths as they stand (capitals and all).
    std::wstring text = L"[INFO]\r\n" + done + L"=OK\r\n" + failed + L"=FAIL\r\n" + pending + L"=NONE\r\n" +
                        unanswered + L"=NOANSWER\r\n" + both + L"=NONE\r\n";
    text += platform::ProfileKeyOf(both) + L"=OK\r\n" + platform::ProfileKeyOf(upper) + L"=OK\r\n";
    TestFolder::Write(platform::ToUtf8(resultFile), platform::ToUtf8(text));

    const struct {
        const std::wstring& file;
        int result;
    } cases[] = {{done, kUploadDone},   {failed, kUploadFailed}, {pending, kUploadPending},
                 {unanswered, kUploadRequestUnanswered},
                 {both, kUploadDone},   // the key in the new form first
                 {upper, kUploadDone},  {escaped, kUploadUnknown}};
    for (const auto& c : cases) {
        SCOPED_TRACE(platform::ToUtf8(c.file));
        EXPECT_EQ(ReadUploadResult(c.file), c.result);
    }
    ASSERT_TRUE(MarkUploadPending(done));
    EXPECT_EQ(ReadUploadResult(done), kUploadPending) << "a new mark is read before the old result";
}

// The result file names the person's files by their local paths: it is this account's
// alone, in a folder that is too; a link planted in the folder's place takes nothing.
TEST(ShellHelpers, UploadResultsAreThisAccountsAlone)
{
    namespace fs = std::filesystem;
    PrivateFolders folders;
    const fs::path temp = folders.Local() / "Inkvale" / "Temp";
    fs::create_directories(temp);
    fs::permissions(temp, fs::perms::all);
    ASSERT_TRUE(MarkUploadPending(L"/home/kim/Documents/lesson.mp4"));
    EXPECT_EQ(fs::status(temp).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(temp / "fu_result.ini").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    fs::remove_all(temp);
    const fs::path lure = folders.Root() / "lure";
    fs::create_directories(lure);
    fs::create_directory_symlink(lure, temp);
    EXPECT_FALSE(MarkUploadPending(L"/home/kim/Documents/lesson.mp4"));
    EXPECT_TRUE(fs::is_empty(lure));
}

// The real uploader writes its results while the shell marks other uploads pending:
// every result and every mark that was answered TRUE is in the file afterwards.
TEST(ShellHelpers, ReelpostResultsAndPendingMarksWrittenAtOnceAreAllKept)
{
    PrivateFolders folders;
    const std::wstring copies = platform::FromUtf8((folders.Common() / "VARSK_ZEPHA/TempUpload/").string());
    constexpr int kUploads = 6;
    std::vector<std::wstring> uploads;
    std::vector<std::unique_ptr<ProgramChild>> reelposts;
    for (int i = 0; i < kUploads; ++i) {
        // No such file: Reelpost reports "FAIL" as soon as it has read its line.
        uploads.push_back(copies + L"Lecture-" + std::to_wstring(i) + L".mp4");
        ASSERT_TRUE(MarkUploadPending(uploads.back()));
        reelposts.push_back(std::make_unique<ProgramChild>(
            "ZIZoviduzo/Reelpost",
            std::vector<std::string>{"/UID:kim", "/INC:1", "/CFP:" + platform::ToUtf8(uploads.back())},
            folders.Root() / ("reelpost-" + std::to_string(i) + ".err")));
        ASSERT_TRUE(reelposts.back()->Spawned());
    }
    std::vector<std::wstring> marked;
    int refused = 0;
    const auto running = [&] {
        return std::any_of(reelposts.begin(), reelposts.end(), [](const auto& r) { return r->Alive(); });
    };
    while (running()) {
        const std::wstring other = copies + L"Other-" + std::to_wstring(marked.size() + refused) + L".mp4";
        if (MarkUploadPending(other))
            marked.push_back(other);
        else
            ++refused;
    }
    for (int i = 0; i < kUploads; ++i) {
        SCOPED_TRACE(platform::ToUtf8(uploads[i]));
        EXPECT_EQ(reelposts[i]->Ending(), "exit 0") << TestFolder::Read(folders.Root() / ("reelpost-" + std::to_string(i) + ".err"));
        EXPECT_EQ(ReadUploadResult(uploads[i]), kUploadFailed) << "Reelpost's result is kept";
    }
    EXPECT_EQ(refused, 0);
    int lost = 0;
    for (const std::wstring& file : marked)
        lost += ReadUploadResult(file) != kUploadPending;
    EXPECT_EQ(lost, 0) << "of " << marked.size() << " pending marks";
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
