#pragma once
// Test boards for the packet layer: canvases over real page drawings of the page store
// that keep the typed records they are handed and apply them the way the board canvas
// does, and a board container over them.
#include <QImage>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "slatehall/engine/model/DrawCanvas.h"
#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/packets/BoardPacketBodies.h"
#include "slatehall/engine/packets/BoardPacketTarget.h"

class CObjectDrawing;

class TestPageSurface : public IDrawCanvas {
public:
    TestPageSurface();
    const QImage* GetPageImage() const override { return &image; }
    const QImage* GetPageLayer() const override { return &layer; }
    QImage image;
    QImage layer;
};

class TestCanvas : public IPacketCanvas {
public:
    TestCanvas(std::wstring boardId, std::wstring pageKey);
    std::wstring CurrentPageKey() const override;
    // Applies the record at once, on the caller's thread.
    void PostRecord(CanvasRecord record) override;

    void ShowPage(const std::wstring& pageKey);
    CObjectDrawing* Page();
    // The current page's objects drawn on a white 200 x 200 page.
    QImage Render();
    std::vector<TypedRecord> Taken();
    std::size_t TakenCount();

    const std::wstring boardId;

private:
    mutable std::mutex m_mutex;
    std::wstring m_pageKey;
    std::vector<TypedRecord> m_taken;
};

class TestWebView : public IPacketWebView {
public:
    void PostRecord(CanvasRecord record) override;
    std::vector<TypedRecord> Taken();

private:
    std::mutex m_mutex;
    std::vector<TypedRecord> m_taken;
};

class TestContainer : public IBoardPacketTarget {
public:
    std::shared_ptr<TestCanvas> AddBoard(const std::wstring& boardId, const std::wstring& pageKey = L"page-1");
    void RemoveBoard(const std::wstring& boardId);
    std::shared_ptr<IPacketCanvas> FindBoardCanvas(std::wstring_view boardId) override;
    std::shared_ptr<IPacketWebView> SharedWebView() override { return web; }

    std::shared_ptr<TestWebView> web = std::make_shared<TestWebView>();

private:
    std::mutex m_mutex;
    std::map<std::wstring, std::shared_ptr<TestCanvas>> m_boards;
};

// A received packet text: board id, U+0001, type, U+0001, then the body's bytes (a
// body of odd size is padded with one zero byte).
std::vector<BYTE> ServerPacketText(const std::wstring& boardId, int type, const boardpkt::Bytes& body);
int Chars(const std::vector<BYTE>& text);
// Bytes as hex pairs.
std::string Hex(boardpkt::ByteView bytes);
COLORREF PixelAt(const QImage& image, int x, int y);
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 5000);
