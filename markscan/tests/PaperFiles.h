#pragma once
// Exam papers for tests, made byte by byte: a whole PDF of a given size, and a whole PNG
// of a picture too large to decode.
#include <cstdint>
#include <string>
#include <string_view>

namespace paperfiles {

// A whole PDF paper of `size` bytes: a header, filler and the end mark.
inline std::string WholePdf(std::size_t size)
{
    const std::string head = "%PDF-1.4\n";
    const std::string tail = "\n%%EOF\n";
    return head + std::string(size - head.size() - tail.size(), 'x') + tail;
}

inline std::uint32_t Crc32(std::string_view bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= static_cast<unsigned char>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline std::string Be32(std::uint32_t value)
{
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

inline std::string PngChunk(const std::string& type, const std::string& data)
{
    return Be32(static_cast<std::uint32_t>(data.size())) + type + data + Be32(Crc32(type + data));
}

// A whole PNG file of a grey picture `side` pixels square, with one stored block of
// image data: far too little for a large picture, whose pixels would take gigabytes
// anyway (60000 x 60000).
inline std::string HugePng(std::uint32_t side)
{
    const std::string header = Be32(side) + Be32(side) + std::string("\x08\x00\x00\x00\x00", 5);
    const std::string data("\x78\x01\x01\x01\x00\xFE\xFF\x00\x00\x01\x00\x01", 12);
    return std::string("\x89PNG\r\n\x1A\n", 8) + PngChunk("IHDR", header) + PngChunk("IDAT", data) +
           PngChunk("IEND", "");
}

}  // namespace paperfiles
