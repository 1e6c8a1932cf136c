// Received board packets: the receive entry with its ring, routing and receivers, and
// every body parser on its own. The first byte chooses the target.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/packets/BoardPacketBodies.h"
#include "slatehall/engine/packets/BoardPackets.h"
#include "slatehall/engine/packets/DocShareRequests.h"
#include "slatehall/engine/packets/PacketReceiver.h"

namespace {

// Reads everything a record points at, so a pointer past its data shows up.
class ReadingCanvas : public IPacketCanvas {
public:
    std::wstring CurrentPageKey() const override { return L"p"; }
    bool SendRecord(UINT, WPARAM, stDRAW_DATA& record, DWORD) override
    {
        long sum = record.rect.left + static_cast<long>(record.text.size() + record.imagePath.size());
        for (int i = 0; i < record.pointCount && record.points; ++i)
            sum += record.points[i].x + record.points[i].y;
        if (record.target && record.pointCount > 50)
            __builtin_trap();
        return sum != 0x7FFFFFFF;
    }
};

class ReadingWeb : public IPacketWebView {
public:
    bool SendRecord(UINT, WPARAM, stDRAW_DATA& record) override { return record.text2.size() + record.targetOwner.size() < (1u << 30); }
};

class OneBoard : public IBoardPacketTarget {
public:
    std::shared_ptr<IPacketCanvas> FindBoardCanvas(std::wstring_view id) override
    {
        return id == L"A" ? canvas : nullptr;
    }
    std::shared_ptr<IPacketWebView> SharedWebView() override { return web; }
    std::shared_ptr<ReadingCanvas> canvas = std::make_shared<ReadingCanvas>();
    std::shared_ptr<ReadingWeb> web = std::make_shared<ReadingWeb>();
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
        static OneBoard target;
        CBoardPacketReceiver receiver(target, false);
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
        static ReadingCanvas canvas;
        static ReadingWeb web;
        for (CPkt* prototype : PacketPrototypes()) {
            prototype->Receive(&canvas, body, 0);
            prototype->ReceiveHtml(&web, body, 0);
        }
        break;
    }
    }
    return 0;
}
