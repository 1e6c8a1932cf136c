#include "gearnook/WaveFile.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>

#include "platform/TextCodec.h"

namespace gearnook {

int PeakLevel(const BYTE* data, int bytes, int bitsPerSample)
{
    if (!data || bytes <= 0)
        return 0;
    if (bitsPerSample == 16) {
        int peak = 0;
        for (int i = 0; i + 1 < bytes; i += 2) {
            const auto sample = static_cast<std::int16_t>(data[i] | (data[i + 1] << 8));
            peak = std::max(peak, std::abs(static_cast<int>(sample)));
        }
        return peak * 100 / 32767;
    }
    if (bitsPerSample == 8) {
        int peak = 0;
        for (int i = 0; i < bytes; ++i)
            peak = std::max(peak, std::abs(static_cast<int>(data[i]) - 127));
        return peak * 100 / 127;
    }
    return 0;
}

}  // namespace gearnook

namespace {

constexpr std::size_t kChunkHeader = 8;

std::uint32_t ReadLe32(const BYTE* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

struct Chunk {
    std::size_t body = 0;  // offset of the chunk's data
    std::size_t size = 0;
};

// The first chunk `id` in [from, end), chunks padded to even sizes; none when a
// chunk's size runs past `end`.
std::optional<Chunk> FindChunk(const std::vector<BYTE>& file, std::size_t from, std::size_t end, std::string_view id)
{
    std::size_t at = from;
    while (at + kChunkHeader <= end) {
        const std::size_t size = ReadLe32(&file[at + 4]);
        const std::size_t body = at + kChunkHeader;
        if (size > end - body)
            return std::nullopt;
        if (std::memcmp(&file[at], id.data(), 4) == 0)
            return Chunk{body, size};
        at = body + size + (size & 1);
    }
    return std::nullopt;
}

}  // namespace

BOOL LoadWaveFile(const std::wstring& path, CRscWaveOut& sample)
{
    sample.m_data.clear();
    std::ifstream in(platform::ToUtf8(path), std::ios::binary);
    if (!in)
        return FALSE;
    const std::vector<BYTE> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(&file[8], "WAVE", 4) != 0)
        return FALSE;
    const std::size_t riffEnd = std::min<std::size_t>(file.size(), kChunkHeader + ReadLe32(&file[4]));
    const auto format = FindChunk(file, 12, riffEnd, "fmt ");
    if (!format)
        return FALSE;
    const std::size_t afterFormat = format->body + format->size + (format->size & 1);
    const auto data = FindChunk(file, afterFormat, riffEnd, "data");
    if (!data)
        return FALSE;
    sample.m_data.assign(file.begin() + static_cast<std::ptrdiff_t>(data->body),
                         file.begin() + static_cast<std::ptrdiff_t>(data->body + data->size));
    return TRUE;
}
