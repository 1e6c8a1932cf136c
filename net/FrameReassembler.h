#pragma once
// Cuts a received byte stream back into frames. A frame is an 8-byte header whose last
// two bytes hold the little-endian length of the body behind it (the suite's frame and
// packet headers all have this shape). Chunks are buffered up to `BufferBytes`; a
// length over `MaxBody` throws away everything buffered, and the stream picks up
// again when a later chunk starts a frame. Nothing is allocated per frame.
#include <array>
#include <cstring>
#include <optional>

namespace net {

template <int BufferBytes, int MaxChunk, int MaxBody>
class FrameReassembler {
public:
    static constexpr int kHeaderBytes = 8;
    static constexpr int kMaxFrame = kHeaderBytes + MaxBody;

    struct Frame {
        const char* header;
        char* body;  // followed by two zero bytes; valid until the next call of Next
        int length;
    };

    // Buffers a chunk of 1 to MaxChunk bytes that fits beside what is buffered; any
    // other chunk is dropped (false).
    bool Append(const char* chunk, int length)
    {
        if (!chunk || length < 1 || length > MaxChunk || Buffered() + length > BufferBytes)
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

    // The next complete frame, if one is buffered.
    std::optional<Frame> Next()
    {
        if (Buffered() < kHeaderBytes)
            return std::nullopt;
        const char* header = m_buffer.data() + m_begin;
        const int length = static_cast<unsigned char>(header[6]) | static_cast<unsigned char>(header[7]) << 8;
        if (length > MaxBody) {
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
        return Frame{m_frame.data(), m_frame.data() + kHeaderBytes, length};
    }

    int Buffered() const { return m_end - m_begin; }

private:
    static_assert(kMaxFrame <= BufferBytes && MaxChunk <= BufferBytes);
    std::array<char, BufferBytes> m_buffer{};
    int m_begin = 0;  // buffered bytes are [m_begin, m_end)
    int m_end = 0;
    std::array<char, kMaxFrame + 2> m_frame{};
};

}  // namespace net
