#include <gtest/gtest.h>

#include "platform/CommandLine.h"

namespace {

using Pieces = std::vector<std::wstring>;

TEST(CommandLine, SplitsAtBlanksAndGroupsQuotes)
{
    struct Case { std::wstring_view text; Pieces pieces; } cases[] = {
        {L"", {}},
        {L"   \t ", {}},
        {L"a b\tc", {L"a", L"b", L"c"}},
        {L"  /DNP \"/tmp/my folder/upd.zip\"  /MML \"master_3\" ", {L"/DNP", L"/tmp/my folder/upd.zip", L"/MML", L"master_3"}},
        {L"\"\" x", {L"", L"x"}},
        {L"a\"b c\"d e", {L"ab cd", L"e"}},
        {L"C:\\dir\\ \"x\\\"", {L"C:\\dir\\", L"x\\"}},
        {L"\"unterminated piece", {L"unterminated piece"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::SplitCommandLine(c.text), c.pieces) << std::wstring(c.text).size();
}

TEST(CommandLine, JoinedPiecesSplitBackTheSame)
{
    const Pieces pieces = {L"/CopyFile", L"", L"with blank", L"tab\there", L"plain", L"한글 이름"};
    std::wstring line;
    ASSERT_TRUE(platform::JoinCommandLine(pieces, line));
    EXPECT_EQ(platform::SplitCommandLine(line), pieces);
    EXPECT_FALSE(platform::JoinCommandLine({L"a\"b"}, line));
}

}  // namespace
