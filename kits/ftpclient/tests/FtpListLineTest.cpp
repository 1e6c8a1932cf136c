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

// Each line read (or refused) as its case says; `attributes` is the length of the
// attribute text a read line gives.
template <std::size_t N, typename Parse>
void ExpectEntries(const Case (&cases)[N], Parse parse, std::size_t attributes)
{
    for (const Case& c : cases) {
        kits::FtpEntry entry;
        ASSERT_EQ(parse(c.line, entry), c.ok) << c.line;
        if (!c.ok)
            continue;
        EXPECT_EQ(entry.name, c.name) << c.line;
        EXPECT_EQ(entry.isFolder, c.isFolder) << c.line;
        EXPECT_EQ(entry.size, c.size) << c.line;
        EXPECT_EQ(entry.modified, c.modified) << c.line;
        EXPECT_EQ(entry.attributes.size(), attributes) << c.line;
    }
}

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
    ExpectEntries(cases, [](const char* line, kits::FtpEntry& entry) { return kits::ParseFtpListLine(line, kNow, entry); },
                  10u);
}

// The DOS form Windows servers send by default: a two-digit year lies in 1970 to 2069,
// 12 AM is midnight and 12 PM noon; the name is everything after the one space that
// follows the size (or the column after "<DIR>"), and no attributes are given.
TEST(FtpListLineTest, ReadsTheDosForm)
{
    const Case cases[] = {
        {"12-13-25  09:30AM       <DIR>          folder", true, L"folder", true, 0, 1765618200},
        {"12-18-26  04:54AM                 4000 old.bin\r", true, L"old.bin", false, 4000, 1797569640},
        {"12-13-2025  12:00PM  12 noon file.txt", true, L"noon file.txt", false, 12, 1765627200},
        {"01-01-70  12:00AM  1 midnight", true, L"midnight", false, 1, 0},
        {"12-13-25  09:30AM  5  leading blank", true, L" leading blank", false, 5, 1765618200},
        {"12-13-25  09:30AM       <DIR>           blank folder", true, L" blank folder", true, 0, 1765618200},
        {"12-13-25  09:30AM  <DIR>  short column", false},
        {"12-13-25  09:30AM  12 수업.hwp", true, L"수업.hwp", false, 12, 1765618200},
        {"13-13-25  09:30AM  12 bad month", false},
        {"12-13-25  13:30AM  12 bad hour", false},
        {"12-13-25  09:30XM  12 bad half", false},
        {"12-13-25  09:30AM  -12 negative", false},
        {"12-13-25  09:30AM  12", false},
        {"12-13-25  09:30AM  12 a/b", false},
        {"12-13-25  09:30AM  <DIR> ..", false},
        {"12/13/25  09:30AM  12 slashes", false},
    };
    ExpectEntries(cases, [](const char* line, kits::FtpEntry& entry) { return kits::ParseFtpListLine(line, kNow, entry); },
                  0u);
}

// MLSD's lines of facts, as servers write them (fact names in any case, facts in any
// order), and the lines that name no file or folder to use.
TEST(FtpListLineTest, ReadsMlsdFacts)
{
    const Case cases[] = {
        {"type=file;size=40530;modify=20251213093000;perm=r; page 1.jpg\r", true, L"page 1.jpg", false, 40530,
         1765618200},
        {"Type=dir;Modify=20240102000000;Perm=el; folder", true, L"folder", true, 0, 1704153600},
        {"modify=20251213093000.123;SIZE=12;TYPE=FILE; 수업.hwp", true, L"수업.hwp", false, 12, 1765618200},
        {"size=0;type=file; empty", true, L"empty", false, 0, 0},
        {"type=dir;sizd=4096; sized folder", true, L"sized folder", true, 4096, 0},
        {"type=file;size=5;modify=garbage; odd time", true, L"odd time", false, 5, 0},
        {"type=file;size=7;  leading blank", true, L" leading blank", false, 7, 0},
        {"type=cdir;modify=20251213093000; .", false},
        {"type=pdir;modify=20251213093000; ..", false},
        {"type=OS.unix=slink:/target;size=7; link", false},
        {"type=file; no size", false},
        {"size=12; no type", false},
        {"type=file;size=-12; negative", false},
        {"type=file;size=12x; not a number", false},
        {"type=file;size=99999999999999999999; huge", false},
        {"type=file;type=dir;size=1; twice", false},
        {"type=file;size=12 no semicolon before the name", false},
        {"type=file;size=12;", false},
        {"type=file;size=12; ", false},
        {"type=file;size=12; a/b", false},
        {"type=file;size=12; ..\\x", false},
        {"type=file;size=12; a\tb", false},
        {"type=file;=12; no fact name", false},
        {"-rw-r--r-- 1 o g 12 Dec 13 09:30 unix form", false},
        {"", false},
    };
    ExpectEntries(cases, [](const char* line, kits::FtpEntry& entry) { return kits::ParseFtpFactsLine(line, entry); },
                  0u);
}

}  // namespace
