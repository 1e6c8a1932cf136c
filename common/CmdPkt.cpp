#include "common/CmdPkt.h"

#include <algorithm>
#include <cstring>

namespace {

void PutCmdWord(char* at, WORD value)
{
    at[0] = static_cast<char>(value & 0xFF);
    at[1] = static_cast<char>(value >> 8);
}

WORD GetCmdWord(const BYTE* at) { return static_cast<WORD>(at[0] | (at[1] << 8)); }
WORD GetCmdWord(const char* at) { return GetCmdWord(reinterpret_cast<const BYTE*>(at)); }

void PutCmdHeader(char* at, WORD command, WORD sub, std::size_t length)
{
    PutCmdWord(at, command);
    PutCmdWord(at + 2, sub);
    PutCmdWord(at + 4, 0);
    PutCmdWord(at + 6, static_cast<WORD>(length));
}

}  // namespace

std::optional<std::size_t> WriteCmdPkt(char* buffer, WORD command, WORD sub, std::string_view body)
{
    if (body.size() > CMD_PKT_BODY_MAX)
        return std::nullopt;
    PutCmdHeader(buffer, command, sub, body.size());
    if (!body.empty())
        std::memcpy(buffer + CMD_PKT_HEADER, body.data(), body.size());
    return CMD_PKT_HEADER + body.size();
}

std::string BuildCmdPkt(WORD command, WORD sub, std::string_view body)
{
    if (body.size() > CMD_PKT_BODY_MAX)
        return {};
    std::string out(CMD_PKT_HEADER + body.size(), '\0');
    WriteCmdPkt(out.data(), command, sub, body);
    return out;
}

std::optional<CmdPktView> ReadCmdPkt(const char* data, std::size_t size)
{
    if (!data || size < CMD_PKT_HEADER)
        return std::nullopt;
    const std::size_t length = GetCmdWord(data + 6);
    if (length > CMD_PKT_BODY_MAX || length > size - CMD_PKT_HEADER)
        return std::nullopt;
    return CmdPktView{GetCmdWord(data), GetCmdWord(data + 2), std::string_view(data + CMD_PKT_HEADER, length)};
}

std::string_view CmdTextBeforeZero(std::string_view text)
{
    return text.substr(0, text.find('\0'));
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
            m_packet.command = GetCmdWord(m_header);
            m_packet.ucCmdSub = GetCmdWord(m_header + 2);
            m_packet.reserved = GetCmdWord(m_header + 4);
            m_packet.length = GetCmdWord(m_header + 6);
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
