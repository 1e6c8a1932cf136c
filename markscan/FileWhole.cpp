#include "markscan/FileWhole.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace markscan {
namespace {

// A paper larger than this is not read into memory to be checked.
constexpr std::uintmax_t kMaxCheckedBytes = 512u << 20;

std::uint32_t Le32(std::string_view b, std::size_t at)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

std::uint32_t Be32(std::string_view b, std::size_t at)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3]));
}

std::uint16_t Le16(std::string_view b, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      static_cast<unsigned char>(b[at + 1]) << 8);
}

bool StartsWith(std::string_view b, std::string_view prefix) { return b.substr(0, prefix.size()) == prefix; }

// Trailing bytes a writer may pad a file with after its end mark.
std::string_view WithoutPadding(std::string_view b)
{
    while (!b.empty() && (b.back() == '\0' || b.back() == '\r' || b.back() == '\n' || b.back() == ' ' ||
                          b.back() == '\t'))
        b.remove_suffix(1);
    return b;
}

bool PdfWhole(std::string_view b)
{
    const std::string_view tail = WithoutPadding(b);
    return tail.size() >= 5 && tail.substr(tail.size() - 5) == "%%EOF";
}

bool PngWhole(std::string_view b)
{
    std::size_t at = 8;
    while (at + 12 <= b.size()) {
        const std::uint64_t length = Be32(b, at);
        const std::string_view type = b.substr(at + 4, 4);
        const std::uint64_t end = at + 12 + length;
        if (end > b.size())
            return false;
        if (type == "IEND")
            return true;
        at = static_cast<std::size_t>(end);
    }
    return false;
}

bool JpegWhole(std::string_view b)
{
    const std::string_view tail = WithoutPadding(b);
    return tail.size() >= 4 && tail.substr(tail.size() - 2) == "\xFF\xD9";
}

bool GifWhole(std::string_view b)
{
    const std::string_view tail = WithoutPadding(b);
    return tail.size() > 13 && tail.back() == ';';
}

bool BmpWhole(std::string_view b) { return b.size() >= 14 && Le32(b, 2) == b.size(); }

// A compound document is made of whole sectors after its header; the sectors of its
// allocation table that the header names all lie inside the file.
bool CompoundWhole(std::string_view b)
{
    if (b.size() < 512)
        return false;
    const unsigned shift = Le16(b, 0x1E);
    if (shift != 9 && shift != 12)
        return false;
    const std::uint64_t sector = 1ull << shift;
    if (b.size() < 2 * sector || b.size() % sector != 0)
        return false;
    const std::uint64_t sectors = b.size() / sector - 1;  // the header takes the first
    const std::uint32_t fatSectors = Le32(b, 0x2C);
    if (fatSectors == 0)
        return false;
    for (std::uint32_t i = 0; i < fatSectors && i < 109; ++i)
        if (Le32(b, 0x4C + 4 * i) >= sectors)
            return false;
    return true;
}

// A ZIP container ends with its end record; the central directory it names lies
// before it.
bool ZipWhole(std::string_view b)
{
    if (b.size() < 22)
        return false;
    const std::size_t lowest = b.size() > 22 + 65535 ? b.size() - 22 - 65535 : 0;
    for (std::size_t at = b.size() - 22 + 1; at-- > lowest;) {
        if (b.substr(at, 4) != "PK\x05\x06")
            continue;
        const std::uint64_t commentLength = Le16(b, at + 20);
        const std::uint64_t directorySize = Le32(b, at + 12);
        const std::uint64_t directoryAt = Le32(b, at + 16);
        return at + 22 + commentLength == b.size() && directoryAt + directorySize <= at &&
               b.substr(static_cast<std::size_t>(directoryAt), 4) == (directorySize ? "PK\x01\x02" : "PK\x05\x06");
    }
    return false;
}

}  // namespace

bool ReadsWhole(std::string_view b)
{
    using namespace std::string_view_literals;
    if (StartsWith(b, "%PDF-"))
        return PdfWhole(b);
    if (StartsWith(b, "\x89PNG\r\n\x1A\n"sv))
        return PngWhole(b);
    if (StartsWith(b, "\xFF\xD8\xFF"sv))
        return JpegWhole(b);
    if (StartsWith(b, "GIF87a") || StartsWith(b, "GIF89a"))
        return GifWhole(b);
    if (StartsWith(b, "BM"))
        return BmpWhole(b);
    if (StartsWith(b, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv))
        return CompoundWhole(b);
    if (StartsWith(b, "PK\x03\x04"sv))
        return ZipWhole(b);
    return false;
}

bool FileReadsWhole(const std::filesystem::path& file)
{
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec || size > kMaxCheckedBytes)
        return false;
    std::ifstream in(file, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!in.read(bytes.data(), static_cast<std::streamsize>(size)))
        return false;
    return ReadsWhole(bytes);
}

}  // namespace markscan
