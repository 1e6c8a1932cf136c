#pragma once
// The text envelope in which a board packet travels to the classroom packet server:
// board id, U+0001, the type in decimal, U+0001, the payload ("%s%c%d%c%s"), sent as
// command 224. An envelope of 19200 characters or more (38400 bytes) is not sent.
#include <cstddef>
#include <functional>
#include <string>

#include "platform/WinTypes.h"

constexpr std::size_t kEnvelopeBufferChars = 38400;
constexpr std::size_t kEnvelopeLimitChars = 19200;  // refused from here on
constexpr DWORD kBoardRequestTimeoutMs = 20000;
constexpr UINT kTextPacketTooLarge = 1084;         // message of a refused envelope
constexpr UINT kTextPacketTooLargeCaption = 1083;

std::wstring FormatBoardPacketText(const std::wstring& boardId, int type, const wchar_t* payload);

// Sends the payload in an envelope from the active board (command 224, sub 1, waiting
// up to 20000 ms). 1 when the server answered with status 2; 0 when it did not, or
// when the envelope is too long (the user is told, on the user-interface thread).
int SendTcpPacket(const wchar_t* payload, int type);

// How a refused envelope is told: (message, caption, MB_* style). By default the
// platform's message box, shown on the user-interface thread whatever thread sends.
using PacketNoticeFn = std::function<void(const std::wstring& text, const std::wstring& caption, UINT style)>;
void SetPacketNoticeHandler(PacketNoticeFn handler);
