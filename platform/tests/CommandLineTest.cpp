#include <gtest/gtest.h>

#include "platform/CommandLine.h"

TEST(CommandLine, SplitsLikeWindowsArguments)
{
    struct {
        const wchar_t* text;
        std::vector<std::wstring> pieces;
    } cases[] = {
        {L"", {}},
        {L"   \t ", {}},
        {L"a b  c", {L"a", L"b", L"c"}},
        {L"\"a b\" c", {L"a b", L"c"}},
        {L"x\"y z\"w", {L"xy zw"}},
        {L"a\\\\\"b c\"", {L"a\\b c"}},      // 2 backslashes + quote: one backslash, quote groups
        {L"a\\\"b c", {L"a\"b", L"c"}},      // 1 backslash + quote: literal quote
        {L"c:\\dir\\ d", {L"c:\\dir\\", L"d"}},  // backslashes not before a quote stay
        {L"\"a\"\"b\"", {L"a\"b"}},           // "" inside quotes is one quote
        {L"\"\" x", {L"", L"x"}},
        {L"\"open", {L"open"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::SplitCommandLine(c.text), c.pieces) << std::wstring(c.text).size();
}
