#include <gtest/gtest.h>

#include "kits/ftpclient/FtpClient.h"

namespace {

// 2025-12-13 12:00:00 UTC
constexpr std::int64_t kNow = 1765627200;

struct Case {
    const char* line;
    bool ok;
    const wchar_t* name = L"";
    bool isFolder = false;
    std::int64_t size = 0;
    std::int64_t modified = 0;
};

TEST(FtpListLineTest, ReadsTheUnixForm)
{
    const Case cases[] = {
        {"-rw-r--r--   1 owner    group        1234 Dec 13 09:30 page 1.jpg\r", true, L"page 1.jpg", false, 1234,
         1765618200},
        {"drwxr-xr-x   2 owner    group        4096 Jan 02  2024 folder", true, L"folder", true, 4096, 1704153600},
        // a date later than tomorrow without a year lies in the year before
        {"-rw-r--r-- 1 o g 5 Dec 20 08:00 late.txt", true, L"late.txt", false, 5, 1734681600},
        {"lrwxrwxrwx   1 o g 7 Dec 01 10:00 link -> /target", true, L"link", false, 7, 1764583200},
        {"-rw-r--r--   1 owner 77 Mar 03 2020 no group", true, L"no group", false, 77, 1583193600},
        {"-rw-r--r-- 1 o g 9 feb 29 2024  leading blank", true, L" leading blank", false, 9, 1709164800},
        {"-rw-r--r-- 1 o g 12 Dec 13 09:30 수업.hwp", true, L"수업.hwp", false, 12, 1765618200},
        {"drwxr-xr-x 2 o g 0 Dec 13 09:30 .", false},
        {"drwxr-xr-x 2 o g 0 Dec 13 09:30 ..", false},
        {"total 12", false},
        {"", false},
        {"12-13-25  09:30AM       <DIR>          folder", false},
        {"-rw-r--r-- 1 o g 12 Dex 13 09:30 bad month", false},
        {"-rw-r--r-- 1 o g 12 Dec 32 09:30 bad day", false},
        {"-rw-r--r-- 1 o g 12 Dec 13 25:30 bad hour", false},
        {"-rw-r--r-- 1 o g -12 Dec 13 09:30 negative", false},
        {"-rw-r--r-- 1 o g 99999999999999999999 Dec 13 09:30 huge", false},
        {"-rw-r--r-- 1 o g 12 Dec 13 09:30", false},
        {"-rw-r--r-- 1 o g 12 Dec 13 09:30 a/b", false},
        // names that would lead elsewhere when sent back
        {"-rw-r--r-- 1 o g 12 Dec 13 09:30 ..\\..\\x", false},
        {"-rw-r--r-- 1 o g 12 Dec 13 09:30 a\\b", false},
        {"drwxr-xr-x 2 o g 0 Dec 13 09:30  ..", false},
        {"drwxr-xr-x 2 o g 0 Dec 13 09:30 .. ", false},
        {"drwxr-xr-x 2 o g 0 Dec 13 09:30 . ", false},
        {"-rw-r--r-- 1 o g 12 Dec 13 09:30 a\tb", false},
        {"-rw-r--r-- 1 o g 12 Dec 13 09:30 a\x7f", false},
        {"-rw-r--r-- 1 o g 12 Dec 13 09:30 ...", true, L"...", false, 12, 1765618200},
        {"?rw-r--r-- 1 o g 12 Dec 13 09:30 odd", false},
    };
    for (const Case& c : cases) {
        kits::FtpEntry entry;
        ASSERT_EQ(kits::ParseFtpListLine(c.line, kNow, entry), c.ok) << c.line;
        if (!c.ok)
            continue;
        EXPECT_EQ(entry.name, c.name) << c.line;
        EXPECT_EQ(entry.isFolder, c.isFolder) << c.line;
        EXPECT_EQ(entry.size, c.size) << c.line;
        EXPECT_EQ(entry.modified, c.modified) << c.line;
        EXPECT_EQ(entry.attributes.size(), 10u) << c.line;
    }
}

}  // namespace
