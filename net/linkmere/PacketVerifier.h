#pragma once
// CPacketVerifier: cuts a received byte stream back into frames. It buffers up to two
// maximum frames; a length field over the maximum payload throws away everything
// buffered, and the stream resynchronises when a later chunk starts a frame.
#include <array>
#include <cstdint>
#include <optional>

#include "net/linkmere/FrameHeader.h"

namespace linkmere {

class CPacketVerifier {
public:
    static constexpr int kMaxFrame = kHeaderBytes + kMaxPayload;
    static constexpr int kBufferBytes = 2 * kMaxFrame;

    struct Frame {
        std::uint32_t magic;
        char* payload;  // followed by two zero bytes; valid until the next GetPacket
        int length;
    };

    // Buffers a chunk of 1 to kMaxFrame bytes that fits beside what is buffered;
    // any other chunk is dropped (false).
    bool Append(const char* chunk, int length);
    // The next complete frame, if one is buffered.
    std::optional<Frame> GetPacket();
    int Buffered() const { return m_end - m_begin; }

private:
    std::array<char, kBufferBytes> m_buffer{};
    int m_begin = 0;  // buffered bytes are [m_begin, m_end)
    int m_end = 0;
    std::array<char, kMaxFrame + 2> m_frame{};
};

}  // namespace linkmere
