#include <gtest/gtest.h>

#include <climits>

#include "platform/TextCodec.h"
#include "testing/TestFolder.h"
#include "uploaders/common/ServerFolders.h"
#include "uploaders/common/UploadProgress.h"
#include "uploaders/common/UploaderSettings.h"

TEST(UploaderSettings, SwitchesMatchFiveCharactersInAnyCaseAndTrimTheirValues)
{
    EXPECT_TRUE(IsSwitch(L"/uid:kim", L"/UID:"));
    EXPECT_TRUE(IsSwitch(L"/UID:", L"/UID:"));
    EXPECT_FALSE(IsSwitch(L"/UI", L"/UID:"));
    EXPECT_FALSE(IsSwitch(L"UID:kim", L"/UID:"));

    struct Case {
        const wchar_t* argument;
        std::size_t width;
        const wchar_t* text;
    } texts[] = {
        {L"/ALS:  김 선생 \t", 100, L"김 선생"},
        {L"/ALS:", 100, L""},
        {L"/ALS:   ", 100, L""},
        {L"/UID:abcdef", 4, L"abc"},
        {L"/NUF:\\DocFiles\\_NOTE_\\kim\\ ", 260, L"\\DocFiles\\_NOTE_\\kim\\"},
    };
    for (const Case& c : texts)
        EXPECT_EQ(SwitchText(c.argument, c.width), c.text) << platform::ToUtf8(c.argument);

    struct Number {
        const wchar_t* argument;
        int value;
    } numbers[] = {
        {L"/MQN:-1", -1}, {L"/SSP: 10445", 10445}, {L"/CEQ:12abc", 12}, {L"/CEQ:abc", 0},
        {L"/CEQ:", 0},    {L"/CEQ:+7", 7},          {L"/CEQ:99999999999", INT_MAX}, {L"/CEQ:-99999999999", INT_MIN},
    };
    for (const Number& n : numbers)
        EXPECT_EQ(SwitchNumber(n.argument), n.value) << platform::ToUtf8(n.argument);
}

TEST(UploaderSettings, TheProductSectionGivesTextsCutToTheirWidthAndNumbers)
{
    TestFolder dir;
    const auto file = dir.Path() / "client.yol";
    TestFolder::Write(file, "[PRODUCT]\nCAP=Velquor 업로더\nUAR=0\nFSP=\nFRF=" + std::string(600, 'f') + "\n");
    const std::wstring path = platform::FromUtf8(file.string());
    EXPECT_EQ(ReadProductString(path, L"CAP", 260), L"Velquor 업로더");
    EXPECT_EQ(ReadProductString(path, L"PID", 260, L"none"), L"none");
    EXPECT_EQ(ReadProductString(path, L"FRF", 260), std::wstring(259, L'f'));
    EXPECT_EQ(ReadProductInt(path, L"UAR", 1), 0);
    EXPECT_EQ(ReadProductInt(path, L"FSP", 0), 0) << "an empty value keeps the default";
    EXPECT_EQ(ReadProductInt(path, L"XYZ", 1), 1);
}

TEST(UploaderSettings, ServerFoldersStayBelowTheRoot)
{
    struct Case {
        const wchar_t* folder;
        bool safe;
    } cases[] = {
        {L"", true},
        {L"\\", true},
        {L"\\TOVALA_CONTNT\\kim\\20240309", true},
        {L"\\DocFiles\\_NOTE_\\kim\\", true},
        {L"/a//b/", true},
        {L"\\a..b\\c", true},
        {L"\\..\\etc", false},
        {L"\\a\\ .. \\b", false},
        {L"a/../../b", false},
        {L"\\a\\.\\b", false},
        {L"\\a\nb", false},
        {L"\\a\x7F", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSafeServerFolder(c.folder), c.safe) << platform::ToUtf8(c.folder);
}

TEST(UploaderSettings, ProgressUsesAllSixtyFourBits)
{
    struct Case {
        std::int64_t countLow, countHigh, sizeLow, sizeHigh;
        int percent;
    } cases[] = {
        {50, 0, 200, 0, 25},
        {0, 0, 0, 0, 100},  // an empty file's one report
        {0, 1, 0, 2, 50},   // 4 GiB of 8 GiB
        {0x2A05F200, 1, 0x2A05F200, 1, 100},
        {0xFFFFFFFF, 0, 0x2A05F200, 1, 85},  // 4294967295 of 5000000000
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgressPercent(c.countLow, c.countHigh, c.sizeLow, c.sizeHigh), c.percent) << c.countLow;
}
