#include "net/linkmere/PacketVerifier.h"

#include <cstring>

namespace linkmere {

bool CPacketVerifier::Append(const char* chunk, int length)
{
    if (!chunk || length < 1 || length > kMaxFrame || Buffered() + length > kBufferBytes)
        return false;
    // Frames taken out leave a gap at the front; the rest moves there once per chunk.
    if (m_begin > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_begin, static_cast<std::size_t>(Buffered()));
        m_end -= m_begin;
        m_begin = 0;
    }
    std::memcpy(m_buffer.data() + m_end, chunk, static_cast<std::size_t>(length));
    m_end += length;
    return true;
}

std::optional<CPacketVerifier::Frame> CPacketVerifier::GetPacket()
{
    if (Buffered() < kHeaderBytes)
        return std::nullopt;
    const char* header = m_buffer.data() + m_begin;
    const int length = ReadU16(header + 6);
    if (length > kMaxPayload) {
        m_begin = m_end = 0;
        return std::nullopt;
    }
    const int frameBytes = kHeaderBytes + length;
    if (Buffered() < frameBytes)
        return std::nullopt;
    std::memcpy(m_frame.data(), header, static_cast<std::size_t>(frameBytes));
    m_frame[static_cast<std::size_t>(frameBytes)] = 0;
    m_frame[static_cast<std::size_t>(frameBytes) + 1] = 0;
    m_begin += frameBytes;
    if (m_begin == m_end)
        m_begin = m_end = 0;
    return Frame{ReadMagic(m_frame.data()), m_frame.data() + kHeaderBytes, length};
}

}  // namespace linkmere
