#include "slatehall/engine/packets/BoardPackets.h"

#include <algorithm>
#include <cstdint>

#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/model/DrawTypes.h"

// The receive side of the packet classes: each turns a received body into the record
// its canvas applies (or its web view shows), and the pointer tool's hooks.
using boardpkt::ByteView;

namespace {

int EffectiveAuthority(int authority) { return authority == -1 ? GetPacketAuthorityMode() : authority; }

void PostTyped(IPacketCanvas* canvas, TypedRecord typed)
{
    CanvasRecord record;
    record.typed = std::move(typed);
    canvas->PostRecord(std::move(record));
}

void ShowRect(IPacketCanvas* canvas, const RECT& rect) { PostTyped(canvas, ShowRectRecord{rect}); }

RECT Around(LONG x, LONG y) { return RECT{x - 10, y - 10, x + 10, y + 10}; }

// Pointer (24) and scroll (16): a point of the page.
template <typename Record>
void ReceivePoint(IPacketCanvas* canvas, ByteView body)
{
    const auto point = boardpkt::DecodePoint(body);
    if (point && canvas)
        PostTyped(canvas, Record{point->x, point->y});
}

}  // namespace

void CPkt::OnPointerDown(UINT, POINT) {}
void CPkt::OnPointerUp(UINT, POINT) {}
void CPkt::OnPointerMove(UINT, POINT) {}
void CPkt::ReceiveHtml(IPacketWebView*, ByteView, int) {}
void CPkt::Receive(IPacketCanvas*, ByteView, int) {}


void CPktRect::Receive(IPacketCanvas* canvas, ByteView body, int authority)
{
    auto rect = boardpkt::DecodeRect(body);
    if (!rect || !canvas)
        return;
    if (EffectiveAuthority(authority) > 1)
        ShowRect(canvas, rect->rect);
    PostTyped(canvas, ShapeRecord{GetType(), std::move(*rect)});
}

void CPktPoly::Receive(IPacketCanvas* canvas, ByteView body, int authority)
{
    auto stroke = boardpkt::DecodeStroke(body);
    if (!stroke || !canvas || stroke->points.empty())
        return;
    const std::size_t n = stroke->points.size();
    if (n >= 2 && EffectiveAuthority(authority) > 1)
        ShowRect(canvas, Around(stroke->points[n - 2].x, stroke->points[n - 2].y));
    PostTyped(canvas, StrokeRecord{GetType(), std::move(*stroke)});
}

void CPktText::Receive(IPacketCanvas* canvas, ByteView body, int)
{
    auto text = boardpkt::DecodeText(body);
    if (text && canvas)
        PostTyped(canvas, TextRecord{std::move(*text)});
}

// Capture, mark and check pictures share one receiver.
void CPktMark::Receive(IPacketCanvas* canvas, ByteView body, int authority)
{
    auto image = boardpkt::DecodeImage(body);
    if (!image || !canvas)
        return;
    if (EffectiveAuthority(authority) > 1)
        ShowRect(canvas, Around(image->x, image->y));
    PostTyped(canvas, PictureRecord{GetType(), std::move(*image)});
}

void CPktScroll::Receive(IPacketCanvas* canvas, ByteView body, int) { ReceivePoint<ScrollRecord>(canvas, body); }

void CPktPointer::Receive(IPacketCanvas* canvas, ByteView body, int) { ReceivePoint<PointerRecord>(canvas, body); }

void CPktPointer::OnPointerDown(UINT, POINT pagePoint) { m_body = {pagePoint.x, pagePoint.y}; }

void CPktPointer::OnPointerMove(UINT flags, POINT pagePoint)
{
    constexpr UINT kLeftButton = 0x0001;
    if (!(flags & kLeftButton))
        return;
    if (++s_moveCalls % 3 != 0)
        return;
    s_moveCalls = 0;
    m_body = {pagePoint.x, pagePoint.y};
}

// The pointer goes away with the button: the end position hides it on other boards.
void CPktPointer::OnPointerUp(UINT, POINT)
{
    m_body = {boardpkt::kStrokeEndMark, boardpkt::kStrokeEndMark};
    PostLocalPacket(GetType(), boardpkt::EncodePoint(m_body));
}

void CPktZoom::Receive(IPacketCanvas* canvas, ByteView body, int)
{
    const auto zoom = boardpkt::DecodeZoom(body);
    if (!zoom || !canvas)
        return;
    PostTyped(canvas, ZoomRecord{*zoom});
}

void CPktPtmode::Receive(IPacketCanvas* canvas, ByteView body, int)
{
    const auto mode = boardpkt::DecodeInt(body);
    if (!mode || !canvas)
        return;
    PostTyped(canvas, PointerModeRecord{*mode});
}

// Taken and ignored.
void CPktChangeView::Receive(IPacketCanvas*, ByteView, int) {}

void CPktContent::Receive(IPacketCanvas* canvas, ByteView body, int)
{
    if (!canvas || GetBoardProjectId() == 2000)
        return;
    std::u16string text;
    for (std::size_t i = 0; i + 1 < body.size(); i += 2)
        text += static_cast<char16_t>(body[i] | (body[i + 1] << 8));
    const auto content = boardpkt::ParseContentText(text);
    if (!content)
        return;
    PostTyped(canvas, *content);
}

void CPktHtmlUrl::ReceiveHtml(IPacketWebView* web, ByteView body, int)
{
    if (!web)
        return;
    CanvasRecord posted;
    if (GetType() == DRAW_WEB_URL) {
        posted.typed = WebPageRecord{boardpkt::DecodeWebUrl(body).value_or(L"")};
    } else {
        const auto scroll = boardpkt::DecodeWebScroll(body);
        if (!scroll)
            return;
        posted.typed = WebScrollRecord{scroll->x, scroll->y, scroll->text};
    }
    web->PostRecord(std::move(posted));
}

void CPktObjTouch::Receive(IPacketCanvas* canvas, ByteView body, int)
{
    auto touch = boardpkt::DecodeObjTouch(body);
    if (touch && canvas)
        PostTyped(canvas, ObjectTouchRecord{GetType(), std::move(*touch)});
}

void CPktObjTouchGroup::Receive(IPacketCanvas* canvas, ByteView body, int)
{
    auto group = boardpkt::DecodeGroupMove(body);
    if (group && canvas && group->action == boardpkt::kTouchMove)
        PostTyped(canvas, GroupMoveRecord{std::move(*group)});
}
