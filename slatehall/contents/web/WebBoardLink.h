#pragma once
// What the shared web view and the page viewer need of the rest of the board library,
// as one set of hooks that the board library fills at start-up. Until it does, each
// hook is empty and its use has the effect of a board without that part: no packet
// prototypes, nothing sent, no board folder (no capture file), no page added.
#include <functional>
#include <span>
#include <string>

#include "platform/WinTypes.h"

// The host's web status callback; its result is ignored.
using WebControlStatusCallback = void (*)(int canGoBack, int canGoForward, const wchar_t* address);

struct WebBoardLink {
    // FindPacketPrototype(type) != null.
    std::function<bool(int type)> hasPacketPrototype;
    // The local packet hook PostLocalPacket: the finished body of a packet of `type`.
    std::function<bool(int type, const BYTE* body, int size)> postLocalPacket;
    // The board folder (GetBoardTempFolder): "" when there is none.
    std::function<std::wstring()> boardFolder;
    // CViewBoard::AddWebPageContent on the canvas of the container's common board.
    std::function<void(const std::wstring& pageName, const std::wstring& imagePath)> addWebPageContent;
    // The container's big-packet buffer: the body a received entry of size 0 stands for.
    std::function<std::span<const BYTE>()> bigPacket;
    // The web status callback the host registered (SLATEHALL_CallbackWebControlStatus).
    std::function<WebControlStatusCallback()> statusCallback;
};

void SetWebBoardLink(WebBoardLink link);
const WebBoardLink& GetWebBoardLink();
