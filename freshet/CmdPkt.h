#pragma once
// The command packet of the update protocol, sent bare on the TCP stream:
//   command (2) | ucCmdSub (2) | reserved (2) | length (2) | body (length <= 38400)
// All integers little-endian. Requests carry ucCmdSub 1; replies carry the command of
// their request and a status in ucCmdSub.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WinTypes.h"

constexpr std::size_t CMD_PKT_HEADER = 8;
constexpr std::size_t CMD_PKT_BODY_MAX = 38400;
constexpr BYTE CMD_FIELD_SEP = 0x01;
constexpr BYTE CMD_RECORD_SEP = 0x02;

// Commands.
constexpr WORD CMD_QUERY_RESULT = 620;
constexpr WORD CMD_QUERY_RESULT_EX = 129;
constexpr WORD CMD_MASTER_XML = 2001;
constexpr WORD CMD_PRODUCT_XML = 2002;
constexpr WORD CMD_UPDATE_URL = 2003;
constexpr WORD CMD_SETUP_URL = 2004;
constexpr WORD CMD_SETUP_EX_URL = 2006;

// Status values of a reply.
constexpr WORD CMD_SUB_REQUEST = 1;
constexpr WORD CMD_SUB_SUCCESS = 2;
constexpr WORD CMD_SUB_NOTHING = 4;
constexpr WORD CMD_SUB_INSTALLER = 5;

struct stCMD_PKT {
    WORD command = 0;
    WORD ucCmdSub = 0;
    WORD reserved = 0;
    WORD length = 0;
    BYTE body[CMD_PKT_BODY_MAX] = {};

    std::string_view Body() const { return {reinterpret_cast<const char*>(body), length}; }
};
static_assert(sizeof(stCMD_PKT) == CMD_PKT_HEADER + CMD_PKT_BODY_MAX, "reply buffer holds header and body");

// The wire bytes of a request; empty when the body does not fit one packet.
std::string BuildCmdPkt(WORD command, WORD sub, std::string_view body);

// Reassembles packets from the received byte stream. A packet whose length field
// exceeds 38400 is read past and dropped, so the stream stays in step.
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
