#pragma once
// The text envelope in which a board packet travels to the classroom packet server:
// board id, U+0001, the type in decimal, U+0001, the payload ("%s%c%d%c%s"), sent as
// command 224. An envelope of 19200 characters or more (38400 bytes) is not sent.
#include <cstddef>
#include <string>

#include "platform/WinTypes.h"

constexpr WORD kBoardRelayCommand = 224;
constexpr std::size_t kEnvelopeLimitChars = 19200;  // refused from here on
constexpr DWORD kBoardRequestTimeoutMs = 20000;

std::wstring FormatBoardPacketText(const std::wstring& boardId, int type, const wchar_t* payload);

// Sends the payload in an envelope from the active board through the board's wire port
// (command 224, waiting up to 20000 ms). 1 when the server took it; 0 when it did not,
// when no port is installed, or when the envelope is too long (the host tells the user).
int SendTcpPacket(const wchar_t* payload, int type);
