#pragma once
// The 8-byte frame header: a 4-character ASCII magic, a 16-bit relay flag and a 16-bit
// payload length, little-endian. Magics are handled as the 32-bit little-endian
// number of their four characters.
#include <cstdint>

namespace linkmere {

constexpr int kHeaderBytes = 8;
constexpr int kMaxPayload = 38600;

constexpr std::uint32_t MagicOf(const char (&text)[5])
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[3])) << 24;
}

constexpr std::uint32_t PKT_HEADER_MAIN = MagicOf("YOLM");
constexpr std::uint32_t PKT_HEADER_RELAY = MagicOf("YOLR");
constexpr std::uint32_t kFrameMode3Magic = MagicOf("YOLF");
constexpr std::uint32_t PKT_HEADER_RCOP = MagicOf("RCOP");
constexpr std::uint32_t PKT_HEADER_RCON = MagicOf("RCON");
constexpr std::uint32_t PKT_HEADER_DCON = MagicOf("DCON");

inline std::uint16_t ReadU16(const char* p)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[1]) << 8);
}

inline std::uint32_t ReadMagic(const char* p)
{
    return static_cast<std::uint32_t>(ReadU16(p)) | static_cast<std::uint32_t>(ReadU16(p + 2)) << 16;
}

inline void WriteHeader(char* out, std::uint32_t magic, std::uint16_t relay, std::uint16_t length)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>(magic >> (8 * i));
    out[4] = static_cast<char>(relay & 0xFF);
    out[5] = static_cast<char>(relay >> 8);
    out[6] = static_cast<char>(length & 0xFF);
    out[7] = static_cast<char>(length >> 8);
}

}  // namespace linkmere
