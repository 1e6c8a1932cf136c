#pragma once
// The session command packet (common/CmdPkt.h) with its body as UTF-8 text: command,
// sub, reserved and text length, then at most kMaxText bytes of text without a
// terminating zero.
#include <cstddef>
#include <optional>
#include <string_view>

#include "common/CmdPkt.h"

namespace hallgate {

constexpr std::size_t kHeaderSize = CMD_PKT_HEADER;
constexpr std::size_t kMaxText = CMD_PKT_BODY_MAX;
constexpr std::size_t kMaxPacket = CMD_PKT_MAX;

using ::CmdPktView;
using ::ReadCmdPkt;

// Writes one packet into `buffer` (kMaxPacket bytes); returns its size, or nothing
// when the UTF-8 form of `text` is longer than kMaxText.
std::optional<std::size_t> WriteCmdPkt(char* buffer, WORD command, WORD sub, std::wstring_view text);

// The text up to its first zero byte, as the receiver takes it.
inline std::string_view TextBeforeZero(std::string_view text) { return CmdTextBeforeZero(text); }

}  // namespace hallgate
