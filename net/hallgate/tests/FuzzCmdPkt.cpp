// Received session packets: the header check and the text decoding.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/hallgate/CmdPkt.h"
#include "platform/TextCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static std::vector<wchar_t> text(hallgate::kMaxText);
    const auto packet = hallgate::ReadCmdPkt(reinterpret_cast<const char*>(data), size);
    if (!packet)
        return 0;
    if (packet->text.size() > size - hallgate::kHeaderSize)
        __builtin_trap();
    const std::size_t chars = platform::FromUtf8ToBuffer(hallgate::TextBeforeZero(packet->text), text.data(), text.size());
    if (chars >= text.size() || text[chars] != L'\0')
        __builtin_trap();
    return 0;
}
