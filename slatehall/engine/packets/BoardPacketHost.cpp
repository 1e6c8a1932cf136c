#include "slatehall/engine/packets/BoardPackets.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>

#include "slatehall/engine/model/DrawTypes.h"
#include "slatehall/engine/packets/BoardPacketEnvelope.h"
#include "slatehall/engine/packets/OutgoingPacer.h"

// The packet layer's hooks to its host (the container's answers, the notices, the
// library-wide modes) and the local packet hook with the builders that post to it.
using boardpkt::ByteView;

namespace {

std::mutex g_hostMutex;
BoardPacketHost g_host;
BoardNoticeHandler g_noticeHandler;
std::mutex g_observerMutex;
OutgoingPacketObserver g_observer;
std::atomic<int> g_authorityMode{0};
std::atomic<int> g_dpiY{96};
std::atomic<int> g_projectId{0};

}  // namespace

void SetBoardPacketHost(BoardPacketHost host)
{
    std::lock_guard lock(g_hostMutex);
    g_host = std::move(host);
}

bool BoardContainerExists()
{
    std::function<bool()> fn;
    {
        std::lock_guard lock(g_hostMutex);
        fn = g_host.containerExists;
    }
    return fn && fn();
}

std::wstring ActiveBoardId()
{
    std::function<std::wstring()> fn;
    {
        std::lock_guard lock(g_hostMutex);
        fn = g_host.activeBoardId;
    }
    return fn ? fn() : std::wstring();
}

std::wstring ActivePageKey()
{
    std::function<std::wstring()> fn;
    {
        std::lock_guard lock(g_hostMutex);
        fn = g_host.activePageKey;
    }
    return fn ? fn() : std::wstring();
}

void SetBoardNoticeHandler(BoardNoticeHandler handler)
{
    std::lock_guard lock(g_hostMutex);
    g_noticeHandler = std::move(handler);
}

void TellBoardUser(BoardNotice notice)
{
    BoardNoticeHandler handler;
    {
        std::lock_guard lock(g_hostMutex);
        handler = g_noticeHandler;
    }
    if (handler)
        handler(notice);
}

void SetPacketAuthorityMode(int mode) { g_authorityMode = mode; }
int GetPacketAuthorityMode() { return g_authorityMode.load(); }
void SetDesktopDpiY(int dpi) { g_dpiY = dpi > 0 ? dpi : 96; }
void SetBoardProjectId(int project) { g_projectId = project; }
int GetBoardProjectId() { return g_projectId.load(); }

void SetOutgoingPacketObserver(OutgoingPacketObserver observer)
{
    std::lock_guard lock(g_observerMutex);
    g_observer = std::move(observer);
}

namespace {

void DeliverToObserver(int type, const std::wstring& pageKey, ByteView body)
{
    OutgoingPacketObserver observer;
    {
        std::lock_guard lock(g_observerMutex);
        observer = g_observer;
    }
    if (observer)
        observer(type, pageKey, body);
}

bool ObserverSet()
{
    std::lock_guard lock(g_observerMutex);
    return static_cast<bool>(g_observer);
}

COutgoingPacer& Pacer()
{
    static COutgoingPacer pacer(DeliverToObserver);
    return pacer;
}

}  // namespace

bool PostLocalPacket(int type, ByteView body, std::chrono::milliseconds gapAfter)
{
    return PostBuiltPacket(type, boardpkt::Bytes(body.begin(), body.end()), gapAfter);
}

bool PostBuiltPacket(int type, boardpkt::Bytes body, std::chrono::milliseconds gapAfter)
{
    if (!BoardContainerExists() || body.empty())
        return false;
    // Drawing packets stay on this machine: one posted while nothing observes them is let
    // go at once. Held for its turn, every chunk of a fast pen would wait in memory only
    // to be handed to nobody.
    if (!ObserverSet())
        return true;
    std::wstring pageKey;
    if (type != DRAW_WEB_URL && type != DRAW_WEB_SCROLL)
        pageKey = ActivePageKey();
    Pacer().Send(type, std::move(pageKey), std::move(body), gapAfter);
    return true;
}

std::size_t OutgoingPacketsWaiting() { return Pacer().Waiting(); }

void FlushOutgoingPackets() { Pacer().Flush(); }

bool CPktRect::OnLButtonUp(const std::wstring& owner, int type, COLORREF line, COLORREF fill, int width, int number,
                           LONG left, LONG top, LONG right, LONG bottom)
{
    boardpkt::RectBody body;
    body.rect = RECT{left, top, right, bottom};
    body.lineColor = line;
    body.fillColor = fill;
    body.width = static_cast<std::int16_t>(width);
    body.owner = owner;
    body.number = number;
    return PostLocalPacket(type, boardpkt::EncodeRect(body));
}

bool CPktRect::PostClearPage() { return PostLocalPacket(DRAW_CLEAR_PAGE, boardpkt::EncodeRect({})); }

bool CPktPoly::Post(const std::vector<POINT>& points, const std::wstring& owner, int type, COLORREF color, int width,
                    int number, std::chrono::milliseconds gapAfter)
{
    return PostBuiltPacket(type, boardpkt::EncodeStroke(color, owner, number, static_cast<std::int16_t>(width), points),
                           gapAfter);
}

bool CPktText::Post(const LOGFONTW& font, const std::wstring& text, int type, COLORREF color, const std::wstring& owner,
                    int number, const RECT& rect)
{
    const int points = boardpkt::FontPointSize(font.lfHeight, g_dpiY.load());
    return PostLocalPacket(type, boardpkt::EncodeText(rect, font, points, color, owner, number, text));
}

bool PostImagePacket(const std::wstring& path, const std::wstring& owner, int type, int number, int x, int y)
{
    return PostLocalPacket(type, boardpkt::EncodeImage(boardpkt::ImageBody{x, y, owner, number, path}));
}

bool PostObjTouchPacket(const std::wstring& targetOwner, const std::wstring& sender, int type, int number, int action,
                        int targetNumber, int dx, int dy)
{
    return PostLocalPacket(type, boardpkt::EncodeObjTouch(
                                     boardpkt::ObjTouchBody{action, sender, number, dx, dy, targetOwner, targetNumber}));
}

bool PostObjTouchGroupPacket(const std::wstring& targetOwner, const std::vector<int>& numbers,
                             const std::wstring& sender, int number, int count, int dx, int dy)
{
    boardpkt::GroupMoveBody body;
    body.sender = sender;
    body.number = number;
    body.dx = dx;
    body.dy = dy;
    body.targetOwner = targetOwner;
    const std::size_t n = std::min<std::size_t>({static_cast<std::size_t>(std::max(count, 0)), numbers.size(),
                                                 static_cast<std::size_t>(boardpkt::kGroupMoveMaxTargets)});
    body.targets.assign(numbers.begin(), numbers.begin() + static_cast<std::ptrdiff_t>(n));
    return PostLocalPacket(DRAW_MOVE_GROUP, boardpkt::EncodeGroupMove(body));
}

bool CPktScroll::Post(int x, int y) { return PostLocalPacket(DRAW_SCROLL, boardpkt::EncodePoint({x, y})); }

int SendContentPacket(const std::wstring& fileName, const std::wstring& kind, const std::wstring& pageName, int flag)
{
    const std::wstring text = boardpkt::FormatContentText({flag, kind, pageName, fileName});
    return SendTcpPacket(text.c_str(), DRAW_CONTENT);
}
