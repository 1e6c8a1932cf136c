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

// A stored object record applied to a page as the board canvas places it: clear page
// empties it, erase and move act on the object they name, anything else but a group
// move (which these pages leave alone) joins the page.
void StoreObject(CObjectDrawing& page, stDRAW_DATA& record)
{
    if (record.type == DRAW_CLEAR_PAGE) {
        page.ClearPage();
        return;
    }
    if (record.type == DRAW_MOVE_GROUP)
        return;
    CDrawObj* target = nullptr;
    if (record.type == DRAW_ERASER_OBJECT || record.type == DRAW_MOVE_OBJECT) {
        target = page.FindObject(record.targetOwner.c_str(), record.targetNumber);
        if (!target)
            return;
        record.target = target;
    }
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
    page.AddObject(obj.release());
    if (record.type == DRAW_ERASER_OBJECT)
        target->SetErased(TRUE);
    else if (record.type == DRAW_MOVE_OBJECT)
        target->Offset(record.dx, record.dy);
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

// Applies the record as the board canvas does: object records become objects of the
// current page, history records act on the object they name, the rest change the view.
void TestCanvas::PostRecord(CanvasRecord posted)
{
    std::lock_guard lock(m_mutex);
    std::lock_guard store(g_pageStoreMutex);
    m_taken.push_back(posted.typed);
    CObjectDrawing* page = FindPageDrawing(boardId.c_str(), m_pageKey.c_str());
    if (const auto* touch = std::get_if<ObjectTouchRecord>(&posted.typed); touch && !touch->StoresObject()) {
        const boardpkt::ObjTouchBody& body = touch->body;
        if (body.action == boardpkt::kTouchUndo)
            page->UndoObject(body.targetOwner.c_str(), body.targetNumber);
        else if (CDrawObj* target = page->FindObject(body.targetOwner.c_str(), body.targetNumber))
            target->SetVisible(TRUE);
        return;
    }
    if (std::optional<stDRAW_DATA> stored = StoredOf(posted.typed))
        StoreObject(*page, *stored);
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

std::vector<TypedRecord> TestCanvas::Taken()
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
    m_taken.push_back(std::move(record.typed));
}

std::vector<TypedRecord> TestWebView::Taken()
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
