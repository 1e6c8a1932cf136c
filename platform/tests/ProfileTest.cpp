#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/Profile.h"
#include "platform/TextCodec.h"
#include "testing/FileSizeLimit.h"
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

TEST(Profile, NamesAndValuesThatWouldWriteOtherLinesOrNotReadBackAreRefused)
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
        // Written, these would never be read back under the name they were written with.
        {L"key starting with a semicolon", L"FTP", L";Password", L"y"},
        {L"key of blanks only", L"FTP", L" \t", L"y"},
        {L"blank before a key", L"FTP", L" Password", L"y"},
        {L"tab after a key", L"FTP", L"Password\t", L"y"},
        {L"blank before a section", L" FTP", L"Password", L"y"},
        {L"blank after a section", L"FTP ", L"Password", L"y"},
        {L"deleting a key with a blank after it", L"FTP", L"User ", nullptr},
    };
    for (const auto& t : refused) {
        EXPECT_FALSE(WritePrivateProfileStringW(t.section, t.key, t.value, file.c_str())) << ToUtf8(t.name);
        EXPECT_EQ(TestFolder::Read(dir / "guard.ini"), before) << ToUtf8(t.name);
    }
    EXPECT_EQ(Get(file, L"FTP", L"Password"), L"dflt");
}

namespace {

// This process's read and write system calls and written bytes so far (/proc/self/io).
struct IoCount {
    long long reads = 0, writes = 0, written = 0;
    static IoCount Now()
    {
        IoCount c;
        std::ifstream in("/proc/self/io");
        std::string name;
        long long value;
        while (in >> name >> value) {
            if (name == "syscr:") c.reads = value;
            if (name == "syscw:") c.writes = value;
            if (name == "wchar:") c.written = value;
        }
        return c;
    }
};

}  // namespace

TEST(Profile, AFileIsReadOnceAndWrittenOncePerChange)
{
    TestFolder dir;
    const auto path = dir / "big.ini";
    // A file padded with a million empty lines, then a section of 2,000 keys.
    std::string text(2'000'000, '\n');
    text += "[LIST]\r\n";
    for (int i = 0; i < 2000; ++i)
        text += "KEY" + std::to_string(i) + "=value " + std::to_string(i) + "\r\n";
    TestFolder::Write(path, text);
    const std::wstring file = FromUtf8(path.string());

    const IoCount before = IoCount::Now();
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(ReadProfileString(file, L"list", L"key" + std::to_wstring(i)), L"value " + std::to_wstring(i));
    EXPECT_LT(IoCount::Now().reads - before.reads, 200) << "the file is read once, not once per key";

    const IoCount beforeWrites = IoCount::Now();
    std::vector<ProfileChange> changes;
    for (int i = 0; i < 2000; ++i)
        changes.push_back({L"LIST", L"NEW" + std::to_wstring(i), L"v"});
    ASSERT_TRUE(WriteProfileChanges(file, changes));
    ASSERT_TRUE(WritePrivateProfileStringW(L"LIST", L"KEY7", L"seven", file.c_str()));
    const IoCount after = IoCount::Now();
    const long long size = static_cast<long long>(std::filesystem::file_size(path));
    EXPECT_LT(after.written - beforeWrites.written, 2 * size + 100000) << "two changes, two writes of the file";
    EXPECT_EQ(TestFolder::Read(path).compare(0, 2'000'001, text, 0, 2'000'001), 0)
        << "the empty lines stay as they were, with their line ends";
    EXPECT_EQ(ReadProfileString(file, L"LIST", L"KEY7"), L"seven");
    EXPECT_EQ(ReadProfileString(file, L"LIST", L"NEW1999"), L"v");
    EXPECT_EQ(ReadProfileKeys(file, L"LIST").size(), 4000u);
}

TEST(Profile, AChangeByAnotherProgramIsReadAtOnce)
{
    TestFolder dir;
    const auto path = dir / "fu_result.ini";
    const std::wstring file = FromUtf8(path.string());
    ASSERT_TRUE(WritePrivateProfileStringW(L"INFO", L"/tmp/a.mp4", L"NONE", file.c_str()));
    ASSERT_EQ(ReadProfileString(file, L"INFO", L"/tmp/a.mp4"), L"NONE");

    const std::string quoted = "'" + path.string() + "'";
    // Each changes the file the way another program would, right after this one read it.
    const struct {
        const char* how;
        std::string command;
        const wchar_t* expected;
    } changes[] = {
        {"rewritten in place, same size", "printf '[INFO]\\r\\n/tmp/a.mp4=FAIL\\r\\n' > " + quoted, L"FAIL"},
        {"replaced by a renamed file", "printf '[INFO]\\r\\n/tmp/a.mp4=OK\\r\\n' > " + quoted + ".new && mv " +
                                           quoted + ".new " + quoted, L"OK"},
        {"removed", "rm " + quoted, L"<none>"},
        {"made again", "printf '[INFO]\\r\\n/tmp/a.mp4=DONE\\r\\n' > " + quoted, L"DONE"},
    };
    for (const auto& c : changes) {
        ASSERT_EQ(std::system(c.command.c_str()), 0) << c.how;
        EXPECT_EQ(ReadProfileString(file, L"INFO", L"/tmp/a.mp4", L"<none>"), c.expected) << c.how;
    }
    ASSERT_TRUE(WritePrivateProfileStringW(L"INFO", L"/tmp/b.mp4", L"NONE", file.c_str()));
    EXPECT_EQ(TestFolder::Read(path), "[INFO]\r\n/tmp/a.mp4=DONE\r\n/tmp/b.mp4=NONE\r\n")
        << "a write starts from the file on disk";
}

TEST(Profile, AFailedWriteLeavesTheFileAndWhatIsReadAsTheyWere)
{
    TestFolder dir;
    const auto path = dir / "list.ini";
    const std::wstring file = FromUtf8(path.string());
    ASSERT_TRUE(WritePrivateProfileStringW(L"INFO", L"COUNT", L"1", file.c_str()));
    const std::string before = TestFolder::Read(path);
    {
        FileSizeLimit full(before.size() + 4);
        EXPECT_FALSE(WritePrivateProfileStringW(L"INFO", L"VALUE0", L"a long record that does not fit", file.c_str()));
        EXPECT_FALSE(WriteProfileChanges(file, {{L"INFO", L"COUNT", L"2"}, {L"INFO", L"VALUE1", L"another record"}}));
    }
    EXPECT_EQ(TestFolder::Read(path), before);
    EXPECT_EQ(ReadProfileString(file, L"INFO", L"VALUE0", L"<none>"), L"<none>");
    EXPECT_EQ(ReadProfileString(file, L"INFO", L"COUNT"), L"1");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1) << "no temporary file is left";

    EXPECT_FALSE(WriteProfileChanges(file, {{L"INFO", L"COUNT", L"5"}, {L"INFO", L"a=b", L"x"}}))
        << "one refused change writes none";
    EXPECT_EQ(TestFolder::Read(path), before);
}

TEST(Profile, AnyTextIsAKeyThatReadsBackAsItself)
{
    TestFolder dir;
    const std::wstring file = FromUtf8((dir / "keys.ini").string());
    const std::wstring names[] = {
        L"/tmp/up/Kim(stu01)-13.mp4", L"/tmp/up/a=b-1.mp4",     L"/tmp/up/[week 3]-2.mp4", L"/tmp/up/x]-1.mp4",
        L"/tmp/up/50%-1.mp4",         L"/tmp/up/%3d-1.mp4",     L";starts like a comment", L"[starts like a section]",
        L" blank at both ends ",      L"\ttab\t",               L"line\nbreak\r-1.mp4",     L"/tmp/up/UPPER-1.mp4",
        L"/tmp/up/upper-1.mp4",       L"/tmp/up/ÀÉ-1.mp4",      L"/tmp/up/àé-1.mp4",       L"/tmp/up/한글 폴더-1.mp4",
        L"\"quoted\"",                L"=",                     L"",
    };
    std::size_t i = 0;
    for (const std::wstring& name : names) {
        const std::wstring key = ProfileKeyOf(name);
        EXPECT_EQ(TextOfProfileKey(key), name) << ToUtf8(name);
        ASSERT_TRUE(WritePrivateProfileStringW(L"INFO", key.c_str(), std::to_wstring(i++).c_str(), file.c_str()))
            << ToUtf8(name);
    }
    i = 0;
    for (const std::wstring& name : names)
        EXPECT_EQ(ReadProfileString(file, L"INFO", ProfileKeyOf(name)), std::to_wstring(i++)) << ToUtf8(name);
    EXPECT_EQ(ReadProfileKeys(file, L"INFO").size(), std::size(names)) << "one line per name, no two alike";
    EXPECT_EQ(ReadProfileSections(file), std::vector<std::wstring>{L"INFO"});
    EXPECT_EQ(ProfileKeyOf(L"/tmp/up/lesson-1.mp4"), L"/tmp/up/lesson-1.mp4") << "plain names stay as they are";

    for (const wchar_t* bad : {L"50%", L"%4", L"%zz", L"%%41"})
        EXPECT_FALSE(TextOfProfileKey(bad).has_value()) << ToUtf8(bad);
}
