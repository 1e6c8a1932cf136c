#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/PktParser.h"

using namespace std::string_literals;

namespace {

std::vector<std::wstring> Tokens(wchar_t s1, wchar_t s2, const std::wstring& text, int count = -1)
{
    CPktParser p(s1, s2);
    p.Parse(text.data(), count < 0 ? static_cast<int>(text.size()) : count);
    return p.m_tokens;
}

using V = std::vector<std::wstring>;

TEST(PktParser, SplitsOnEitherSeparator)
{
    struct Case { std::wstring text; V expected; } cases[] = {
        {L"a\x01" L"b\x02", V{L"a", L"b"}},
        {L"a\x01\x01" L"b\x02", V{L"a", L"", L"b"}},
        {L"a\x01" L"b\x02" L"c\x01\x02", V{L"a", L"b", L"c", L""}},
        {L"no separator", V{}},
        {L"a\x01" L"xy", V{L"a"}},
        {L"", V{}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Tokens(PKT_FIELD_SEP, PKT_RECORD_SEP, c.text), c.expected);
    EXPECT_EQ(Tokens(L'/', L'/', L"/a/b/"), (V{L"", L"a", L"b"}));
    EXPECT_EQ(Tokens(L',', L',', L"1,2,3"), (V{L"1", L"2"}));
    EXPECT_EQ(Tokens(PKT_FIELD_SEP, PKT_RECORD_SEP, L"a\x01", 0), V{});
}

TEST(PktParser, TokenIsCutAtItsFirstNul)
{
    const std::wstring text(L"ab\0cd\x01" L"ef\x02", 9);
    EXPECT_EQ(Tokens(PKT_FIELD_SEP, PKT_RECORD_SEP, text), (V{L"ab", L"ef"}));
}

TEST(PktParser, WholeReplyBufferGivesTheSameTokensAsItsText)
{
    // A full 38400-character reply buffer: records of three fields, then NULs.
    std::vector<wchar_t> buffer(PKT_TEXT_LEN, L'\0');
    std::wstring text;
    int row = 0;
    for (;; ++row) {
        std::wstring rec = L"id" + std::to_wstring(row) + L"\x01" L"name " + std::to_wstring(row) + L"\x01\x02";
        if (text.size() + rec.size() >= PKT_TEXT_LEN) break;
        text += rec;
    }
    std::copy(text.begin(), text.end(), buffer.begin());

    CPktParser whole(PKT_FIELD_SEP, PKT_RECORD_SEP);
    whole.Parse(buffer.data(), PKT_TEXT_LEN);
    EXPECT_EQ(whole.m_tokens, Tokens(PKT_FIELD_SEP, PKT_RECORD_SEP, text));
    ASSERT_EQ(whole.m_tokens.size(), static_cast<std::size_t>(row) * 3);
    EXPECT_STREQ(whole.GetAt(3 * 7 + 1), L"name 7");
    EXPECT_STREQ(whole.GetAt(3 * 7 + 2), L"");

    // A buffer with no NUL at all: the last record is cut short and its tail dropped.
    std::vector<wchar_t> full(PKT_TEXT_LEN, L'x');
    full[10] = PKT_FIELD_SEP;
    whole.Parse(full.data(), PKT_TEXT_LEN);
    EXPECT_EQ(whole.m_tokens, (V{std::wstring(10, L'x')}));
}

TEST(PktParser, GetAtBoundsAndReparse)
{
    CPktParser p(PKT_FIELD_SEP, PKT_RECORD_SEP);
    p.Parse(L"a\x01" L"b\x02", 4);
    EXPECT_STREQ(p.GetAt(0), L"a");
    EXPECT_EQ(p.GetAt(2), nullptr);
    EXPECT_EQ(p.GetAt(-1), nullptr);
    p.Parse(L"z\x02", 2);
    ASSERT_EQ(p.m_tokens.size(), 1u);
    EXPECT_STREQ(p.GetAt(0), L"z");
    EXPECT_EQ(p.GetAt(1), nullptr);
}

TEST(PktParser, OverlongTokenIsBounded)
{
    std::wstring text(PKT_TEXT_LEN + 100, L'y');
    text.back() = PKT_RECORD_SEP;
    const auto tokens = Tokens(PKT_FIELD_SEP, PKT_RECORD_SEP, text);
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0].size(), static_cast<std::size_t>(PKT_TEXT_LEN - 1));
}

TEST(PktParserA, ByteRepliesSplitLikeWideOnes)
{
    const struct {
        std::string bytes;
        std::vector<std::string> tokens;
    } cases[] = {
        {"a\x01" "b\x02" "c", {"a", "b"}},
        {"\x01\x01", {"", ""}},
        {"", {}},
        {"no separator", {}},
        {"10.0.0.5\x01" "1.0.2.9\x01\x02", {"10.0.0.5", "1.0.2.9", ""}},
        {"x\0y\x01"s, {"x"}},  // a token ends at its first zero byte
    };
    CPktParserA parser;
    for (const auto& c : cases) {
        parser.Parse(c.bytes.data(), static_cast<int>(c.bytes.size()));
        ASSERT_EQ(parser.GetCount(), static_cast<int>(c.tokens.size())) << c.bytes;
        for (std::size_t i = 0; i < c.tokens.size(); ++i)
            EXPECT_EQ(parser.GetAt(static_cast<int>(i)), c.tokens[i]);
        EXPECT_EQ(parser.GetAt(static_cast<int>(c.tokens.size())), nullptr);
        EXPECT_EQ(parser.GetAt(-1), nullptr);
    }
}

TEST(PktParserA, ByteTokensAreBounded)
{
    const std::string big = std::string(50000, 'x') + "\x01";
    CPktParserA parser;
    parser.Parse(big.data(), static_cast<int>(big.size()));
    ASSERT_EQ(parser.GetCount(), 1);
    EXPECT_EQ(std::string(parser.GetAt(0)).size(), 38399u);
}

TEST(PktParser, TerminatingNulCountedAsSeparatorKeepsTheLastToken)
{
    const std::wstring payload = L"PID=Lumora&URL=a=b&EMPTY=";
    CPktParser pairs(L'&', 0);
    pairs.Parse(payload.c_str(), static_cast<int>(payload.size()) + 1);
    ASSERT_EQ(pairs.GetCount(), 3);
    EXPECT_STREQ(pairs.GetAt(2), L"EMPTY=");
    const std::wstring pair = pairs.GetAt(1);
    CPktParser parts(L'=', 0);
    parts.Parse(pair.c_str(), static_cast<int>(pair.size()) + 1);
    ASSERT_EQ(parts.GetCount(), 3);
    EXPECT_STREQ(parts.GetAt(0), L"URL");
    EXPECT_STREQ(parts.GetAt(1), L"a");
}

}  // namespace
