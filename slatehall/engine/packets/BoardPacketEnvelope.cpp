#include "slatehall/engine/packets/BoardPacketEnvelope.h"

#include <chrono>

#include "platform/Format.h"
#include "slatehall/engine/packets/BoardPackets.h"
#include "slatehall/engine/packets/BoardWirePort.h"

std::wstring FormatBoardPacketText(const std::wstring& boardId, int type, const wchar_t* payload)
{
    return platform::FormatW(L"%s%c%d%c%s", boardId.c_str(), 1, type, 1, payload ? payload : L"");
}

int SendTcpPacket(const wchar_t* payload, int type)
{
    const std::wstring envelope = FormatBoardPacketText(ActiveBoardId(), type, payload);
    if (envelope.size() >= kEnvelopeLimitChars) {
        TellBoardUser(BoardNotice::PacketTooLarge);
        return 0;
    }
    return BoardWireRequest(kBoardRelayCommand, envelope, std::chrono::milliseconds(kBoardRequestTimeoutMs)) ? 1 : 0;
}
