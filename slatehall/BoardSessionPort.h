#pragma once
// The board wired to the classroom session: the wire port that carries the board's
// requests over the session's packet connection, and how the board's notices reach
// the user. The board library installs both when it starts its container.
#include <chrono>
#include <string>
#include <string_view>

#include "slatehall/engine/packets/BoardPackets.h"
#include "slatehall/engine/packets/BoardWirePort.h"

// Requests as the session's packet connection sends them (sub-command "request",
// success when the reply's sub-command says so).
class CBoardSessionPort : public IBoardWirePort {
public:
    bool Request(WORD command, std::wstring_view text, std::chrono::milliseconds timeout,
                 std::wstring* reply) override;
};

// Installs a CBoardSessionPort as the board's wire port.
void WireBoardToSession();

// Shows a notice of the packet layer in the language's texts as a message box, on the
// user-interface thread whatever thread tells it: a worker queues it there and goes on.
void ShowBoardNotice(BoardNotice notice);
