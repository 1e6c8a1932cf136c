#include "net/hallgate/CmdPkt.h"

#include <cstring>
#include <string>

#include "platform/TextCodec.h"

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

}  // namespace

std::optional<std::size_t> WriteCmdPkt(char* buffer, WORD command, WORD sub, std::wstring_view text)
{
    const std::string bytes = platform::ToUtf8(text);
    if (bytes.size() > kMaxText)
        return std::nullopt;
    std::memcpy(buffer + kHeaderSize, bytes.data(), bytes.size());
    PutWord(buffer, command);
    PutWord(buffer + 2, sub);
    PutWord(buffer + 4, 0);
    PutWord(buffer + 6, static_cast<WORD>(bytes.size()));
    return kHeaderSize + bytes.size();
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

std::string_view TextBeforeZero(std::string_view text)
{
    return text.substr(0, text.find('\0'));
}

}  // namespace hallgate
