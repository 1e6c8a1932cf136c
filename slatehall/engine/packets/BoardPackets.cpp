#include "slatehall/engine/packets/BoardPackets.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <map>
#include <mutex>
#include <thread>

#include "platform/Clock.h"
#include "platform/Sync.h"
#include "platform/TextCodec.h"
#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/model/DrawTypes.h"
#include "slatehall/engine/packets/BoardPacketEnvelope.h"
#include "slatehall/engine/packets/OutgoingPacer.h"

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

int EffectiveAuthority(int authority) { return authority == -1 ? g_authorityMode.load() : authority; }

// A record of the prototype's type with the defaults of the settings record, to go to
// a canvas with `message`.
CanvasRecord MakeRecord(int type, UINT message = WM_DRAWDATA, WPARAM wParam = 0)
{
    CanvasRecord record;
    record.message = message;
    record.wParam = wParam;
    SetDrawType(&record.data, type);
    return record;
}

void ShowRect(IPacketCanvas* canvas, const RECT& rect)
{
    CanvasRecord show = MakeRecord(DRAW_NONE, WM_SHOWRECT);
    show.data.rect = rect;
    canvas->PostRecord(std::move(show));
}

RECT Around(LONG x, LONG y) { return RECT{x - 10, y - 10, x + 10, y + 10}; }

// Pointer (24) and scroll (16): the point as a rectangle of no size.
void ReceivePoint(int type, IPacketCanvas* canvas, ByteView body)
{
    const auto point = boardpkt::DecodePoint(body);
    if (!point || !canvas)
        return;
    CanvasRecord record = MakeRecord(type);
    record.data.rect = RECT{point->x, point->y, point->x, point->y};
    canvas->PostRecord(std::move(record));
}

}  // namespace

void CPktRect::Receive(IPacketCanvas* canvas, ByteView body, int authority)
{
    const auto rect = boardpkt::DecodeRect(body);
    if (!rect || !canvas)
        return;
    CanvasRecord posted = MakeRecord(GetType());
    stDRAW_DATA& record = posted.data;
    record.rect = rect->rect;
    record.lineColor = rect->lineColor;
    record.fillColor = rect->fillColor;
    record.width = rect->width;
    record.owner = rect->owner;
    record.number = rect->number;
    if (EffectiveAuthority(authority) > 1)
        ShowRect(canvas, rect->rect);
    canvas->PostRecord(std::move(posted));
}

void CPktPoly::Receive(IPacketCanvas* canvas, ByteView body, int authority)
{
    const auto stroke = boardpkt::DecodeStroke(body);
    if (!stroke || !canvas || stroke->points.empty())
        return;
    CanvasRecord posted = MakeRecord(GetType());
    stDRAW_DATA& record = posted.data;
    record.lineColor = stroke->lineColor;
    record.width = stroke->width;
    record.pointCount = static_cast<int>(stroke->points.size());
    posted.points = stroke->points;
    record.owner = stroke->owner;
    record.number = stroke->number;
    const std::size_t n = stroke->points.size();
    if (n >= 2 && EffectiveAuthority(authority) > 1)
        ShowRect(canvas, Around(stroke->points[n - 2].x, stroke->points[n - 2].y));
    canvas->PostRecord(std::move(posted));
}

void CPktText::Receive(IPacketCanvas* canvas, ByteView body, int)
{
    const auto text = boardpkt::DecodeText(body);
    if (!text || !canvas)
        return;
    CanvasRecord posted = MakeRecord(GetType());
    stDRAW_DATA& record = posted.data;
    record.rect = text->rect;
    record.font = text->font;
    record.lineColor = text->color;
    record.text = text->text;
    record.owner = text->owner;
    record.number = text->number;
    canvas->PostRecord(std::move(posted));
}

// Capture, mark and check pictures share one receiver.
void CPktMark::Receive(IPacketCanvas* canvas, ByteView body, int authority)
{
    const auto image = boardpkt::DecodeImage(body);
    if (!image || !canvas)
        return;
    CanvasRecord posted = MakeRecord(GetType());
    stDRAW_DATA& record = posted.data;
    record.rect = RECT{image->x, image->y, image->x, image->y};
    record.imagePath = image->path;
    record.owner = image->owner;
    record.number = image->number;
    if (EffectiveAuthority(authority) > 1)
        ShowRect(canvas, Around(image->x, image->y));
    canvas->PostRecord(std::move(posted));
}

void CPktScroll::Receive(IPacketCanvas* canvas, ByteView body, int)
{
    ReceivePoint(GetType(), canvas, body);
}

void CPktPointer::Receive(IPacketCanvas* canvas, ByteView body, int)
{
    ReceivePoint(GetType(), canvas, body);
}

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
    CanvasRecord posted = MakeRecord(GetType());
    stDRAW_DATA& record = posted.data;
    record.zoom = *zoom;
    canvas->PostRecord(std::move(posted));
}

void CPktPtmode::Receive(IPacketCanvas* canvas, ByteView body, int)
{
    const auto mode = boardpkt::DecodeInt(body);
    if (!mode || !canvas)
        return;
    CanvasRecord posted = MakeRecord(GetType());
    stDRAW_DATA& record = posted.data;
    record.targetNumber = *mode;
    canvas->PostRecord(std::move(posted));
}

// Taken and ignored.
void CPktChangeView::Receive(IPacketCanvas*, ByteView, int) {}

void CPktContent::Receive(IPacketCanvas* canvas, ByteView body, int)
{
    if (!canvas || g_projectId.load() == 2000)
        return;
    std::u16string text;
    for (std::size_t i = 0; i + 1 < body.size(); i += 2)
        text += static_cast<char16_t>(body[i] | (body[i + 1] << 8));
    const auto content = boardpkt::ParseContentText(text);
    if (!content)
        return;
    CanvasRecord posted = MakeRecord(GetType());
    stDRAW_DATA& record = posted.data;
    record.imagePath = content->fileName;
    record.targetOwner = content->kind;
    record.text2 = content->pageName;
    record.targetNumber = content->flag;
    canvas->PostRecord(std::move(posted));
}

void CPktHtmlUrl::ReceiveHtml(IPacketWebView* web, ByteView body, int)
{
    if (!web)
        return;
    CanvasRecord posted = MakeRecord(GetType());
    stDRAW_DATA& record = posted.data;
    if (GetType() == DRAW_WEB_URL) {
        record.targetOwner = boardpkt::DecodeWebUrl(body).value_or(L"");
    } else {
        const auto scroll = boardpkt::DecodeWebScroll(body);
        if (!scroll)
            return;
        record.text2 = scroll->text;
        record.rect = RECT{scroll->x, scroll->y, scroll->x, scroll->y};
    }
    web->PostRecord(std::move(posted));
}

void CPktObjTouch::Receive(IPacketCanvas* canvas, ByteView body, int)
{
    const auto touch = boardpkt::DecodeObjTouch(body);
    if (!touch || !canvas)
        return;
    CanvasRecord posted = MakeRecord(GetType());
    stDRAW_DATA& record = posted.data;
    record.targetOwner = touch->targetOwner;
    record.targetNumber = touch->targetNumber;
    record.owner = touch->sender;
    record.number = touch->number;
    record.dx = touch->dx;
    record.dy = touch->dy;
    if (touch->action != 3 && touch->action != 4) {
        posted.message = WM_OBJTOUCH;
        posted.wParam = static_cast<WPARAM>(touch->action);
    }
    canvas->PostRecord(std::move(posted));
}

void CPktObjTouchGroup::Receive(IPacketCanvas* canvas, ByteView body, int)
{
    const auto group = boardpkt::DecodeGroupMove(body);
    if (!group || !canvas || group->action != 4)
        return;
    CanvasRecord posted = MakeRecord(GetType());
    stDRAW_DATA& record = posted.data;
    record.targetOwner = group->targetOwner;
    record.owner = group->sender;
    record.number = group->number;
    record.dx = group->dx;
    record.dy = group->dy;
    record.pointCount = static_cast<int>(group->targets.size());
    // The numbers travel with the record; the canvas copies what it keeps.
    posted.targets.assign(boardpkt::kGroupMoveMaxTargets, 0);
    std::copy(group->targets.begin(), group->targets.end(), posted.targets.begin());
    canvas->PostRecord(std::move(posted));
}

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

// The parked-packet queue.
struct Parked {
    std::shared_ptr<IPacketCanvas> canvas;
    stBOARD_PKT record;
    std::chrono::system_clock::time_point parkedAt;
};

struct ParkedQueue {
    std::mutex mutex;  // the map and the last key
    // Keyed by arrival: the oldest packet first.
    std::map<std::uint64_t, std::unique_ptr<Parked>> map;
    std::uint64_t lastKey = 0;
    std::mutex workerMutex;  // the worker thread and its event
    std::thread worker;
    std::shared_ptr<platform::Event> event;     // ends the worker
    std::shared_ptr<platform::Event> finished;  // set by the worker as it leaves
    std::atomic<bool> running{false};
    std::wstring lastPageKey;  // the page key of the last local record routed
};

ParkedQueue& Queue()
{
    static ParkedQueue queue;
    return queue;
}

std::wstring RecordKey(const stBOARD_PKT& record)
{
    std::u16string key(record.pageKey, std::find(record.pageKey, record.pageKey + kBoardPktKeyChars, u'\0'));
    return platform::FromUtf16(key);
}

int ApplyRecord(IPacketCanvas* canvas, const stBOARD_PKT& record)
{
    CPkt* prototype = FindPacketPrototype(record.type);
    if (!prototype)
        return 0;
    const std::size_t size = std::clamp<std::int32_t>(record.size, 0, kBoardPktBodySize);
    prototype->Receive(canvas, ByteView(record.body, size), record.flag);
    return 1;
}

void PacketWorkerProc(std::shared_ptr<platform::Event> event, std::shared_ptr<platform::Event> finished)
{
    ParkedQueue& q = Queue();
    while (!event->Wait(kPacketWorkerPeriodMs)) {
        if (FlushPacketQueue() == 0)
            break;
    }
    {
        std::lock_guard lock(q.workerMutex);
        if (q.event == event)
            q.running = false;
    }
    finished->Set();
}

void StartWorkerIfIdle()
{
    ParkedQueue& q = Queue();
    std::lock_guard lock(q.workerMutex);
    if (q.running)
        return;
    if (q.worker.joinable())
        q.worker.join();  // a worker that has finished its last pass
    q.event = std::make_shared<platform::Event>(true, false);
    q.finished = std::make_shared<platform::Event>(true, false);
    q.running = true;
    q.worker = std::thread(PacketWorkerProc, q.event, q.finished);
}

}  // namespace

void CPkt::OnPointerDown(UINT, POINT) {}
void CPkt::OnPointerUp(UINT, POINT) {}
void CPkt::OnPointerMove(UINT, POINT) {}
void CPkt::ReceiveHtml(IPacketWebView*, ByteView, int) {}
void CPkt::Receive(IPacketCanvas*, ByteView, int) {}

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

COutgoingPacer& Pacer()
{
    static COutgoingPacer pacer(DeliverToObserver);
    return pacer;
}

}  // namespace

bool PostLocalPacket(int type, ByteView body, std::chrono::milliseconds gapAfter)
{
    const bool container = BoardContainerExists();
    std::wstring pageKey;
    if (container && type != DRAW_WEB_URL && type != DRAW_WEB_SCROLL)
        pageKey = ActivePageKey();
    if (!container || body.empty())
        return false;
    Pacer().Send(type, std::move(pageKey), boardpkt::Bytes(body.begin(), body.end()), gapAfter);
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
    boardpkt::StrokeBody body;
    body.lineColor = color;
    body.owner = owner;
    body.number = number;
    body.width = static_cast<std::int16_t>(width);
    body.points = points;
    return PostLocalPacket(type, boardpkt::EncodeStroke(body), gapAfter);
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

int QueueReceivedPacket(const std::shared_ptr<IPacketCanvas>& canvas, const stBOARD_PKT& record)
{
    if (record.type == DRAW_WEB_URL || record.type == DRAW_WEB_SCROLL)
        return 0;
    if (record.type == DRAW_CONTENT) {
        FlushPacketQueue();
        return ApplyRecord(canvas.get(), record);
    }
    ParkedQueue& q = Queue();
    const std::wstring key = RecordKey(record);
    {
        std::lock_guard lock(q.mutex);
        q.lastPageKey = key;
    }
    const std::wstring current = canvas ? canvas->CurrentPageKey() : std::wstring();
    if (key != current) {
        {
            std::lock_guard lock(q.mutex);
            q.map[++q.lastKey] = std::make_unique<Parked>(Parked{canvas, record, platform::Now()});
        }
        StartWorkerIfIdle();
        return 0;
    }
    FlushPacketQueue();
    return ApplyRecord(canvas.get(), record);
}

int FlushPacketQueue()
{
    ParkedQueue& q = Queue();
    struct Candidate {
        std::uint64_t key;
        std::shared_ptr<IPacketCanvas> canvas;
        std::wstring pageKey;
        int type;
    };
    std::vector<Candidate> candidates;
    {
        std::lock_guard lock(q.mutex);
        if (q.map.empty())
            return 0;
        for (const auto& [key, entry] : q.map)
            candidates.push_back({key, entry->canvas, RecordKey(entry->record), entry->record.type});
    }
    // The canvases are asked for their page without the lock held.
    std::vector<std::uint64_t> shown;
    for (const Candidate& c : candidates) {
        if (c.canvas && FindPacketPrototype(c.type) && c.canvas->CurrentPageKey() == c.pageKey)
            shown.push_back(c.key);
    }
    std::vector<std::unique_ptr<Parked>> due;
    std::size_t left = 0;
    {
        std::lock_guard lock(q.mutex);
        for (const std::uint64_t key : shown) {
            auto it = q.map.find(key);
            if (it != q.map.end()) {
                due.push_back(std::move(it->second));
                q.map.erase(it);
            }
        }
        const auto now = platform::Now();
        std::erase_if(q.map, [&](const auto& item) {
            return now - item.second->parkedAt > std::chrono::milliseconds(kParkedPacketMaxAgeMs);
        });
        // Oldest first when the queue holds too many.
        while (q.map.size() > kParkedPacketCap)
            q.map.erase(q.map.begin());
        left = q.map.size();
    }
    // Applied outside the lock: the canvas applies records on the user-interface
    // thread, which may itself be about to park a packet.
    for (auto& entry : due)
        ApplyRecord(entry->canvas.get(), entry->record);
    return static_cast<int>(left);
}

int GetParkedPacketCount()
{
    ParkedQueue& q = Queue();
    std::lock_guard lock(q.mutex);
    return static_cast<int>(q.map.size());
}

bool IsPacketWorkerRunning() { return Queue().running.load(); }

void StopPacketWorker()
{
    ParkedQueue& q = Queue();
    std::thread worker;
    std::shared_ptr<platform::Event> event;
    std::shared_ptr<platform::Event> finished;
    {
        std::lock_guard lock(q.workerMutex);
        worker = std::move(q.worker);
        event = std::move(q.event);
        finished = std::move(q.finished);
        q.running = false;
    }
    if (event)
        event->Set();
    if (worker.joinable()) {
        // A pass in progress may be waiting on a canvas: at most 2000 ms, then the
        // worker is left to end on its own (it holds its own events).
        if (finished && finished->Wait(2000))
            worker.join();
        else
            worker.detach();
    }
    std::lock_guard lock(q.mutex);
    q.map.clear();
}
