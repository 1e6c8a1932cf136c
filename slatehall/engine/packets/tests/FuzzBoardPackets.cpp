// Received board packets: the receive entry with its ring, routing and receivers, and
// every body parser on its own. The first byte chooses the target. What the receivers
// make is applied the way the board canvas applies it: objects join a real page drawing
// (its history), are moved and erased there, and the page is drawn.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "PacketTestSupport.h"
#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/model/PageStore.h"
#include "slatehall/engine/packets/BoardPacketBodies.h"
#include "slatehall/engine/packets/BoardPackets.h"
#include "slatehall/engine/packets/DocShareRequests.h"
#include "slatehall/engine/packets/PacketReceiver.h"

// Any undefined behaviour (a signed overflow among it) ends the run as a crash, so that
// the fuzzer keeps the input, even in code built to report and go on.
extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

namespace {

// One board "A" with a fresh page per input; the page store is emptied afterwards.
struct FreshBoard {
    FreshBoard() : canvas(container.AddBoard(L"A")) {}
    ~FreshBoard()
    {
        canvas->Render();
        ClearPageDrawings();
    }
    TestContainer container;
    std::shared_ptr<TestCanvas> canvas;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t which = data[0] % 14;
    // A copy of exactly the input, so reading past it is caught by the sanitizer.
    std::vector<std::uint8_t> rest(data + 1, data + size);
    const boardpkt::ByteView body(rest.data(), rest.size());
    switch (which) {
    case 0: {
        FreshBoard board;
        CBoardPacketReceiver receiver(board.container, false);
        std::vector<BYTE> text(rest.begin(), rest.end());
        receiver.ServerPacketReceived(text.empty() ? nullptr : text.data(), static_cast<int>(text.size() / 2));
        while (receiver.ProcessReceivedPacket()) {
        }
        break;
    }
    case 1: boardpkt::DecodeRect(body); break;
    case 2: boardpkt::DecodeStroke(body); break;
    case 3: boardpkt::DecodeText(body); break;
    case 4: boardpkt::DecodeImage(body); break;
    case 5: boardpkt::DecodeObjTouch(body); break;
    case 6: boardpkt::DecodeGroupMove(body); break;
    case 7: boardpkt::DecodePoint(body); break;
    case 8: boardpkt::DecodeInt(body); break;
    case 9: boardpkt::DecodeWebScroll(body); break;
    case 10: boardpkt::DecodeWebUrl(body); break;
    case 11: {
        std::u16string text;
        for (std::size_t i = 0; i + 1 < rest.size(); i += 2)
            text += static_cast<char16_t>(rest[i] | (rest[i + 1] << 8));
        boardpkt::ParseContentText(text);
        break;
    }
    case 12: {
        std::wstring reply;
        for (const std::uint8_t b : rest)
            reply += static_cast<wchar_t>(b < 4 ? b : L'a' + b % 26);
        CMngrDocShareFile list;
        list.AddRecords(reply);
        break;
    }
    case 13: {
        // Every prototype's receiver on the raw body, as a local record would run it.
        FreshBoard board;
        for (CPkt* prototype : PacketPrototypes()) {
            prototype->Receive(board.canvas.get(), body, 0);
            prototype->ReceiveHtml(board.container.web.get(), body, 0);
        }
        break;
    }
    }
    return 0;
}
