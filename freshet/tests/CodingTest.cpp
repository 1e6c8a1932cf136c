#include <gtest/gtest.h>

#include <string>

#include "freshet/AnsiText.h"
#include "freshet/Base64.h"
#include "freshet/UrlCoding.h"

using namespace std::string_literals;

TEST(Base64, EncodesAndDecodesTheRfcVectors)
{
    const struct {
        std::string plain, coded;
    } cases[] = {
        {"", ""},           {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
        {"\xff\xfe\x00\x01"s, "//4AAQ=="},
        {"user:p\xc3\xa4ss", "dXNlcjpww6Rzcw=="},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Base64Coder::EncodeText(c.plain), c.coded) << c.coded;
        EXPECT_EQ(Base64Coder::DecodeText(c.coded), c.plain) << c.coded;
    }
}

TEST(Base64, WhiteSpaceBetweenCharactersIsSkipped)
{
    const std::string plain = "PID=LumoraPlus&LID=18&RTP=0";
    const std::string coded = Base64Coder::EncodeText(plain);
    std::string spaced;
    const char gaps[] = {' ', '\r', '\n', '\t', '\v', '\f', '\a', '\b'};
    for (std::size_t i = 0; i < coded.size(); ++i) {
        spaced += coded[i];
        spaced += gaps[i % sizeof gaps];
    }
    EXPECT_EQ(Base64Coder::DecodeText(spaced), plain);
}

TEST(Base64, ShortAndIrregularInput)
{
    const struct {
        std::string coded, plain;
    } cases[] = {
        {"Zm9vYg", "foob"},     // last group of two characters: one byte
        {"Zm9vYmE", "fooba"},   // three characters: two bytes
        {"Zm9vY", "foo"},       // one character holds no whole byte
        {"Zm9v!Ymfy", "foo"},   // a character outside the alphabet ends the text
        {"====", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Base64Coder::DecodeText(c.coded), c.plain) << c.coded;
}

TEST(Base64, DecodedTextIsZeroTerminatedAcrossBufferSizes)
{
    // Buffers grow in steps of 4096 bytes; a reused coder must not keep old bytes.
    Base64Coder coder;
    for (const std::size_t size : {4095u, 4096u, 4097u, 12000u, 3u}) {
        const std::string plain(size, static_cast<char>('a' + size % 26));
        coder.Decode(Base64Coder::EncodeText(plain).c_str());
        ASSERT_EQ(coder.DecodedLength(), size);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(coder.DecodedMessage())), plain) << size;
        coder.Encode(plain.c_str());
        EXPECT_EQ(std::string(coder.EncodedMessage()).size(), (size + 2) / 3 * 4);
    }
}

TEST(UrlCoding, EncodeAndDecodeTables)
{
    const struct {
        std::string plain, coded;
    } encodeCases[] = {
        {"a.b-c", "a%2Eb%2Dc"},
        {"/pkg/update.zip", "/pkg/update%2Ezip"},
        {"Az09_/", "Az09_/"},
        {"a b+c~", "a%20b%2Bc%7E"},
        {"\xec\x95\x88", "%EC%95%88"},
        {"\x00\xff"s, "%00%FF"},
    };
    for (const auto& c : encodeCases) {
        EXPECT_EQ(UrlEncode(c.plain), c.coded);
        EXPECT_EQ(UrlDecode(c.coded), c.plain);
    }
    const struct {
        std::string coded, plain;
    } decodeCases[] = {
        {"%2e", "."},           {"%2E%2e", ".."},       {"a+b", "a+b"},
        {"100%", "100%"},       {"%4", "%4"},           {"%zz1", "%zz1"},
        {"%%41", "%A"},         {"%EC%95%88", "\xec\x95\x88"},
    };
    for (const auto& c : decodeCases)
        EXPECT_EQ(UrlDecode(c.coded), c.plain) << c.coded;
}

TEST(AnsiText, RoundTripsThroughUtf8)
{
    EXPECT_EQ(WideToAnsi(L"\xC548 a"), "\xec\x95\x88 a");
    EXPECT_EQ(AnsiToWide("\xec\x95\x88 a"), L"\xC548 a");
    EXPECT_EQ(AnsiToWide("\xff"), L"\xFFFD");
}
