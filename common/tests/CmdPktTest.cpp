// The command packet codec: what the stream reader makes of a byte stream cut anywhere.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/CmdPkt.h"

namespace {

struct Received {
    WORD command;
    WORD sub;
    std::string body;
    bool operator==(const Received&) const = default;
};

std::vector<Received> ReadStream(const std::string& stream, std::size_t chunk, std::size_t* dropped = nullptr)
{
    std::vector<Received> packets;
    CCmdPktReader reader([&](const stCMD_PKT& packet) {
        packets.push_back({packet.command, packet.ucCmdSub, std::string(packet.Body())});
    });
    const auto* bytes = reinterpret_cast<const BYTE*>(stream.data());
    for (std::size_t at = 0; at < stream.size(); at += chunk)
        reader.Feed(bytes + at, std::min(chunk, stream.size() - at));
    if (dropped)
        *dropped = reader.Dropped();
    return packets;
}

TEST(CmdPkt, StreamReaderFindsEveryPacketWhereverTheStreamIsCut)
{
    const std::string body(CMD_PKT_BODY_MAX, 'b');
    const std::string stream = BuildCmdPkt(2001, 2, "ab\x01" "c") + BuildCmdPkt(620, 4, "") +
                               BuildCmdPkt(2003, 2, body) + BuildCmdPkt(129, 2, "z");
    const std::vector<Received> expected = {{2001, 2, "ab\x01" "c"}, {620, 4, ""}, {2003, 2, body}, {129, 2, "z"}};
    for (const std::size_t chunk : {1u, 3u, 8u, 9u, 4096u, 100000u})
        EXPECT_EQ(ReadStream(stream, chunk), expected) << chunk;
}

TEST(CmdPkt, OversizedPacketIsReadPastAndTheStreamStaysInStep)
{
    // A header that announces 38401 bytes, its bytes, then a good packet.
    std::string stream("\x61\x00\x02\x00\x00\x00\x01\x96", 8);
    stream += std::string(38401, 'x') + BuildCmdPkt(97, 2, "next");
    std::size_t dropped = 0;
    EXPECT_EQ(ReadStream(stream, 1000, &dropped), (std::vector<Received>{{97, 2, "next"}}));
    EXPECT_EQ(dropped, 1u);
    EXPECT_EQ(BuildCmdPkt(1, 1, std::string(CMD_PKT_BODY_MAX + 1, 'a')), "");
}

TEST(CmdPkt, BuiltAndWrittenPacketsAreTheSameBytesAndReadBack)
{
    std::vector<char> buffer(CMD_PKT_MAX);
    const auto size = WriteCmdPkt(buffer.data(), 0x0263, 1, "a\x01" "b");
    ASSERT_TRUE(size);
    const std::string built = BuildCmdPkt(0x0263, 1, "a\x01" "b");
    EXPECT_EQ(std::string(buffer.data(), *size), built);
    EXPECT_EQ(built, std::string("\x63\x02\x01\x00\x00\x00\x03\x00" "a\x01" "b", 11));
    const auto read = ReadCmdPkt(built.data(), built.size());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->command, 0x0263);
    EXPECT_EQ(read->sub, 1);
    EXPECT_EQ(read->text, "a\x01" "b");
}

}  // namespace
