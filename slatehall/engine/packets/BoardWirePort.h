#pragma once
// The board's one way to the classroom session. The board engine builds the requests
// (content packets in their envelope, the shared-content list) and hands them to the
// port that the board library's exports install when they wire the board to the
// session; without a port nothing leaves the board and every request fails.
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

// The most reply characters a request hands back.
constexpr std::size_t kBoardReplyChars = 38400;

class IBoardWirePort {
public:
    virtual ~IBoardWirePort() = default;
    // Sends `text` as a request of `command` and waits up to `timeout` for the answer.
    // True when the server answered with success; then `reply`, when given, holds the
    // reply text (at most kBoardReplyChars, up to its first NUL).
    virtual bool Request(WORD command, std::wstring_view text, std::chrono::milliseconds timeout,
                         std::wstring* reply) = 0;
};

// Installs the port (null removes it); callable from any thread.
void SetBoardWirePort(std::shared_ptr<IBoardWirePort> port);
// One request through the installed port; false without a port.
bool BoardWireRequest(WORD command, std::wstring_view text, std::chrono::milliseconds timeout,
                      std::wstring* reply = nullptr);
