#include "PacketTestSupport.h"

#include <QPainter>

#include <chrono>
#include <optional>
#include <thread>

#include "platform/TextCodec.h"
#include "slatehall/engine/model/DrawObj.h"
#include "slatehall/engine/model/DrawObjectFactory.h"
#include "slatehall/engine/model/DrawPoly.h"
#include "slatehall/engine/model/DrawTypes.h"
#include "slatehall/engine/model/ObjectDrawing.h"
#include "slatehall/engine/model/PageStore.h"

namespace {

// The page store belongs to one thread in the library; the test boards share it
// between the receive worker, the parked-packet worker and the test.
std::mutex g_pageStoreMutex;

Delivered Copy(UINT message, WPARAM wParam, const stDRAW_DATA& r)
{
    Delivered d;
    d.message = message;
    d.wParam = wParam;
    d.type = r.type;
    d.rect = r.rect;
    d.lineColor = r.lineColor;
    d.fillColor = r.fillColor;
    d.width = r.width;
    d.owner = r.owner;
    d.number = r.number;
    d.text = r.text;
    d.imagePath = r.imagePath;
    d.targetOwner = r.targetOwner;
    d.text2 = r.text2;
    d.targetNumber = r.targetNumber;
    d.zoom = r.zoom;
    d.dx = r.dx;
    d.dy = r.dy;
    d.font = r.font;
    if (r.points)
        d.points.assign(r.points, r.points + r.pointCount);
    if (r.type == DRAW_MOVE_GROUP && r.target) {
        const int* numbers = static_cast<const int*>(r.target);
        d.targets.assign(numbers, numbers + r.pointCount);
    }
    return d;
}

// An object record as the board canvas stores it: the model's record of its typed body.
std::optional<stDRAW_DATA> StoredOf(const TypedRecord& typed)
{
    return std::visit(
        [](const auto& record) -> std::optional<stDRAW_DATA> {
            if constexpr (requires { StoredRecord(record); })
                return StoredRecord(record);
            else
                return std::nullopt;
        },
        typed);
}

}  // namespace

TestPageSurface::TestPageSurface() : image(200, 200, QImage::Format_RGB32), layer(200, 200, QImage::Format_RGB32)
{
    image.fill(Qt::white);
    layer.fill(Qt::white);
}

TestCanvas::TestCanvas(std::wstring id, std::wstring pageKey) : boardId(std::move(id)), m_pageKey(std::move(pageKey)) {}

std::wstring TestCanvas::CurrentPageKey() const
{
    std::lock_guard lock(m_mutex);
    return m_pageKey;
}

void TestCanvas::ShowPage(const std::wstring& pageKey)
{
    std::lock_guard lock(m_mutex);
    m_pageKey = pageKey;
}

CObjectDrawing* TestCanvas::Page()
{
    const std::wstring key = CurrentPageKey();
    std::lock_guard store(g_pageStoreMutex);
    return FindPageDrawing(boardId.c_str(), key.c_str());
}

// Applies the record as the board canvas does: drawing records become objects of the
// current page, history records act on the object they name.
void TestCanvas::PostRecord(CanvasRecord posted)
{
    std::optional<stDRAW_DATA> stored = StoredOf(posted.typed);
    const auto* touch = std::get_if<ObjectTouchRecord>(&posted.typed);
    const bool history = touch && !touch->StoresObject();
    const UINT message = stored && !history ? WM_DRAWDATA : posted.message;
    const WPARAM wParam = posted.wParam;
    stDRAW_DATA& record = stored ? *stored : posted.Bind();
    std::lock_guard lock(m_mutex);
    std::lock_guard store(g_pageStoreMutex);
    m_taken.push_back(Copy(message, wParam, record));
    m_taken.back().typed = posted.typed;
    if (!stored && !std::holds_alternative<std::monostate>(posted.typed))
        return;  // zoom and pointer mode change the view, not the page
    CObjectDrawing* page = FindPageDrawing(boardId.c_str(), m_pageKey.c_str());
    if (history) {
        if (touch->body.action == boardpkt::kTouchUndo)
            page->UndoObject(record.targetOwner.c_str(), record.targetNumber);
        else if (CDrawObj* target = page->FindObject(record.targetOwner.c_str(), record.targetNumber))
            target->SetVisible(TRUE);
        return;
    }
    if (message != WM_DRAWDATA)
        return;
    if (record.type == DRAW_CLEAR_PAGE) {
        page->ClearPage();
        return;
    }
    CDrawObj* target = nullptr;
    if (record.type == DRAW_ERASER_OBJECT || record.type == DRAW_MOVE_OBJECT) {
        target = page->FindObject(record.targetOwner.c_str(), record.targetNumber);
        if (!target)
            return;
        record.target = target;
    }
    if (record.type == DRAW_MOVE_GROUP)
        return;
    std::unique_ptr<CDrawObj> obj = CreateDrawObject(record);
    if (!obj)
        return;
    if (auto* poly = dynamic_cast<CDrawPoly*>(obj.get())) {
        for (int i = 0; i < record.pointCount; ++i) {
            if (record.points[i].x != boardpkt::kStrokeEndMark)
                poly->AddPoint(record.points[i]);
        }
        poly->RecalcBounds();
    }
    obj->AssignOwner(record.owner.c_str(), record.number);
    page->AddObject(obj.release());
    if (record.type == DRAW_ERASER_OBJECT)
        target->SetErased(TRUE);
    else if (record.type == DRAW_MOVE_OBJECT)
        target->Offset(record.dx, record.dy);
    return;
}

QImage TestCanvas::Render()
{
    TestPageSurface surface;
    QImage out = surface.layer;
    QPainter painter(&out);
    std::lock_guard lock(m_mutex);
    std::lock_guard store(g_pageStoreMutex);
    FindPageDrawing(boardId.c_str(), m_pageKey.c_str())->DrawObjects(painter, &surface);
    painter.end();
    return out;
}

std::vector<Delivered> TestCanvas::Taken()
{
    std::lock_guard lock(m_mutex);
    return m_taken;
}

std::size_t TestCanvas::TakenCount()
{
    std::lock_guard lock(m_mutex);
    return m_taken.size();
}

void TestWebView::PostRecord(CanvasRecord record)
{
    std::lock_guard lock(m_mutex);
    m_taken.push_back(Copy(record.message, record.wParam, record.Bind()));
    m_taken.back().typed = record.typed;
}

std::vector<Delivered> TestWebView::Taken()
{
    std::lock_guard lock(m_mutex);
    return m_taken;
}

std::shared_ptr<TestCanvas> TestContainer::AddBoard(const std::wstring& boardId, const std::wstring& pageKey)
{
    std::lock_guard lock(m_mutex);
    auto canvas = std::make_shared<TestCanvas>(boardId, pageKey);
    m_boards[boardId] = canvas;
    return canvas;
}

void TestContainer::RemoveBoard(const std::wstring& boardId)
{
    std::lock_guard lock(m_mutex);
    m_boards.erase(boardId);
}

std::shared_ptr<IPacketCanvas> TestContainer::FindBoardCanvas(std::wstring_view boardId)
{
    std::lock_guard lock(m_mutex);
    auto it = m_boards.find(std::wstring(boardId));
    return it == m_boards.end() ? nullptr : it->second;
}

std::vector<BYTE> ServerPacketText(const std::wstring& boardId, int type, const boardpkt::Bytes& body)
{
    std::vector<BYTE> out;
    const std::u16string head = platform::ToUtf16(boardId + L"\x01" + std::to_wstring(type) + L"\x01");
    for (const char16_t c : head) {
        out.push_back(static_cast<BYTE>(c & 0xFF));
        out.push_back(static_cast<BYTE>(c >> 8));
    }
    out.insert(out.end(), body.begin(), body.end());
    if (out.size() % 2)
        out.push_back(0);
    return out;
}

int Chars(const std::vector<BYTE>& text) { return static_cast<int>(text.size() / 2); }

std::string Hex(boardpkt::ByteView bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

COLORREF PixelAt(const QImage& image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    return RGB(qRed(p), qGreen(p), qBlue(p));
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}
