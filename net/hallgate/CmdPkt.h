#pragma once
// The session command packet: command, sub, reserved and text length (16-bit
// little-endian each), then at most kMaxText bytes of UTF-8 text without a
// terminating zero.
#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/WinTypes.h"

namespace hallgate {

constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kMaxText = 38400;
constexpr std::size_t kMaxPacket = kHeaderSize + kMaxText;

struct CmdPktView {
    WORD command;
    WORD sub;
    std::string_view text;  // the text bytes as received
};

// Writes one packet into `buffer` (kMaxPacket bytes); returns its size, or nothing
// when the UTF-8 form of `text` is longer than kMaxText.
std::optional<std::size_t> WriteCmdPkt(char* buffer, WORD command, WORD sub, std::wstring_view text);

// Reads a received packet: nothing when it is shorter than the header or its length
// field exceeds the bytes received or kMaxText. Bytes behind the text are ignored.
std::optional<CmdPktView> ReadCmdPkt(const char* data, std::size_t size);

// The text up to its first zero byte, as the receiver takes it.
std::string_view TextBeforeZero(std::string_view text);

}  // namespace hallgate
