// The session command packet on its own: layout, limits and the UTF-8 text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/hallgate/CmdPkt.h"

using namespace hallgate;

TEST(CmdPkt, WritesLittleEndianHeaderAndUtf8Text)
{
    std::vector<char> buffer(kMaxPacket);
    const auto size = WriteCmdPkt(buffer.data(), 0x0263, 1, L"a\x01한\x02");
    ASSERT_TRUE(size);
    const std::string expected("\x63\x02\x01\x00\x00\x00\x06\x00" "a\x01\xED\x95\x9C\x02", 14);
    EXPECT_EQ(std::string(buffer.data(), *size), expected);
}

TEST(CmdPkt, EmptyTextIsAHeaderOnly)
{
    std::vector<char> buffer(kMaxPacket, 'x');
    EXPECT_EQ(WriteCmdPkt(buffer.data(), 97, 1, L""), 8u);
    EXPECT_EQ(std::string(buffer.data(), 8), std::string("\x61\x00\x01\x00\x00\x00\x00\x00", 8));
}

TEST(CmdPkt, TextOverTheLimitIsRefused)
{
    std::vector<char> buffer(kMaxPacket);
    EXPECT_EQ(WriteCmdPkt(buffer.data(), 1, 1, std::wstring(kMaxText, L'a')), kMaxPacket);
    EXPECT_FALSE(WriteCmdPkt(buffer.data(), 1, 1, std::wstring(kMaxText + 1, L'a')));
    // 12800 Hangul syllables are 38400 bytes; one more byte is too many.
    EXPECT_TRUE(WriteCmdPkt(buffer.data(), 1, 1, std::wstring(12800, L'한')));
    EXPECT_FALSE(WriteCmdPkt(buffer.data(), 1, 1, std::wstring(12800, L'한') + L"a"));
}

TEST(CmdPkt, ReadRejectsWhatIsNoWholePacket)
{
    const struct {
        const char* name;
        std::string bytes;
        bool valid;
        std::size_t textSize;
    } table[] = {
        {"header only", std::string("\x61\x00\x02\x00\x00\x00\x00\x00", 8), true, 0},
        {"text", std::string("\x61\x00\x02\x00\x07\x07\x02\x00" "ab", 10), true, 2},
        {"bytes behind the text", std::string("\x61\x00\x02\x00\x00\x00\x01\x00" "abc", 11), true, 1},
        {"short header", std::string("\x61\x00\x02\x00\x00\x00\x00", 7), false, 0},
        {"length beyond the data", std::string("\x61\x00\x02\x00\x00\x00\x03\x00" "ab", 10), false, 0},
        {"length over the text limit", std::string("\x61\x00\x02\x00\x00\x00\x01\x96", 8) + std::string(38401, 'a'),
         false, 0},
    };
    for (const auto& row : table) {
        const auto packet = ReadCmdPkt(row.bytes.data(), row.bytes.size());
        EXPECT_EQ(packet.has_value(), row.valid) << row.name;
        if (packet) {
            EXPECT_EQ(packet->command, 97) << row.name;
            EXPECT_EQ(packet->sub, 2) << row.name;
            EXPECT_EQ(packet->text.size(), row.textSize) << row.name;
        }
    }
}

TEST(CmdPkt, TheReceiverTakesTheTextUpToItsFirstZeroByte)
{
    EXPECT_EQ(TextBeforeZero(std::string_view("ab\0cd", 5)), "ab");
    EXPECT_EQ(TextBeforeZero("abc"), "abc");
    EXPECT_EQ(TextBeforeZero(std::string_view("\0", 1)), "");
}
