#include <gtest/gtest.h>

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
}

TEST(TextCodec, MalformedInputBecomesReplacementCharacters)
{
    EXPECT_EQ(FromUtf8("a\xFF" "b"), L"a\xFFFD" L"b");
    EXPECT_EQ(FromUtf8("a\xEA\xB0"), L"a\xFFFD");             // truncated sequence
    EXPECT_EQ(FromUtf8("\xC0\x80"), L"\xFFFD");               // overlong NUL
    EXPECT_EQ(FromUtf16(std::u16string(1, u'\xD800')), L"\xFFFD");  // lone surrogate
}
