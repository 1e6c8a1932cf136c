#include <gtest/gtest.h>

#include <climits>

#include "platform/Format.h"

using platform::FormatA;
using platform::FormatW;

TEST(Format, WideFormatFollowsWindowsRules)
{
    EXPECT_EQ(FormatW(L"%s|%c", L"wide 한글", L'가'), L"wide 한글|가");
    EXPECT_EQ(FormatW(L"%S|%hs|%hc|%C", "narrow 한", "h", 'x', 'y'), L"narrow 한|h|x|y");
    EXPECT_EQ(FormatW(L"%ls|%ws", L"l", L"w"), L"l|w");
    EXPECT_EQ(FormatW(L"%I64d %I64u %lld", LLONG_MIN, ULLONG_MAX, 42LL), L"-9223372036854775808 18446744073709551615 42");
    EXPECT_EQ(FormatW(L"%I32d %Id", -7, static_cast<std::intptr_t>(-8)), L"-7 -8");
    EXPECT_EQ(FormatW(L"[%02d:%02d:%02d]: ", 9, 5, 0), L"[09:05:00]: ");
    EXPECT_EQ(FormatW(L"%-6s|%6s|%.2s", L"ab", L"cd", L"efgh"), L"ab    |    cd|ef");
    EXPECT_EQ(FormatW(L"%*d|%-*d|", 4, 7, 3, 1), L"   7|1  |");
    EXPECT_EQ(FormatW(L"%x %X %o %u %hd", 255u, 255u, 8u, 4000000000u, 70000), L"ff FF 10 4000000000 4464");
    EXPECT_EQ(FormatW(L"%.3f %g %e", 3.14159, 0.5, 1.0), L"3.142 0.5 1.000000e+00");
    EXPECT_EQ(FormatW(L"100%% %s", nullptr), L"100% (null)");
    EXPECT_EQ(FormatW(L"%s%c%s%c%d%c", L"key", 1, L"select 1", 1, 3, 2), std::wstring(L"key\x01select 1\x01" L"3\x02"));
}

TEST(Format, NarrowFormatTakesNarrowStringsAndWideWithUpperCase)
{
    EXPECT_EQ(FormatA("%s/%S/%ls/%c", "utf8 한", L"wide 글", L"l", 'c'), "utf8 한/wide 글/l/c");
    EXPECT_EQ(FormatA("%04d%02d%02d.log", 2026, 12, 3), "20261203.log");
}

TEST(Format, PercentNIsNeverHonoured)
{
    int target = 1234;
    EXPECT_EQ(FormatW(L"a%nb", &target), L"ab");
    EXPECT_EQ(target, 1234);
}

TEST(Format, LongOutputAndTruncatedBuffer)
{
    const std::wstring big(50000, L'x');
    EXPECT_EQ(FormatW(L"<%s>", big.c_str()).size(), 50002u);
    wchar_t buffer[6];
    EXPECT_EQ(platform::FormatToBuffer(buffer, 6, L"%s-%d", L"abc", 12345), 5);
    EXPECT_STREQ(buffer, L"abc-1");
}

TEST(Format, ExtremeWidthsAndPrecisionsAreCapped)
{
    // Widths and precisions past 100000 count as 100000; none overflows.
    EXPECT_EQ(FormatW(L"%99999999999d", 5).size(), 100000u);
    EXPECT_EQ(FormatW(L"%*d", INT_MIN, 5).size(), 100000u);
    EXPECT_EQ(FormatW(L"%*d|", INT_MIN, 5).substr(0, 2), L"5 ");
    EXPECT_EQ(FormatW(L"%.99999999999d", 5).size(), 100000u);
    EXPECT_EQ(FormatW(L"%.*s", -1, L"all"), L"all");
    EXPECT_EQ(FormatW(L"%.*s", INT_MAX, L"all"), L"all");
    EXPECT_EQ(FormatA("%4294967296s|", "x").size(), 100001u);
}
