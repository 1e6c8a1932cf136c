#include "net/hallgate/CmdPkt.h"

#include <cstring>

namespace hallgate {
namespace {

void PutWord(char* at, WORD value)
{
    at[0] = static_cast<char>(value & 0xFF);
    at[1] = static_cast<char>(value >> 8);
}

WORD GetWord(const char* at)
{
    return static_cast<WORD>(static_cast<unsigned char>(at[0]) | (static_cast<unsigned char>(at[1]) << 8));
}

constexpr char32_t kReplacement = 0xFFFD;

bool IsScalar(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

}  // namespace

std::optional<std::size_t> WriteCmdPkt(char* buffer, WORD command, WORD sub, std::wstring_view text)
{
    char* out = buffer + kHeaderSize;
    std::size_t used = 0;
    for (const wchar_t wc : text) {
        char32_t c = static_cast<char32_t>(wc);
        if (!IsScalar(c))
            c = kReplacement;
        char bytes[4];
        std::size_t n;
        if (c < 0x80) {
            bytes[0] = static_cast<char>(c);
            n = 1;
        } else if (c < 0x800) {
            bytes[0] = static_cast<char>(0xC0 | (c >> 6));
            bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
            n = 2;
        } else if (c < 0x10000) {
            bytes[0] = static_cast<char>(0xE0 | (c >> 12));
            bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
            n = 3;
        } else {
            bytes[0] = static_cast<char>(0xF0 | (c >> 18));
            bytes[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            bytes[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes[3] = static_cast<char>(0x80 | (c & 0x3F));
            n = 4;
        }
        if (used + n > kMaxText)
            return std::nullopt;
        std::memcpy(out + used, bytes, n);
        used += n;
    }
    PutWord(buffer, command);
    PutWord(buffer + 2, sub);
    PutWord(buffer + 4, 0);
    PutWord(buffer + 6, static_cast<WORD>(used));
    return kHeaderSize + used;
}

std::optional<CmdPktView> ReadCmdPkt(const char* data, std::size_t size)
{
    if (!data || size < kHeaderSize)
        return std::nullopt;
    const std::size_t length = GetWord(data + 6);
    if (length > kMaxText || length > size - kHeaderSize)
        return std::nullopt;
    return CmdPktView{GetWord(data), GetWord(data + 2), std::string_view(data + kHeaderSize, length)};
}

std::size_t DecodeUtf8(std::string_view bytes, wchar_t* out, std::size_t capacity)
{
    std::size_t written = 0;
    std::size_t i = 0;
    while (i < bytes.size() && written + 1 < capacity) {
        const unsigned char lead = static_cast<unsigned char>(bytes[i]);
        if (lead == 0)
            break;
        char32_t c = kReplacement;
        std::size_t need = 0;
        if (lead < 0x80) {
            c = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            c = lead & 0x1F;
            need = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            c = lead & 0x0F;
            need = 2;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            c = lead & 0x07;
            need = 3;
        }
        std::size_t taken = 1;
        if (need > 0) {
            bool ok = i + need < bytes.size();
            for (std::size_t k = 1; ok && k <= need; ++k) {
                const unsigned char cont = static_cast<unsigned char>(bytes[i + k]);
                if ((cont & 0xC0) != 0x80)
                    ok = false;
                else
                    c = (c << 6) | (cont & 0x3F);
            }
            const char32_t minimum = need == 1 ? 0x80 : need == 2 ? 0x800 : 0x10000;
            if (ok && c >= minimum && IsScalar(c))
                taken = need + 1;
            else
                c = kReplacement;
        }
        out[written++] = static_cast<wchar_t>(c);
        i += taken;
    }
    out[written] = L'\0';
    return written;
}

}  // namespace hallgate
