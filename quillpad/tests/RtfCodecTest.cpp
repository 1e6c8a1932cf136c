#include <gtest/gtest.h>

#include <string>

#include "quillpad/rtf/RtfCodec.h"

using rtf::ReadRtf;
using rtf::WriteRtf;

TEST(RtfCodec, TextSurvivesWritingAndReadingBack)
{
    const std::wstring texts[] = {
        L"",
        L"한글 원고지에 쓰는 논술입니다.\n둘째 줄\n\n넷째 줄",
        L"braces {a} and back\\slash\tand tab",
        L"beyond the plane: \U0001F600 end",
        L"ends with a line\n",
    };
    for (const std::wstring& text : texts) {
        const std::string file = WriteRtf(text, L"굴림", 57);
        for (unsigned char c : file)
            ASSERT_LT(c, 0x80) << "written RTF is ASCII";
        const auto back = ReadRtf(file);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, text);
    }
}

TEST(RtfCodec, ReadsCodePageBytesUnicodeAndSkipsTables)
{
    // "한글" as CP949 bytes, "한" as \u with a '?' fallback, U+1F600 as a surrogate
    // pair, escaped braces, and tables and an optional destination that hold no text.
    const std::string file =
        "{\\rtf1\\ansi\\ansicpg949\\deff0{\\fonttbl{\\f0\\fnil\\fcharset129 \\'b1\\'bc\\'b8\\'b2;}}"
        "{\\colortbl ;\\red255\\green0\\blue0;}{\\*\\generator Riched20 10.0;}"
        "\\viewkind4\\uc1\\pard\\f0\\fs20 \\'c7\\'d1\\'b1\\'db \\u54620?\\par\n"
        "a\\{b\\}\\tab c\\line \\u-10179?\\u-8704?{\\b bold}\\par\n}";
    const auto text = ReadRtf(file);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, L"한글 한\na{b}\tc\n\U0001F600bold\n");
}

TEST(RtfCodec, FallbackCountFollowsUc)
{
    const auto two = ReadRtf("{\\rtf1\\uc2\\u54620\\'c7\\'d1x}");
    ASSERT_TRUE(two.has_value());
    EXPECT_EQ(*two, L"한x");
    const auto none = ReadRtf("{\\rtf1\\uc0\\u54620 x}");
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(*none, L"한x");
}

TEST(RtfCodec, UnreadableDocumentsAreRefused)
{
    const char* bad[] = {
        "plain text, no RTF",
        "{\\rtf1 never closed",
        "{\\rtf1 {\\b inner} outer",
        "{\\rtf1 \\bin100 abc}",
        "{\\rtf1 \\bin-1 abc}",
        "{\\rtf1 \\'zz}",
        "{\\rtf1 trailing backslash\\",
        "{\\rtf1 \\aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa x}",
    };
    for (const char* file : bad)
        EXPECT_FALSE(ReadRtf(file).has_value()) << file;
    std::string deep = "{\\rtf1 ";
    deep.append(5000, '{');
    deep.append(5000, '}');
    deep += "}";
    EXPECT_FALSE(ReadRtf(deep).has_value());
}

TEST(RtfCodec, BinarySkipsItsBytesAndEmptyInputIsEmpty)
{
    const auto text = ReadRtf("{\\rtf1 a{\\pict\\bin4 }{\\}}b}");
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, L"ab");
    EXPECT_EQ(ReadRtf(""), std::wstring());
    EXPECT_EQ(ReadRtf(" \r\n"), std::wstring());
}

TEST(RtfCodec, UndecodableBytesBecomeReplacements)
{
    EXPECT_EQ(rtf::DecodeCodePage("a\xc7", 949), L"a\xFFFD");
    EXPECT_EQ(rtf::DecodeCodePage("\xc7\xd1", 949), L"한");
    EXPECT_EQ(rtf::DecodeCodePage("\xe9", 1252), L"é");
    EXPECT_EQ(rtf::DecodeCodePage("a\xe9", 99999), L"a\xFFFD");
}
