#include <gtest/gtest.h>

#include "platform/CommandLine.h"

namespace {

using Words = std::vector<std::wstring>;

TEST(CommandLine, SplitsAtBlanksAndGroupsQuotes)
{
    struct Case { std::wstring_view text; Words words; } cases[] = {
        {L"", {}},
        {L"   \t ", {}},
        {L"a b\tc", {L"a", L"b", L"c"}},
        {L"  /DNP \"/tmp/my folder/upd.zip\"  /MML \"master_3\" ", {L"/DNP", L"/tmp/my folder/upd.zip", L"/MML", L"master_3"}},
        {L"\"\" x", {L"", L"x"}},
        {L"a\"b c\"d e", {L"ab cd", L"e"}},
        {L"C:\\dir\\ \"x\\\"", {L"C:\\dir\\", L"x\\"}},
        {L"\"unterminated word", {L"unterminated word"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::SplitCommandLine(c.text), c.words) << std::wstring(c.text).size();
}

TEST(CommandLine, JoinedWordsSplitBackTheSame)
{
    const Words words = {L"/CopyFile", L"", L"with blank", L"tab\there", L"plain", L"한글 이름"};
    std::wstring line;
    ASSERT_TRUE(platform::JoinCommandLine(words, line));
    EXPECT_EQ(platform::SplitCommandLine(line), words);
    EXPECT_FALSE(platform::JoinCommandLine({L"a\"b"}, line));
}

}  // namespace
