#include "net/hallgate/CmdPkt.h"

#include <string>

#include "platform/TextCodec.h"

namespace hallgate {

std::optional<std::size_t> WriteCmdPkt(char* buffer, WORD command, WORD sub, std::wstring_view text)
{
    return ::WriteCmdPkt(buffer, command, sub, platform::ToUtf8(text));
}

}  // namespace hallgate
