// The media-info store against real files in a private local application-data folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "media/stowkeep/Stowkeep.h"
#include "platform/Clock.h"
#include "platform/TextCodec.h"
#include "testing/FileSizeLimit.h"
#include "testing/TestFolder.h"

namespace {

std::u16string Field(const char16_t* text)
{
    return text;
}

class StowkeepTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("VARSK_LOCAL_APPDATA", m_appData.Path().c_str(), 1);
        platform::SetLocalClock({2024, 3, 2, 5, 14, 7, 0, 0});
        Stowkeep_Init(L"Product 7", L"files.school.test", 2121);
    }
    void TearDown() override { platform::SetClockOffset(std::chrono::milliseconds(0)); }

    // A media file that exists.
    std::wstring Media(const std::string& name)
    {
        TestFolder::Write(m_media / name, "video");
        return platform::FromUtf8((m_media / name).string());
    }
    std::filesystem::path ListFile() const { return m_appData / "Product 7" / "media_fileinfo.ini"; }

    TestFolder m_appData;
    TestFolder m_media;
};

TEST_F(StowkeepTest, StartsEmptyWithoutAFile)
{
    EXPECT_EQ(0, Stowkeep_GetCount());
    _MEDIAINFO_ info{};
    EXPECT_EQ(0, Stowkeep_GetInfo(L"/nowhere.mp4", info));
    EXPECT_EQ(0, Stowkeep_UpdateTitle(L"/nowhere.mp4", L"t"));
    EXPECT_FALSE(std::filesystem::exists(ListFile()));
}

TEST_F(StowkeepTest, WritesTheRecordsInListOrder)
{
    const std::wstring a = Media("a.mp4"), b = Media("b.mp4"), c = Media("c.mp4");
    ASSERT_EQ(1, Stowkeep_AddInfo(L"u1", a.c_str(), 720));
    ASSERT_EQ(1, Stowkeep_AddInfo(L"u2", b.c_str(), 1080));
    ASSERT_EQ(1, Stowkeep_AddInfo(L"u3", c.c_str(), 0));

    _MEDIAINFO_ info{};
    ASSERT_EQ(1, Stowkeep_GetInfo(b.c_str(), info));
    const std::string time = platform::ToUtf8(platform::FromUtf16(info.timeText));
    EXPECT_EQ(0u, time.rfind("2024-03-05 PM 14:07:", 0)) << time;
    EXPECT_EQ(Field(info.timeText), Field(info.timeText2));
    EXPECT_EQ(u"files.school.test", Field(info.serverName));
    EXPECT_EQ(2121, info.serverPort);
    EXPECT_EQ(1080, info.mp4Resolution);

    const auto line = [&](const char* user, const std::wstring& path, const char* resolution) {
        return std::string(user) + "\x01" + platform::ToUtf8(path) + "\x01\x01\x01" + time + "\x01" + time +
               "\x01" "files.school.test\x01" "2121\x01" + resolution + "\x01" "0\x02";
    };
    EXPECT_EQ("[INFO]\r\nCOUNT=3\r\nVALUE0=" + line("u1", a, "720") + "\r\nVALUE1=" + line("u2", b, "1080") +
                  "\r\nVALUE2=" + line("u3", c, "0") + "\r\n",
              TestFolder::Read(ListFile()));
}

TEST_F(StowkeepTest, AddingAPathAgainMovesItsRecordToTheEnd)
{
    const std::wstring a = Media("Lecture.mp4"), b = Media("b.mp4");
    ASSERT_EQ(1, Stowkeep_AddInfo(L"u1", a.c_str(), 1));
    ASSERT_EQ(1, Stowkeep_AddInfo(L"u1", b.c_str(), 2));
    ASSERT_EQ(1, Stowkeep_UpdateTitle(a.c_str(), L"kept only in memory"));
    std::wstring other = a;
    other.replace(other.size() - 11, 11, L"LECTURE.MP4");
    ASSERT_EQ(1, Stowkeep_AddInfo(L"u9", a.c_str(), 3));
    EXPECT_EQ(2, Stowkeep_GetCount());

    Stowkeep_Init(L"Product 7", L"files.school.test", 2121);
    ASSERT_EQ(2, Stowkeep_GetCount());
    _MEDIAINFO_ info{};
    ASSERT_EQ(1, Stowkeep_GetInfo(other.c_str(), info)) << "paths compare without regard to case";
    EXPECT_EQ(u"u9", Field(info.userId));
    EXPECT_EQ(u"", Field(info.title)) << "a new record starts without a title";
    EXPECT_EQ(3, info.mp4Resolution);
    const std::string file = TestFolder::Read(ListFile());
    EXPECT_LT(file.find("VALUE0=u1"), file.find("VALUE1=u9"));
}

TEST_F(StowkeepTest, AddingAMissingFileDropsItsRecordFromTheList)
{
    const std::wstring a = Media("a.mp4");
    ASSERT_EQ(1, Stowkeep_AddInfo(L"u1", a.c_str(), 1));
    std::filesystem::remove(std::filesystem::path(platform::ToUtf8(a)));
    EXPECT_EQ(0, Stowkeep_AddInfo(L"u1", a.c_str(), 1));
    EXPECT_EQ(0, Stowkeep_GetCount());
    EXPECT_NE(std::string::npos, TestFolder::Read(ListFile()).find("VALUE0=")) << "the file keeps it until the next save";
    EXPECT_EQ(1, Stowkeep_DeleteInfo(a.c_str()));
    EXPECT_EQ("[INFO]\r\nCOUNT=0\r\n", TestFolder::Read(ListFile()));

    const std::wstring longPath = platform::FromUtf8((m_media / std::string(250, 'x')).string());
    EXPECT_EQ(0, Stowkeep_AddInfo(L"u1", longPath.c_str(), 1)) << "a path that does not fit the record";
}

TEST_F(StowkeepTest, LoadsOnlyRecordsWithTenFields)
{
    std::filesystem::create_directories(ListFile().parent_path());
    TestFolder::Write(ListFile(), "[INFO]\r\nCOUNT=4000000\r\n"
                                  "VALUE0=u\x01/a.mp4\x01t\x01s\x01" "d\x01" "d\x01srv\x01" "1\x01" "2\x01\r\n"
                                  "VALUE1=\x01/b.mp4\x01\x01\x01\x01\x01\x01" "7\x01" "8\x01" "9\x02\r\n"
                                  "VALUE2=\r\n"
                                  "value0=u\x01/c.mp4\x01\x01\x01\x01\x01\x01" "1\x01" "2\x01" "3\x02\r\n");
    Stowkeep_Init(L"Product 7", L"", 0);
    ASSERT_EQ(1, Stowkeep_GetCount()) << "nine separators load nothing; the first of two keys counts";
    _MEDIAINFO_ info{};
    ASSERT_EQ(1, Stowkeep_GetInfo(L"/b.mp4", info));
    EXPECT_EQ(u"", Field(info.userId));
    EXPECT_EQ(u"", Field(info.serverName));
    EXPECT_EQ(7, info.serverPort);
    EXPECT_EQ(9, info.reserved);
}

TEST_F(StowkeepTest, LongRecordsRoundTrip)
{
    const std::wstring a = Media(std::string(200, 'm') + ".mp4");
    const std::wstring title(255, L'\x00e9');
    const std::wstring snapshot = L"/snapshots/" + std::wstring(240, L's');
    ASSERT_EQ(1, Stowkeep_AddInfo(L"u1", a.c_str(), 5));
    ASSERT_EQ(1, Stowkeep_UpdateTitle(a.c_str(), (title + L"cut").c_str()));
    ASSERT_EQ(1, Stowkeep_UpdateSnapshort(a.c_str(), snapshot.c_str()));
    ASSERT_EQ(1, Stowkeep_UpdateMP4Resolution(a.c_str(), 480));
    ASSERT_EQ(1, Stowkeep_DeleteInfo(L"/not/listed.mp4"));  // saves the updates

    Stowkeep_Init(L"Product 7", L"files.school.test", 2121);
    ASSERT_EQ(1, Stowkeep_GetCount());
    _MEDIAINFO_ info{};
    ASSERT_EQ(1, Stowkeep_GetInfo(a.c_str(), info));
    EXPECT_EQ(platform::ToUtf16(title.substr(0, 127)), Field(info.title)) << "the caller's title holds 127";
    EXPECT_EQ(platform::ToUtf16(snapshot), Field(info.snapshotPath));
    EXPECT_EQ(480, info.mp4Resolution);
    EXPECT_GT(TestFolder::Read(ListFile()).size(), 600u);
}

TEST_F(StowkeepTest, SeparatorsInsideATextDoNotBreakTheRecord)
{
    const std::wstring a = Media("a.mp4");
    ASSERT_EQ(1, Stowkeep_AddInfo(L"u1", a.c_str(), 5));
    ASSERT_EQ(1, Stowkeep_UpdateTitle(a.c_str(), L"one\x01two\r\nthree"));
    ASSERT_EQ(1, Stowkeep_DeleteInfo(L"/other.mp4"));
    Stowkeep_Init(L"Product 7", L"", 0);
    _MEDIAINFO_ info{};
    ASSERT_EQ(1, Stowkeep_GetInfo(a.c_str(), info));
    EXPECT_EQ(u"one two  three", Field(info.title));
    EXPECT_EQ(5, info.mp4Resolution);
}

TEST_F(StowkeepTest, LooksFilesUpWithWildcardsAndKeepsTheFolderInside)
{
    Media("lesson-01.mp4");
    const std::string folder = m_media.Path().string();
    _MEDIAINFO_ info{};
    EXPECT_EQ(1, Stowkeep_GetInfoEx(platform::FromUtf8(folder + "/lesson-??.mp4").c_str(), info));
    EXPECT_EQ(1, Stowkeep_GetInfoEx(platform::FromUtf8(folder + "/*.mp4").c_str(), info));
    EXPECT_EQ(0, Stowkeep_GetInfoEx(platform::FromUtf8(folder + "/lesson-?.mp4").c_str(), info));
    EXPECT_EQ(0, Stowkeep_GetInfoEx(platform::FromUtf8(folder + "/none.mp4").c_str(), info));

    Stowkeep_Init(L"../escape", L"", 0);
    const std::wstring a = Media("a.mp4");
    ASSERT_EQ(1, Stowkeep_AddInfo(L"u1", a.c_str(), 5));
    EXPECT_TRUE(std::filesystem::exists(m_appData / "VELQUOR NOTE" / "media_fileinfo.ini"));
    EXPECT_FALSE(std::filesystem::exists(m_appData.Path().parent_path() / "escape"));
}

TEST_F(StowkeepTest, AListThatCannotBeWrittenAnswersZeroAndIsWrittenByTheNextChange)
{
    const std::wstring a = Media("a.mp4"), b = Media("b.mp4"), c = Media("c.mp4");
    ASSERT_EQ(1, Stowkeep_AddInfo(L"u1", a.c_str(), 1));
    const std::string before = TestFolder::Read(ListFile());
    {
        FileSizeLimit full(before.size() / 2);  // the disk fills up
        EXPECT_EQ(0, Stowkeep_AddInfo(L"u1", b.c_str(), 2));
        EXPECT_EQ(0, Stowkeep_DeleteInfo(a.c_str()));
    }
    EXPECT_EQ(TestFolder::Read(ListFile()), before) << "the list file stays as it was";
    EXPECT_EQ(1, Stowkeep_GetCount()) << "the list in memory has the changes";

    ASSERT_EQ(1, Stowkeep_AddInfo(L"u1", c.c_str(), 3));
    Stowkeep_Init(L"Product 7", L"files.school.test", 2121);
    _MEDIAINFO_ info{};
    EXPECT_EQ(2, Stowkeep_GetCount());
    EXPECT_EQ(0, Stowkeep_GetInfo(a.c_str(), info));
    EXPECT_EQ(1, Stowkeep_GetInfo(b.c_str(), info));
    EXPECT_EQ(1, Stowkeep_GetInfo(c.c_str(), info));
}

namespace {

// This process's read system calls so far (/proc/self/io).
long long ReadCalls()
{
    std::ifstream in("/proc/self/io");
    std::string name;
    long long value = 0;
    while (in >> name >> value)
        if (name == "syscr:")
            return value;
    return -1;
}

}  // namespace

TEST_F(StowkeepTest, ALongListIsReadOnceAndAnAddDoesNotReadItAgain)
{
    constexpr int kRecords = 3000;
    std::string text = "[INFO]\r\nCOUNT=" + std::to_string(kRecords) + "\r\n";
    for (int i = 0; i < kRecords; ++i)
        text += "VALUE" + std::to_string(i) + "=u\x01/old/" + std::to_string(i) +
                ".mp4\x01t\x01\x01" "d\x01" "d\x01srv\x01" "1\x01" "2\x01" "0\x02\r\n";
    std::filesystem::create_directories(ListFile().parent_path());
    TestFolder::Write(ListFile(), text);

    const long long start = ReadCalls();
    Stowkeep_Init(L"Product 7", L"files.school.test", 2121);
    ASSERT_EQ(kRecords, Stowkeep_GetCount());
    const long long loaded = ReadCalls();
    EXPECT_LT(loaded - start, 100) << "the list file is read once, not once per record";

    const std::wstring a = Media("a.mp4");
    ASSERT_EQ(1, Stowkeep_AddInfo(L"u1", a.c_str(), 1));
    ASSERT_EQ(1, Stowkeep_AddInfo(L"u1", Media("b.mp4").c_str(), 1));
    ASSERT_EQ(1, Stowkeep_UpdateTitle(L"/old/5.mp4", L"changed"));
    ASSERT_EQ(1, Stowkeep_DeleteInfo(L"/old/2.mp4"));
    EXPECT_LT(ReadCalls() - loaded, 100) << "a change does not read the list again";

    Stowkeep_Init(L"Product 7", L"files.school.test", 2121);
    ASSERT_EQ(kRecords + 1, Stowkeep_GetCount());
    _MEDIAINFO_ info{};
    EXPECT_EQ(0, Stowkeep_GetInfo(L"/old/2.mp4", info));
    ASSERT_EQ(1, Stowkeep_GetInfo(L"/old/5.mp4", info));
    EXPECT_EQ(u"changed", Field(info.title));
    ASSERT_EQ(1, Stowkeep_GetInfo(a.c_str(), info));
    const std::string file = TestFolder::Read(ListFile());
    EXPECT_NE(file.find("VALUE2=u\x01/old/3.mp4"), std::string::npos) << "the records after a removed one move up";
    EXPECT_EQ(file.find("VALUE" + std::to_string(kRecords + 1) + "="), std::string::npos);
    EXPECT_NE(file.find("COUNT=" + std::to_string(kRecords + 1) + "\r\n"), std::string::npos);
}

TEST_F(StowkeepTest, AListFileRemovedOrReplacedMeanwhileIsWrittenWhole)
{
    const std::wstring a = Media("a.mp4"), b = Media("b.mp4"), c = Media("c.mp4");
    ASSERT_EQ(1, Stowkeep_AddInfo(L"u1", a.c_str(), 1));
    ASSERT_EQ(1, Stowkeep_AddInfo(L"u1", b.c_str(), 2));

    std::filesystem::remove(ListFile());  // the user cleans the folder up
    ASSERT_EQ(1, Stowkeep_AddInfo(L"u1", c.c_str(), 3));
    Stowkeep_Init(L"Product 7", L"", 0);
    EXPECT_EQ(3, Stowkeep_GetCount());

    // Another copy of the program writes a list of its own.
    TestFolder::Write(ListFile(), "[INFO]\r\nCOUNT=1\r\nVALUE0=x\x01/other.mp4\x01\x01\x01\x01\x01\x01" "0\x01" "0\x01" "0\x02\r\n"
                                  "VALUE7=junk\r\n");
    ASSERT_EQ(1, Stowkeep_DeleteInfo(a.c_str()));
    Stowkeep_Init(L"Product 7", L"", 0);
    _MEDIAINFO_ info{};
    EXPECT_EQ(2, Stowkeep_GetCount());
    EXPECT_EQ(1, Stowkeep_GetInfo(b.c_str(), info));
    EXPECT_EQ(1, Stowkeep_GetInfo(c.c_str(), info));
    EXPECT_EQ(TestFolder::Read(ListFile()).find("junk"), std::string::npos);
}

}  // namespace
