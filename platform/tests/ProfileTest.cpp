#include <gtest/gtest.h>

#include "platform/Profile.h"
#include "platform/TextCodec.h"
#include "testing/TestFolder.h"

using namespace platform;

namespace {

std::wstring Get(const std::wstring& file, const wchar_t* section, const wchar_t* key, const wchar_t* def = L"dflt")
{
    wchar_t buffer[256];
    GetPrivateProfileStringW(section, key, def, buffer, 256, file.c_str());
    return buffer;
}

}  // namespace

TEST(Profile, ReadsLikeTheWindowsProfileFunctions)
{
    TestFolder dir;
    const auto path = dir / "client.yol";
    TestFolder::Write(path, "\xEF\xBB\xBF; comment\r\n[USER]\r\nlog_id1 = kim \r\n Quoted=\"  spaced  \"\r\n"
                            "[Option]\nrecord.path=/home/한글\nnum=  -12abc\nhex=0x1F\nempty=\nbare\n");
    const std::wstring file = FromUtf8(path.string());

    EXPECT_EQ(Get(file, L"user", L"LOG_ID1"), L"kim");
    EXPECT_EQ(Get(file, L"USER", L"quoted"), L"  spaced  ");
    EXPECT_EQ(Get(file, L"OPTION", L"record.path"), L"/home/한글");
    EXPECT_EQ(Get(file, L"OPTION", L"missing"), L"dflt");
    EXPECT_EQ(Get(file, L"NOPE", L"x", nullptr), L"");
    EXPECT_EQ(Get(file, L"OPTION", L"empty"), L"");

    struct { const wchar_t* key; int def; int expected; } ints[] = {
        {L"num", 5, -12}, {L"hex", 5, 31}, {L"empty", 5, 5}, {L"missing", 7, 7}, {L"record.path", 9, 0},
    };
    for (const auto& c : ints)
        EXPECT_EQ(static_cast<int>(GetPrivateProfileIntW(L"option", c.key, c.def, file.c_str())), c.expected) << c.key;

    wchar_t list[64];
    const DWORD n = GetPrivateProfileStringW(nullptr, nullptr, L"", list, 64, file.c_str());
    EXPECT_EQ(std::wstring(list, n), std::wstring(L"USER\0Option\0", 12));
    EXPECT_EQ(ReadProfileKeys(file, L"option"), (std::vector<std::wstring>{L"record.path", L"num", L"hex", L"empty", L"bare"}));

    wchar_t small[4];
    EXPECT_EQ(GetPrivateProfileStringW(L"USER", L"log_id1", L"", small, 4, file.c_str()), 3u);
    EXPECT_STREQ(small, L"kim");
    wchar_t tiny[3];
    EXPECT_EQ(GetPrivateProfileStringW(L"USER", L"log_id1", L"", tiny, 3, file.c_str()), 2u);
    EXPECT_STREQ(tiny, L"ki");
}

TEST(Profile, WritingCreatesFileAndSectionAndKeepsOtherLines)
{
    TestFolder dir;
    const std::wstring file = FromUtf8((dir / "new.ini").string());

    ASSERT_TRUE(WritePrivateProfileStringW(L"INFO", L"COUNT", L"2", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(L"info", L"name", L"한글 값", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(L"Other", L"k", L"v", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(L"INFO", L"count", L"3", file.c_str()));
    EXPECT_EQ(TestFolder::Read(dir / "new.ini"), "[INFO]\r\nCOUNT=3\r\nname=한글 값\r\n[Other]\r\nk=v\r\n");

    ASSERT_TRUE(WritePrivateProfileStringW(L"INFO", L"name", nullptr, file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(L"Other", nullptr, nullptr, file.c_str()));
    EXPECT_EQ(TestFolder::Read(dir / "new.ini"), "[INFO]\r\nCOUNT=3\r\n");
    EXPECT_EQ(GetPrivateProfileIntW(L"INFO", L"COUNT", 0, file.c_str()), 3u);

    EXPECT_FALSE(WritePrivateProfileStringW(L"A", L"b", L"c", FromUtf8((dir / "no/such/dir.ini").string()).c_str()));
}

TEST(Profile, NamesAndValuesThatWouldWriteOtherLinesAreRefused)
{
    TestFolder dir;
    const std::wstring file = FromUtf8((dir / "guard.ini").string());
    ASSERT_TRUE(WritePrivateProfileStringW(L"FTP", L"User", L"kim", file.c_str()));
    const std::string before = TestFolder::Read(dir / "guard.ini");
    const struct {
        const wchar_t* name;
        const wchar_t* section;
        const wchar_t* key;
        const wchar_t* value;
    } refused[] = {
        {L"line feed in a value", L"FTP", L"User", L"kim\nPassword=guess"},
        {L"carriage return in a value", L"FTP", L"User", L"kim\r[Other]"},
        {L"equals sign in a key", L"FTP", L"Password=x", L"y"},
        {L"bracket in a key", L"FTP", L"[Other]", L"y"},
        {L"line break in a key", L"FTP", L"a\nb", L"y"},
        {L"bracket in a section", L"FTP]\r\n[X", L"k", L"y"},
        {L"line break in a section", L"A\nB", L"k", L"y"},
    };
    for (const auto& t : refused) {
        EXPECT_FALSE(WritePrivateProfileStringW(t.section, t.key, t.value, file.c_str())) << ToUtf8(t.name);
        EXPECT_EQ(TestFolder::Read(dir / "guard.ini"), before) << ToUtf8(t.name);
    }
    EXPECT_EQ(Get(file, L"FTP", L"Password"), L"dflt");
}
