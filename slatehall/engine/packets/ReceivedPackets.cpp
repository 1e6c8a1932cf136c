#include "slatehall/engine/packets/BoardPackets.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "common/NextField.h"
#include "slatehall/engine/model/DrawTypes.h"

// Received packets to their prototypes: a server packet's text by the type it starts
// with, a local record by its type field (through the parked-packet queue).
using boardpkt::ByteView;

namespace {

// The first decimal token of a received body (leading separators skipped, as wcstok
// does) and where the rest begins, in bytes; nothing when there is no token or it does
// not start with digits.
std::optional<std::pair<int, std::size_t>> SplitType(ByteView body)
{
    std::u16string units(body.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(body[2 * i] | (body[2 * i + 1] << 8));
    std::u16string_view rest = units;
    const auto token = NextTokenView(rest, u"\x01");
    if (!token)
        return std::nullopt;
    std::size_t i = 0;
    const bool negative = (*token)[0] == u'-';
    if (negative || (*token)[0] == u'+')
        ++i;
    long value = 0;
    bool digits = false;
    for (; i < token->size() && (*token)[i] >= u'0' && (*token)[i] <= u'9'; ++i) {
        if (value < 100000)
            value = value * 10 + ((*token)[i] - u'0');
        digits = true;
    }
    if (!digits)
        return std::nullopt;
    const std::size_t restAt = 2 * static_cast<std::size_t>(rest.data() - units.data());
    return std::make_pair(static_cast<int>(negative ? -value : value), std::min(restAt, body.size()));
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
