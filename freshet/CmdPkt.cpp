#include "freshet/CmdPkt.h"

#include <algorithm>
#include <cstring>

namespace {

void PutWord(std::string& out, WORD value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

WORD GetWord(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

}  // namespace

std::string BuildCmdPkt(WORD command, WORD sub, std::string_view body)
{
    if (body.size() > CMD_PKT_BODY_MAX)
        return {};
    std::string out;
    out.reserve(CMD_PKT_HEADER + body.size());
    PutWord(out, command);
    PutWord(out, sub);
    PutWord(out, 0);
    PutWord(out, static_cast<WORD>(body.size()));
    out.append(body);
    return out;
}

void CCmdPktReader::Feed(const BYTE* data, std::size_t size)
{
    while (size > 0) {
        if (m_headerUsed < CMD_PKT_HEADER) {
            const std::size_t take = std::min(size, CMD_PKT_HEADER - m_headerUsed);
            std::memcpy(m_header + m_headerUsed, data, take);
            m_headerUsed += take;
            data += take;
            size -= take;
            if (m_headerUsed < CMD_PKT_HEADER)
                return;
            m_packet.command = GetWord(m_header);
            m_packet.ucCmdSub = GetWord(m_header + 2);
            m_packet.reserved = GetWord(m_header + 4);
            m_packet.length = GetWord(m_header + 6);
            m_bodyLeft = m_packet.length;
            m_oversized = m_packet.length > CMD_PKT_BODY_MAX;
        }
        const std::size_t take = std::min(size, m_bodyLeft);
        if (!m_oversized)
            std::memcpy(m_packet.body + (m_packet.length - m_bodyLeft), data, take);
        m_bodyLeft -= take;
        data += take;
        size -= take;
        if (m_bodyLeft > 0)
            return;
        m_headerUsed = 0;
        if (m_oversized) {
            ++m_dropped;
            continue;
        }
        if (m_onPacket)
            m_onPacket(m_packet);
    }
}
