#include "slatehall/engine/packets/BoardPackets.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "slatehall/engine/model/DrawTypes.h"

// Received packets to their prototypes: a server packet's text by the type it starts
// with, a local record by its type field (through the parked-packet queue).
using boardpkt::ByteView;

namespace {

// The first decimal token of a received body (leading separators skipped, as wcstok
// does) and where the rest begins; nothing when there is no token.
std::optional<std::pair<int, std::size_t>> SplitType(ByteView body)
{
    std::size_t i = 0;
    auto unit = [&](std::size_t at) { return static_cast<char16_t>(body[at] | (body[at + 1] << 8)); };
    while (i + 1 < body.size() && unit(i) == u'\x01')
        i += 2;
    if (i + 1 >= body.size() || unit(i) == 0)
        return std::nullopt;
    long value = 0;
    bool digits = false;
    bool negative = false;
    if (unit(i) == u'-' || unit(i) == u'+') {
        negative = unit(i) == u'-';
        i += 2;
    }
    while (i + 1 < body.size() && unit(i) >= u'0' && unit(i) <= u'9') {
        if (value < 100000)
            value = value * 10 + (unit(i) - u'0');
        digits = true;
        i += 2;
    }
    if (!digits)
        return std::nullopt;
    // The token runs to the next separator; the rest begins behind it.
    while (i + 1 < body.size() && unit(i) != u'\x01' && unit(i) != 0)
        i += 2;
    if (i + 1 < body.size() && unit(i) == u'\x01')
        i += 2;
    return std::make_pair(static_cast<int>(negative ? -value : value), std::min(i, body.size()));
}

}  // namespace

int DispatchReceivedPacket(const char* tag, ByteView body, const std::shared_ptr<IPacketCanvas>& canvas,
                           const stBOARD_PKT* record)
{
    if (tag && std::strcmp(tag, kServerPacketTag) == 0)
        return ApplyServerPacket(body, canvas.get());
    if (record && record->type > 0)
        return QueueReceivedPacket(canvas, *record);
    return 0;
}

int ApplyServerPacket(ByteView body, IPacketCanvas* canvas)
{
    const auto split = SplitType(body);
    if (!split)
        return 0;
    const int type = split->first;
    if (type == DRAW_WEB_URL || type == DRAW_WEB_SCROLL)
        return 0;
    CPkt* prototype = FindPacketPrototype(type);
    if (!prototype)
        return 0;
    prototype->Receive(canvas, body.subspan(split->second), 0);
    return 1;
}

int ReceivedPacket_Server(ByteView body, IPacketWebView* web)
{
    const auto split = SplitType(body);
    if (!split || (split->first != DRAW_WEB_URL && split->first != DRAW_WEB_SCROLL))
        return 0;
    CPkt* prototype = FindPacketPrototype(split->first);
    if (!prototype)
        return 0;
    prototype->ReceiveHtml(web, body.subspan(split->second), 0);
    return 1;
}

int DispatchHtmlUrlPacket(const stBOARD_PKT& record, IPacketWebView* web)
{
    if (record.type != DRAW_WEB_URL && record.type != DRAW_WEB_SCROLL)
        return 0;
    CPkt* prototype = FindPacketPrototype(record.type);
    if (!prototype)
        return 0;
    const std::size_t size = std::clamp<std::int32_t>(record.size, 0, kBoardPktBodySize);
    prototype->ReceiveHtml(web, ByteView(record.body, size), record.flag);
    return 1;
}
