#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/TextCodec.h"

using namespace platform;

TEST(TextCodec, RoundTripsThroughUtf8AndUtf16)
{
    const std::wstring samples[] = {L"", L"plain", L"한글 텍스트", L"日本語", L"emoji \U0001F600 end"};
    for (const auto& s : samples) {
        EXPECT_EQ(FromUtf8(ToUtf8(s)), s);
        EXPECT_EQ(FromUtf16(ToUtf16(s)), s);
    }
    EXPECT_EQ(ToUtf8(L"가"), "\xEA\xB0\x80");
    EXPECT_EQ(ToUtf16(L"\U0001F600"), std::u16string(u"\xD83D\xDE00"));
    EXPECT_EQ(Utf16LeBytes(u"A\xAC00\xD83D\xDE00"), std::string("A\0\x00\xAC\x3D\xD8\x00\xDE", 8));
}

TEST(TextCodec, MalformedInputBecomesOneReplacementPerMaximalSubpart)
{
    const struct {
        const char* name;
        std::string bytes;
        std::wstring text;
    } table[] = {
        {"ascii and hangul", "a\xED\x95\x9C" "b", L"a한b"},
        {"four bytes", "\xF0\x9F\x98\x80", L"\U0001F600"},
        {"invalid byte", "a\xFF" "b", L"a\uFFFD" L"b"},
        {"lone continuation", "a\x80z", L"a\uFFFDz"},
        {"sequence cut at the end", "a\xEA\xB0", L"a\uFFFD"},
        {"sequence cut by an ascii byte", "\xEA\xB0z", L"\uFFFDz"},
        {"overlong two bytes", "\xC0\x80", L"\uFFFD\uFFFD"},
        {"overlong three bytes", "\xE0\x80\x80", L"\uFFFD\uFFFD\uFFFD"},
        {"surrogate", "\xED\xA0\x80", L"\uFFFD\uFFFD\uFFFD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", L"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"zero byte kept", std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
    };
    for (const auto& row : table) {
        EXPECT_EQ(FromUtf8(row.bytes), row.text) << row.name;
        // The bounded form decodes alike.
        std::vector<wchar_t> out(16, L'#');
        bool complete = false;
        const std::size_t n = FromUtf8ToBuffer(row.bytes, out.data(), out.size(), &complete);
        EXPECT_EQ(std::wstring(out.data(), n), row.text) << row.name;
        EXPECT_EQ(out[n], L'\0') << row.name;
        EXPECT_TRUE(complete) << row.name;
    }
    EXPECT_EQ(FromUtf16(std::u16string(1, u'\xD800')), L"\xFFFD");  // lone surrogate
}

TEST(TextCodec, BoundedDecodeWritesWholeCharactersAndSaysWhenTextIsLeftOver)
{
    std::vector<wchar_t> out(5, L'#');
    bool complete = true;
    EXPECT_EQ(FromUtf8ToBuffer("abcdefgh", out.data(), 4, &complete), 3u);
    EXPECT_FALSE(complete);
    EXPECT_EQ(std::wstring(out.data()), L"abc");
    EXPECT_EQ(out[4], L'#');
    EXPECT_EQ(FromUtf8ToBuffer("abc", out.data(), 4, &complete), 3u);
    EXPECT_TRUE(complete);
    EXPECT_EQ(FromUtf8ToBuffer("abc", out.data(), 1, &complete), 0u);
    EXPECT_FALSE(complete);
    EXPECT_EQ(out[0], L'\0');
    EXPECT_EQ(FromUtf8ToBuffer("", out.data(), 1, &complete), 0u);
    EXPECT_TRUE(complete);
}
