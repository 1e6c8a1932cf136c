#include "slatehall/engine/packets/BoardPackets.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "platform/TextCodec.h"
#include "slatehall/engine/model/DrawTypes.h"

// One prototype per draw type, made when first asked for, and the local record a body
// travels in.
using boardpkt::ByteView;

namespace {

struct Registry {
    std::vector<std::unique_ptr<CPkt>> owned;
    std::vector<CPkt*> list;
    CPkt* byType[kDrawTypeCount] = {};

    template <typename T>
    void Add(std::initializer_list<int> types)
    {
        for (const int type : types) {
            owned.push_back(std::make_unique<T>(type));
            list.push_back(owned.back().get());
            if (!byType[type])
                byType[type] = owned.back().get();
        }
    }

    Registry()
    {
        Add<CPktContent>({DRAW_CONTENT});
        Add<CPktMark>({DRAW_MARK, DRAW_CHECK});
        Add<CPktScrCap>({DRAW_SCREEN_CAPTURE, DRAW_SCREEN_CAPTURE_ALT, DRAW_CAPTURE_NEW_PAGE});
        Add<CPktPoly>({DRAW_PEN, DRAW_HIGHLIGHTER});
        Add<CPktText>({DRAW_TEXT});
        Add<CPktRect>({DRAW_LINE, DRAW_DASHED_LINE, DRAW_RECTANGLE, DRAW_FILLED_RECTANGLE, DRAW_ROUND_RECTANGLE,
                       DRAW_ELLIPSE, DRAW_FILLED_ELLIPSE});
        Add<CPktPoly>({DRAW_ERASER_PEN});
        Add<CPktRect>({DRAW_ERASER_AREA, DRAW_CLEAR_PAGE});
        Add<CPktScroll>({DRAW_SCROLL});
        Add<CPktZoom>({DRAW_ZOOM});
        Add<CPktHtmlUrl>({DRAW_WEB_URL});
        Add<CPktPtmode>({DRAW_POINTER_MODE});
        Add<CPktChangeView>({DRAW_CHANGE_VIEW});
        Add<CPktHtmlUrl>({DRAW_WEB_SCROLL});
        Add<CPktPointer>({DRAW_POINTER});
        Add<CPktObjTouch>({DRAW_UNDO, DRAW_REDO, DRAW_ERASER_OBJECT, DRAW_MOVE_OBJECT});
        Add<CPktObjTouchGroup>({DRAW_MOVE_GROUP});
        Add<CPktRect>({DRAW_TRIANGLE, DRAW_FILLED_TRIANGLE, DRAW_RIGHT_TRIANGLE, DRAW_FILLED_RIGHT_TRIANGLE,
                       DRAW_PENTAGON, DRAW_FILLED_PENTAGON, DRAW_HEXAGON, DRAW_FILLED_HEXAGON, DRAW_DIAMOND,
                       DRAW_FILLED_DIAMOND, DRAW_ARROW_LINE, DRAW_AXES});
    }
};

Registry& GetRegistry()
{
    static Registry registry;
    return registry;
}

}  // namespace

CPkt* FindPacketPrototype(int type)
{
    if (type < 0 || type >= kDrawTypeCount)
        return nullptr;
    return GetRegistry().byType[type];
}

const std::vector<CPkt*>& PacketPrototypes() { return GetRegistry().list; }

std::optional<stBOARD_PKT> MakeBoardPacket(int type, int flag, const std::wstring& pageKey, ByteView body)
{
    const std::u16string key = platform::ToUtf16(pageKey);
    if (key.size() >= kBoardPktKeyChars || body.size() > kBoardPktBodySize)
        return std::nullopt;
    stBOARD_PKT record;
    std::memset(&record, 0, sizeof record);
    std::copy(key.begin(), key.end(), record.pageKey);
    record.flag = static_cast<std::int16_t>(flag);
    record.type = static_cast<std::int16_t>(type);
    record.size = static_cast<std::int32_t>(body.size());
    std::copy(body.begin(), body.end(), record.body);
    return record;
}
