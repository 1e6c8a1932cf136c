#pragma once
// The command packet, the suite's one codec for it. The classroom session carries it in
// the frame layer, the update protocol bare on its TCP stream:
//   command (2) | sub (2) | reserved (2) | length (2) | body (length <= 38400)
// All integers little-endian. The body is bytes (UTF-8 text in both protocols) without
// a terminating zero. The codec lives in the static common library: the updater, which
// replaces the suite's shared libraries when it updates, compiles it in rather than
// loading one of them.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

constexpr std::size_t CMD_PKT_HEADER = 8;
constexpr std::size_t CMD_PKT_BODY_MAX = 38400;
constexpr std::size_t CMD_PKT_MAX = CMD_PKT_HEADER + CMD_PKT_BODY_MAX;

// A whole packet in a buffer of its own (a reply buffer, the stream reader's packet).
struct stCMD_PKT {
    WORD command = 0;
    WORD ucCmdSub = 0;
    WORD reserved = 0;
    WORD length = 0;
    BYTE body[CMD_PKT_BODY_MAX] = {};

    std::string_view Body() const { return {reinterpret_cast<const char*>(body), length}; }
};
static_assert(sizeof(stCMD_PKT) == CMD_PKT_MAX, "a packet buffer holds header and body");

// A packet read in place.
struct CmdPktView {
    WORD command;
    WORD sub;
    std::string_view text;  // the body bytes as received
};

// Writes one packet into `buffer` (CMD_PKT_MAX bytes); returns its size, or nothing
// when the body is longer than CMD_PKT_BODY_MAX.
std::optional<std::size_t> WriteCmdPkt(char* buffer, WORD command, WORD sub, std::string_view body);
// The wire bytes of a packet; empty when the body does not fit one packet.
std::string BuildCmdPkt(WORD command, WORD sub, std::string_view body);

// Reads one received packet: nothing when it is shorter than the header or its length
// field exceeds the bytes received or CMD_PKT_BODY_MAX. Bytes behind the body are ignored.
std::optional<CmdPktView> ReadCmdPkt(const char* data, std::size_t size);

// A body's text up to its first zero byte, as a receiver takes it.
std::string_view CmdTextBeforeZero(std::string_view text);

// Reassembles packets from a received byte stream. A packet whose length field
// exceeds CMD_PKT_BODY_MAX is read past and dropped, so the stream stays in step.
class CCmdPktReader {
public:
    using PacketFn = std::function<void(const stCMD_PKT&)>;
    explicit CCmdPktReader(PacketFn onPacket) : m_onPacket(std::move(onPacket)) {}

    void Feed(const BYTE* data, std::size_t size);
    std::size_t Dropped() const { return m_dropped; }

private:
    PacketFn m_onPacket;
    BYTE m_header[CMD_PKT_HEADER] = {};
    std::size_t m_headerUsed = 0;
    std::size_t m_bodyLeft = 0;
    bool m_oversized = false;
    std::size_t m_dropped = 0;
    stCMD_PKT m_packet;
};
