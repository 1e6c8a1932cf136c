#include <gtest/gtest.h>

#include <cwchar>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/NextField.h"

namespace {

using V = std::vector<std::wstring>;

V Fields(const wchar_t* text, const wchar_t* delimiters = L"\x01\x02")
{
    V fields;
    const wchar_t* cursor = text;
    bool atEnd = false;
    while (const wchar_t* field = NextField(cursor, delimiters, atEnd)) {
        fields.emplace_back(field);
        if (fields.size() > 100)
            break;  // a tokenizer that never ends fails below instead of hanging
    }
    return fields;
}

TEST(NextField, KeepsEmptyFields)
{
    struct Case { const wchar_t* text; V expected; } cases[] = {
        {L"a\x01\x01" L"b", V{L"a", L"", L"b"}},
        {L"a\x01", V{L"a", L""}},
        {L"", V{L""}},
        {L"\x01", V{L"", L""}},
        {L"a\x01" L"b\x02" L"c", V{L"a", L"b", L"c"}},
        {L"abc", V{L"abc"}},
        {L"가나\x01\x02", V{L"가나", L"", L""}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Fields(c.text), c.expected);
    EXPECT_EQ(Fields(L"1,,3", L","), (V{L"1", L"", L"3"}));
}

TEST(NextField, NullTextOrEndGivesNull)
{
    const wchar_t* cursor = nullptr;
    bool atEnd = false;
    EXPECT_EQ(NextField(cursor, L",", atEnd), nullptr);

    const wchar_t* text = L"x,y";
    cursor = text;
    atEnd = true;
    EXPECT_EQ(NextField(cursor, L",", atEnd), nullptr);
    EXPECT_EQ(cursor, text);
}

TEST(NextField, MovesTheCursorPastTheDelimiter)
{
    const wchar_t* text = L"ab,cd";
    const wchar_t* cursor = text;
    bool atEnd = false;
    EXPECT_STREQ(NextField(cursor, L",", atEnd), L"ab");
    EXPECT_EQ(cursor, text + 3);
    EXPECT_FALSE(atEnd);
    EXPECT_STREQ(NextField(cursor, L",", atEnd), L"cd");
    EXPECT_TRUE(atEnd);
}

}  // namespace

TEST(NextField, ThreadsDoNotShareTheResult)
{
    // Two threads tokenizing at once each get their own fields back.
    auto run = [](const wchar_t* text, const wchar_t* expected, bool& ok) {
        for (int round = 0; round < 2000 && ok; ++round) {
            const wchar_t* cursor = text;
            bool atEnd = false;
            const wchar_t* field = NextField(cursor, L",", atEnd);
            for (int spin = 0; spin < 50; ++spin)
                std::this_thread::yield();
            ok = field && std::wcscmp(field, expected) == 0;
        }
    };
    bool okA = true;
    bool okB = true;
    std::thread a(run, L"aaaaaaaa,x", L"aaaaaaaa", std::ref(okA));
    std::thread b(run, L"bbbb,y", L"bbbb", std::ref(okB));
    a.join();
    b.join();
    EXPECT_TRUE(okA);
    EXPECT_TRUE(okB);
}

TEST(NextField, ViewsIntoTheCallersText)
{
    const std::wstring record = L"a,,b,";
    std::wstring_view rest = record;
    bool atEnd = false;
    std::vector<std::wstring_view> fields;
    while (const auto field = NextFieldView(rest, L",", atEnd))
        fields.push_back(*field);
    EXPECT_EQ(fields, (std::vector<std::wstring_view>{L"a", L"", L"b", L""}));
    EXPECT_EQ(fields[0].data(), record.data());
}

TEST(NextField, TokensSkipRunsOfDelimitersAndStopAtNul)
{
    using U = std::vector<std::u16string>;
    struct Case {
        std::u16string text;
        U tokens;
        std::size_t restAfterFirst;  // characters left behind the first token
    } cases[] = {
        {u"\x01\x01" u"12\x01" u"ab", U{u"12", u"ab"}, 2},
        {u"12\x01\x01\x01" u"ab\x01", U{u"12", u"ab"}, 5},
        {std::u16string(u"a\x01" u"b\0c\x01" u"d", 7), U{u"a", u"b"}, 5},
        {u"\x01\x01", U{}, 0},
        {u"", U{}, 0},
        {std::u16string(u"\x01\0x", 3), U{}, 2},
        {u"only", U{u"only"}, 0},
    };
    for (const auto& c : cases) {
        std::u16string_view rest = c.text;
        U tokens;
        while (const auto token = NextTokenView(rest, u"\x01")) {
            tokens.emplace_back(*token);
            if (tokens.size() == 1)
                EXPECT_EQ(rest.size(), c.restAfterFirst);
            ASSERT_LT(tokens.size(), 10u);
        }
        EXPECT_EQ(tokens, c.tokens);
        if (c.tokens.empty())
            EXPECT_EQ(rest.size(), c.restAfterFirst);
    }
    // Byte texts, and a choice of delimiters.
    std::string_view bytes = ",,a;b,";
    EXPECT_EQ(NextTokenView(bytes, ",;"), "a");
    EXPECT_EQ(NextTokenView(bytes, ",;"), "b");
    EXPECT_EQ(NextTokenView(bytes, ",;"), std::nullopt);
}
