#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>
#include <QImage>
#include <QPrinterInfo>
#include <QPaintEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QThreadPool>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/Sync.h"
#include "platform/WinGdi.h"
#include "platform/ui/Window.h"
#include "slatehall/engine/model/ContentItem.h"
#include "slatehall/contents/DlgContentsList.h"
#include "slatehall/engine/canvas/BoardContainerLink.h"
#include "slatehall/engine/canvas/CanvasMessages.h"
#include "slatehall/engine/canvas/CanvasOutput.h"
#include "platform/ui/ModalService.h"
#include <QFile>
#include <QFileInfo>
#include "slatehall/engine/canvas/GeometryBoard.h"
#include "slatehall/engine/canvas/ViewBoard.h"
#include "slatehall/engine/canvas/WndPointer.h"
#include "slatehall/engine/model/ColorKey.h"
#include "slatehall/engine/model/ContentRules.h"
#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/model/DrawObj.h"
#include "slatehall/engine/model/DrawObjectFactory.h"
#include "testing/NoiseDocument.h"
#include "testing/ReviewPictures.h"
#include "slatehall/engine/model/DrawPoly.h"
#include "slatehall/engine/model/DrawTypes.h"
#include "slatehall/engine/model/ObjectDrawing.h"
#include "slatehall/engine/model/PageStore.h"
#include "slatehall/engine/settings/BoardSettings.h"
#include "uikit/BoardSkinTables.h"
#include "uikit/Language.h"
#include "uikit/SkinTables.h"
#include "slatehall/engine/canvas/tests/GeometryBoardDouble.h"
#include "slatehall/engine/canvas/tests/RecordDelivery.h"

namespace {

constexpr QRgb kGrey = 0xC0C0C0;
constexpr QRgb kRed = 0xFF0000;
constexpr QRgb kBlue = 0x0000FF;

// The host window: records the notices the canvas posts.
class HostWindow : public QWidget, public platform::MessageWindow {
public:
    HostWindow() : MessageWindow(this) {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == UM_BOARD_NOTIFY)
            notices.emplace_back(wParam, lParam);
        return 0;
    }
    std::vector<std::pair<WPARAM, LPARAM>> notices;
};

class TestContainer : public IBoardContainer {
public:
    HWND GetHostWindow() const override { return host ? host->GetSafeHwnd() : HWND(); }
    bool IsSingleBoardMode() const override { return single; }
    QWidget* GetListArea() override { return nullptr; }
    void SetFlashPageShown(bool shown, const std::wstring& fileName) override { flash.emplace_back(shown, fileName); }
    void SendContentPacket(const std::wstring& text) override { packets.push_back(text); }
    void OnBoardDoubleClick(const std::wstring&) override {}

    HostWindow* host = nullptr;
    bool single = false;
    std::vector<std::pair<bool, std::wstring>> flash;
    std::vector<std::wstring> packets;
};

// Counts the geometry board calls; stands for the real one in the switch test.
class CountingGeometryBoard : public GeometryBoardDouble {
public:
    void ShowGGBBoard(int show) override { hides += show == 0; }
    int hides = 0;
};

QRgb At(const QImage& image, POINT p) { return image.pixel(p.x, p.y) & 0xFFFFFF; }

bool Near(QRgb a, QRgb b, int tolerance = 24)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

class ViewBoardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitSkinTables(BoardSkinTables());
        ChangeSkinLanguage(1033);
        InitSkinResources();
        ResetBoardSettings();
        container.host = &host;
        canvas = std::make_unique<CViewBoard>();
        canvas->resize(800, 600);
        canvas->OnInitialUpdate();
        canvas->CreateDefaultWhiteboard(FALSE, &container, L"user-1", L"User One",
                                        new CDlgContentsList(FALSE, canvas.get(), canvas.get()));
        canvas->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        canvas.reset();
        ClearPageDrawings();
        DeleteViewDrawData();
        ResetBoardSettings();
        SetGeometryBoard(nullptr);
        SetPageDecodeObserver({});
    }

    // A tool's work: the object drawn onto the page layer, then given to the page.
    CDrawObj* Draw(const stDRAW_DATA& data, int number)
    {
        std::unique_ptr<CDrawObj> obj = CreateDrawObject(data);
        if (auto* poly = dynamic_cast<CDrawPoly*>(obj.get())) {
            for (int i = 0; i <= 40; ++i)
                poly->AddPoint({data.rect.left + i * 10, data.rect.top + (i % 2) * 30});
            poly->RecalcBounds();
        }
        obj->AssignOwner(L"me", number);
        QPainter dc(canvas->Page().PageLayer());
        obj->Draw(dc, &canvas->Page());
        dc.end();
        CDrawObj* raw = obj.release();
        canvas->AddObject(raw);
        canvas->InvalidateObject(raw);
        return raw;
    }

    void DrawMixedPage()
    {
        stDRAW_DATA rect;
        rect.type = DRAW_FILLED_RECTANGLE;
        rect.rect = {100, 100, 300, 250};
        rect.lineColor = rect.fillColor = RGB(255, 0, 0);
        Draw(rect, 1);
        stDRAW_DATA ellipse;
        ellipse.type = DRAW_FILLED_ELLIPSE;
        ellipse.rect = {900, 400, 1300, 800};
        ellipse.lineColor = ellipse.fillColor = RGB(0, 0, 255);
        Draw(ellipse, 2);
        stDRAW_DATA pen;
        pen.type = DRAW_PEN;
        pen.width = 8;
        pen.lineColor = RGB(0, 160, 0);
        pen.rect = {400, 150, 400, 150};
        Draw(pen, 3);
        stDRAW_DATA text;
        text.type = DRAW_TEXT;
        text.text = L"Board 42";
        text.font.lfHeight = -40;
        text.font.lfWeight = 700;
        text.lineColor = RGB(0, 0, 0);
        text.rect = {100, 400, 100, 400};
        Draw(text, 4);
    }

    QImage Render(int zoom, const char* name)
    {
        canvas->GetDrawData()->zoom = zoom;
        canvas->Redraw();
        QImage image = canvas->RenderClient();
        SaveForReview(image, std::string("slatehall_canvas_") + name + ".png");
        return image;
    }

    HostWindow host;
    TestContainer container;
    std::unique_ptr<CViewBoard> canvas;
};

TEST_F(ViewBoardTest, FirstWhiteboardPageIsShownAtBind)
{
    CDlgContentsList* list = ContentsListOf(canvas->GetContentsList());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetItemCount(), 1);
    ASSERT_NE(canvas->Page().Item(), nullptr);
    EXPECT_EQ(canvas->Page().Item()->key, L"Whiteboard_Page 001");
    EXPECT_EQ(canvas->Page().PageRect(), QRect(0, 0, 2000, 1143));
    EXPECT_EQ(canvas->WhiteboardKey(), L"Whiteboard_Page 001");
    EXPECT_EQ(GetBoardSettings().subView, 4);
    EXPECT_TRUE(container.packets.empty());  // the first page is not announced
    QApplication::processEvents();
    ASSERT_FALSE(host.notices.empty());
    EXPECT_EQ(host.notices.back(), std::make_pair(WPARAM(BOARD_NOTIFY_PAGE), LPARAM(0)));
}

TEST_F(ViewBoardTest, ScreenshotsAtEachZoomBySampledPixels)
{
    DrawMixedPage();
    const QSize client = canvas->viewport()->size();
    ASSERT_EQ(client, QSize(800, 600));  // grid mode: no scroll bars

    struct Case {
        int zoom;
        const char* name;
        int effective;
    } const cases[] = {{100, "zoom100", 100}, {50, "zoom50", 50}, {150, "zoom150", 150},
                       {996, "fit_page", 40},  {997, "fit_width", 40}, {998, "fit_height", 52}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage shot = Render(c.zoom, c.name);
        EXPECT_EQ(canvas->GetEffectiveZoom(), c.effective);
        const POINT redCentre = canvas->DocToClient({200, 175});
        const POINT blueCentre = canvas->DocToClient({1100, 600});
        const POINT blank = canvas->DocToClient({600, 900});
        EXPECT_EQ(At(shot, redCentre), kRed);
        if (blueCentre.x < client.width() && blueCentre.y < client.height()) {
            EXPECT_EQ(At(shot, blueCentre), kBlue);
        }
        if (blank.x < client.width() && blank.y < client.height()) {
            EXPECT_EQ(At(shot, blank), 0xFFFFFFu);
        }
        // Beyond the page's shadow the background is light grey.
        const POINT beyond = canvas->DocToClient({2000 + 12, 1143 + 12});
        if (beyond.x < client.width() && beyond.y < client.height()) {
            EXPECT_EQ(At(shot, beyond), kGrey);
        }
    }
    // At 100 the page layer is copied pixel for pixel: client (x, y) shows page (x - 1, y - 1).
    const QImage exact = Render(100, "zoom100");
    const QImage& layer = *canvas->Page().PageLayer();
    int differing = 0;
    for (int y = 1; y < 600; y += 7)
        for (int x = 1; x < 800; x += 7)
            differing += (exact.pixel(x, y) & 0xFFFFFF) != (layer.pixel(x - 1, y - 1) & 0xFFFFFF);
    EXPECT_EQ(differing, 0);
    // Fit page on this window fits the width: grey bands above and below the page.
    const QImage fit = Render(996, "fit_page");
    EXPECT_EQ(fit.pixel(400, 20) & 0xFFFFFF, kGrey);
    EXPECT_EQ(fit.pixel(400, 590) & 0xFFFFFF, kGrey);
    EXPECT_EQ(fit.pixel(150, 300) & 0xFFFFFF, 0xFFFFFFu);
    // The shadow under the page at 50.
    const QImage half = Render(50, "zoom50");
    const POINT shadow = canvas->DocToClient({1000, 1143 + 1});
    EXPECT_TRUE(Near(half.pixel(shadow.x, shadow.y) & 0xFFFFFF, 0x404040, 40))
        << std::hex << (half.pixel(shadow.x, shadow.y) & 0xFFFFFF);
}

TEST_F(ViewBoardTest, PagesOfEveryContentTypeShowAtEveryZoom)
{
    QTemporaryDir dir;
    QImage picture(1200, 700, QImage::Format_RGB32);
    picture.fill(QColor(20, 140, 60));
    const std::wstring path = dir.filePath("photo.png").toStdWString();
    ASSERT_TRUE(picture.save(QString::fromStdWString(path)));

    struct Page {
        const wchar_t* kind;
        const wchar_t* name;
        std::wstring key;
        QSize size;
        QRgb sample;  // at page (100, 100)
    } const pages[] = {
        {L"Whiteboard", L"Page 002", L"Whiteboard_Page 002", {2000, 1143}, 0xFFFFFF},
        {L"GreenNote", L"Page 001", L"GreenNote_Page 001", {826, 1143}, 0xFFFFFF},
        {L"BRLHNote", L"Page 001", L"BRLHNote_Page 001", {1168, 826}, 0xFFFFFF},
        {L"Image", L"photo", path, {2000, 1143}, 0x148C3C},
        {L"Webpage", L"Front page", path, {2000, 1143}, 0x148C3C},
        {L"Screen Capture", L"Page 001", path, {2000, 1143}, 0x148C3C},
        {L"lesson.pdf", L"Page 001", path, {2000, 1143}, 0x148C3C},
        {L"Flash", L"movie", L"/tmp/movie.swf", {2000, 1143}, 0xFFFFFF},
    };
    for (const Page& page : pages) {
        SCOPED_TRACE(QString::fromWCharArray(page.kind).toStdString());
        canvas->AddContentPage(page.name, page.key, page.kind, TRUE, TRUE);
        ASSERT_NE(canvas->Page().Item(), nullptr);
        EXPECT_EQ(canvas->Page().PageRect().size(), page.size);
        for (int zoom : {25, 75, 100, 200, 996, 997, 998}) {
            canvas->GetDrawData()->zoom = zoom;
            const QImage shot = canvas->RenderClient();
            const POINT p = canvas->DocToClient({100, 100});
            EXPECT_TRUE(Near(At(shot, p), page.sample)) << zoom << " " << std::hex << At(shot, p);
        }
    }
    // Every page was announced with its kind, page name and key file name.
    ASSERT_EQ(container.packets.size(), std::size(pages));
    EXPECT_EQ(container.packets[3], L"1\x0001Image\x0001photo\x0001photo.png");
    // A Flash page suspends scrolling through the container; the page before restored it.
    ASSERT_GE(container.flash.size(), 2u);
    EXPECT_EQ(container.flash.back(), std::make_pair(true, std::wstring(L"movie.swf")));
    EXPECT_FALSE(container.flash[container.flash.size() - 2].first);
    EXPECT_EQ(GetBoardSettings().subView, 5);
    EXPECT_EQ(canvas->DocumentKey(), L"/tmp/movie.swf");
    canvas->SelectSubView(4);
    EXPECT_EQ(canvas->Page().Item()->key, canvas->WhiteboardKey());
}

TEST_F(ViewBoardTest, PageSwitchesKeepEachPagesDrawing)
{
    CountingGeometryBoard geometry;
    SetGeometryBoard(&geometry);
    DrawMixedPage();
    canvas->AddContentPage(L"Page 002", L"Whiteboard_Page 002", L"Whiteboard", TRUE, FALSE);
    EXPECT_EQ(geometry.hides, 1);  // the geometry board is hidden at every switch
    canvas->GetDrawData()->zoom = 100;
    QImage shot = canvas->RenderClient();
    EXPECT_EQ(At(shot, canvas->DocToClient({200, 175})), 0xFFFFFFu);  // the new page is blank

    CDlgContentsList* list = ContentsListOf(canvas->GetContentsList());
    for (int row = 0; row < list->GetItemCount(); ++row) {
        if (list->GetItem(row)->key == L"Whiteboard_Page 001")
            list->SelectItem(row, FALSE);
    }
    EXPECT_EQ(geometry.hides, 2);
    // The page came back unmodified, so its layer had been freed: the kept objects were
    // drawn back at the switch, and nothing waits for the next paint to draw them again.
    EXPECT_FALSE(canvas->Page().IsReplayPending());
    shot = canvas->RenderClient();
    EXPECT_EQ(At(shot, canvas->DocToClient({200, 175})), kRed);  // replayed from the page store
    EXPECT_EQ(canvas->Page().Drawing()->GetCount(), 4u);
}

// A picture larger than a whiteboard page is decoded on a worker thread. Its page shows
// at once, empty, and keeps what the room draws on it meanwhile; the picture then comes
// with that drawn on it. A page left or removed before its picture came takes none, a
// page drawn on and shown again keeps its layer at once, and a page written out before
// its picture came is written with it.
TEST_F(ViewBoardTest, APictureLargerThanAWhiteboardPageIsDecodedApartAndKeepsWhatCameMeanwhile)
{
    QTemporaryDir dir;
    const auto writePicture = [&](const char* name) {
        QImage picture(3000, 2000, QImage::Format_RGB32);
        picture.fill(QColor(0, 160, 0));
        QPainter(&picture).fillRect(2400, 1400, 200, 200, Qt::blue);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(picture.save(path, "PNG"));
        return path.toStdWString();
    };
    const auto waitForDecodes = [] {
        WaitForContentsDecodes();
        QApplication::processEvents();
    };
    const auto rowOf = [&](const std::wstring& key) {
        CDlgContentsList* list = ContentsListOf(canvas->GetContentsList());
        for (int row = 0; row < list->GetItemCount(); ++row) {
            if (list->GetItem(row)->key == key)
                return row;
        }
        return -1;
    };
    CDlgContentsList* list = ContentsListOf(canvas->GetContentsList());
    canvas->GetDrawData()->zoom = 100;

    const std::wstring first = writePicture("first.png");
    canvas->AddContentPage(L"Page 001", first, L"posters.pdf", TRUE, FALSE);
    ASSERT_NE(canvas->Page().Item(), nullptr);
    EXPECT_EQ(canvas->Page().Item()->key, first);
    EXPECT_EQ(canvas->Page().PageLayer(), nullptr);
    const boardpkt::RectBody line{{100, 1000, 900, 1000}, RGB(255, 0, 0), 0, 9, L"peer", 1};
    canvas->OnTypedRecord(TypedRecord{ShapeRecord{DRAW_LINE, line}});
    EXPECT_EQ(canvas->Page().Drawing()->GetCount(), 1u);
    ASSERT_TRUE(PumpUntil([&] { return canvas->Page().PageLayer() != nullptr; }));
    EXPECT_EQ(canvas->Page().PageRect(), QRect(0, 0, 3000, 2000));
    const QImage* layer = canvas->Page().PageLayer();
    EXPECT_EQ(At(*layer, {2500, 1500}), kBlue);
    EXPECT_EQ(At(*layer, {1500, 500}), 0x00A000u);
    EXPECT_EQ(At(*layer, {500, 1000}), kRed);
    canvas->RenderClient();
    ASSERT_TRUE(ReceiveRecord(*canvas, ScrollRecord{2000, 1200}));
    const QImage shot = canvas->RenderClient();
    EXPECT_EQ(At(shot, canvas->DocToClient({2500, 1500})), kBlue);

    // Left for the whiteboard before its picture came: the decode is dropped.
    const std::wstring second = writePicture("second.png");
    canvas->AddContentPage(L"Page 002", second, L"posters.pdf", TRUE, FALSE);
    ASSERT_EQ(canvas->Page().Item()->key, second);
    list->SelectItem(rowOf(L"Whiteboard_Page 001"), FALSE);
    waitForDecodes();
    const stCONTENT_ITEM* left = list->GetItem(rowOf(second));
    EXPECT_EQ(left->pageImage, nullptr);
    EXPECT_EQ(left->pageLayer, nullptr);
    EXPECT_EQ(canvas->Page().Item()->key, L"Whiteboard_Page 001");
    // Left once its picture was decoded, before the picture was handed over (no event
    // ran in between): the picture finds its row no longer waiting for it.
    const std::wstring late = writePicture("late.png");
    canvas->AddContentPage(L"Page 004", late, L"posters.pdf", TRUE, FALSE);
    ASSERT_EQ(canvas->Page().Item()->key, late);
    WaitForContentsDecodes();
    list->SelectItem(rowOf(L"Whiteboard_Page 001"), FALSE);
    waitForDecodes();
    const stCONTENT_ITEM* leftLate = list->GetItem(rowOf(late));
    EXPECT_EQ(leftLate->pageImage, nullptr);
    EXPECT_EQ(leftLate->pageLayer, nullptr);
    EXPECT_EQ(leftLate->decoding, nullptr);
    EXPECT_EQ(canvas->Page().Item()->key, L"Whiteboard_Page 001");
    // Removed before its picture came: nothing is placed where the row was.
    list->SelectItem(rowOf(second), FALSE);
    ASSERT_EQ(canvas->Page().PageLayer(), nullptr);
    list->DeleteContent(L"second.png", FALSE);
    waitForDecodes();
    EXPECT_EQ(rowOf(second), -1);
    ASSERT_NE(canvas->Page().Item(), nullptr);
    EXPECT_NE(canvas->Page().Item()->key, second);

    // Drawn on, the first page kept its layer: shown again, it is there at once, and its
    // picture comes back for the eraser.
    list->SelectItem(rowOf(first), FALSE);
    ASSERT_NE(canvas->Page().PageLayer(), nullptr);
    EXPECT_EQ(At(*canvas->Page().PageLayer(), {500, 1000}), kRed);
    EXPECT_EQ(canvas->Page().GetPageImage(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return canvas->Page().GetPageImage() != nullptr; }));
    EXPECT_EQ(At(*canvas->Page().GetPageImage(), {500, 1000}), 0x00A000u);

    // Written out before its picture came: the picture is made at once for it.
    const std::wstring third = writePicture("third.png");
    canvas->AddContentPage(L"Page 003", third, L"posters.pdf", TRUE, FALSE);
    ASSERT_EQ(canvas->Page().PageLayer(), nullptr);
    const QString written = dir.filePath("written.jpg");
    ASSERT_EQ(SavePageEx(*canvas, written.toStdWString().c_str()), 1);
    const QImage page(written);
    ASSERT_EQ(page.size(), QSize(3000, 2000));
    EXPECT_TRUE(Near(page.pixel(2500, 1500) & 0xFFFFFF, kBlue));
    waitForDecodes();
    EXPECT_EQ(At(*canvas->Page().PageLayer(), {2500, 1500}), kBlue);
}

// Large pages passed over quickly, as by a person holding Page Down, are not decoded:
// the decoding thread takes only the page chosen when it gets free, not the pictures of
// every page passed over. The decoding thread is held at the start of one page's decode
// while the person goes on through the others, so what it takes when it gets free does
// not depend on how fast the pages go by or how busy the machine is.
TEST_F(ViewBoardTest, LargePagesPassedOverQuicklyAreNotDecoded)
{
    constexpr int kPages = 60;
    constexpr int kHeldPage = 3;
    QTemporaryDir dir;
    // Large enough to be decoded apart; every page is a link to the one file.
    const QImage noise = NoiseImage(2400, 1600, 1);
    const QString picture = dir.filePath("noise.png");
    ASSERT_TRUE(noise.save(picture, "PNG"));
    std::vector<std::wstring> keys;
    for (int page = 1; page <= kPages; ++page) {
        const QString key = dir.filePath(QStringLiteral("page%1.png").arg(page));
        ASSERT_TRUE(QFile::link(picture, key));
        keys.push_back(key.toStdWString());
        canvas->AddContentPage(PageName(page), keys.back(), L"noise.pdf", FALSE, FALSE);
    }
    WaitForContentsDecodes();
    QApplication::processEvents();

    // The pages whose decodes began, in order; the decode of `held` waits at its start
    // until `release` (or, should the test never release it, a minute).
    struct Decodes {
        std::mutex lock;
        std::vector<int> begun;
        int held = 0;
        bool gaveUp = false;
        platform::Event holding{true};
        platform::Event release{true};
    };
    constexpr DWORD kHoldMs = 60'000;
    const auto decodes = std::make_shared<Decodes>();
    SetPageDecodeObserver([decodes, keys](const std::wstring& key) {
        const auto page = static_cast<int>(std::find(keys.begin(), keys.end(), key) - keys.begin()) + 1;
        bool hold = false;
        {
            const std::lock_guard<std::mutex> lock(decodes->lock);
            decodes->begun.push_back(page);
            hold = page == decodes->held;
            if (hold)
                decodes->held = 0;  // its first decode only
        }
        if (!hold)
            return;
        decodes->holding.Set();
        if (!decodes->release.Wait(kHoldMs)) {
            const std::lock_guard<std::mutex> lock(decodes->lock);
            decodes->gaveUp = true;
        }
    });
    // However the test ends, the decoding thread goes on and the observer is gone before
    // the pages and their files are.
    struct Unhold {
        std::shared_ptr<Decodes> decodes;
        ~Unhold()
        {
            decodes->release.Set();
            SetPageDecodeObserver({});
            WaitForContentsDecodes();
        }
    } unhold{decodes};
    const auto begun = [&] {
        const std::lock_guard<std::mutex> lock(decodes->lock);
        return std::exchange(decodes->begun, {});
    };

    CDlgContentsList* list = ContentsListOf(canvas->GetContentsList());
    const auto choose = [&](int page) {
        for (int row = 0; row < list->GetItemCount(); ++row) {
            if (list->GetItem(row)->key == keys[static_cast<std::size_t>(page - 1)])
                list->SelectItem(row, FALSE);
        }
        ASSERT_EQ(canvas->Page().Item()->key, keys[static_cast<std::size_t>(page - 1)]);
    };
    const auto shown = [&] { return canvas->Page().PageLayer() != nullptr; };

    // A page chosen alone is decoded once, apart, and shows.
    for (int page : {1, 2}) {
        choose(page);
        ASSERT_TRUE(PumpUntil(shown, std::chrono::seconds(60)));
        WaitForContentsDecodes();
        EXPECT_EQ(begun(), std::vector<int>{page});
    }

    // Page 3's decode has begun and is held; the person goes on to the last page.
    {
        const std::lock_guard<std::mutex> lock(decodes->lock);
        decodes->held = kHeldPage;
    }
    choose(kHeldPage);
    ASSERT_TRUE(decodes->holding.Wait(kHoldMs)) << "the decode of the page chosen never began";
    for (int page = kHeldPage + 1; page <= kPages; ++page)
        choose(page);
    EXPECT_FALSE(shown());
    decodes->release.Set();
    ASSERT_TRUE(PumpUntil(shown, std::chrono::seconds(120)));
    WaitForContentsDecodes();
    QApplication::processEvents();
    // Free again, the decoding thread took the page chosen then, the last, and none of
    // the pages passed over while it was held.
    EXPECT_EQ(begun(), (std::vector<int>{kHeldPage, kPages}));
    EXPECT_FALSE(decodes->gaveUp) << "the test held the decoding thread past its bound";
    EXPECT_EQ(canvas->Page().Item()->key, keys.back());
    for (int row = 0; row < list->GetItemCount(); ++row) {
        const stCONTENT_ITEM* item = list->GetItem(row);
        if (item != canvas->Page().Item())
            EXPECT_EQ(item->pageLayer, nullptr) << QString::fromStdWString(item->key).toStdString();
    }
}

// Where a scroll bar's thumb shows as a person reads it: the darkest run of its track
// (from its start, in pixels), skipping the arrows at both ends.
static int ThumbCentre(QScrollBar* bar)
{
    const QImage image = bar->grab().toImage();
    const bool vertical = bar->orientation() == Qt::Vertical;
    const int length = vertical ? image.height() : image.width();
    const int across = (vertical ? image.width() : image.height()) / 2;
    const int arrows = vertical ? image.width() : image.height();
    int darkest = 256;
    for (int i = arrows; i < length - arrows; ++i)
        darkest = std::min(darkest, qGray(vertical ? image.pixel(across, i) : image.pixel(i, across)));
    long sum = 0;
    int count = 0;
    for (int i = arrows; i < length - arrows; ++i) {
        if (qGray(vertical ? image.pixel(across, i) : image.pixel(i, across)) <= darkest + 8) {
            sum += i;
            ++count;
        }
    }
    return count ? static_cast<int>(sum / count) : -1;
}

// The thumb follows the view: at the start it sits at the start of its bar, a wheel
// turn down moves it down, the end of the page puts it at the end; and a page opened
// after another opens at its top left corner, whatever the offset of the one before.
TEST_F(ViewBoardTest, ScrollBarThumbsFollowTheViewAndAnotherPageOpensAtItsStart)
{
    canvas->GetDrawData()->zoom = 100;
    canvas->RenderClient();
    QScrollBar* vertical = canvas->verticalScrollBar();
    QScrollBar* horizontal = canvas->horizontalScrollBar();
    ASSERT_GT(vertical->maximum(), 0);
    ASSERT_GT(horizontal->maximum(), 0);
    const struct {
        QScrollBar* bar;
        const char* name;
    } bars[] = {{vertical, "vertical"}, {horizontal, "horizontal"}};
    for (const auto& b : bars) {
        b.bar->setValue(0);
        const int atStart = ThumbCentre(b.bar);
        const int length = b.bar->orientation() == Qt::Vertical ? b.bar->height() : b.bar->width();
        EXPECT_LT(atStart, length / 2) << b.name << ": at the page's start the thumb is in the first half";
        b.bar->setValue(b.bar->maximum());
        EXPECT_GT(ThumbCentre(b.bar), length / 2) << b.name << ": at the page's end the thumb is in the second half";
        b.bar->setValue(0);
    }
    const int before = ThumbCentre(vertical);
    QWheelEvent wheel(QPointF(400, 300), canvas->viewport()->mapToGlobal(QPointF(400, 300)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(canvas->viewport(), &wheel);
    EXPECT_GT(vertical->value(), 0) << "a wheel turn down scrolls down";
    EXPECT_GT(ThumbCentre(vertical), before) << "and the thumb moves down with it";

    vertical->setValue(vertical->maximum());
    horizontal->setValue(horizontal->maximum());
    canvas->AddContentPage(L"Page 002", L"Whiteboard_Page 002", L"Whiteboard", TRUE, FALSE);
    EXPECT_EQ(vertical->value(), 0);
    EXPECT_EQ(horizontal->value(), 0);
    EXPECT_EQ(canvas->DocToClient({0, 0}).y, 1) << "the new page shows from its top";
}

// A paint of a dirty area changes that area only, and there it matches a full paint,
// at the page's own zoom and zoomed.
TEST_F(ViewBoardTest, PaintOfADirtyAreaDrawsThatAreaOnly)
{
    int number = 1;
    for (const int zoom : {100, 150}) {
        SCOPED_TRACE(zoom);
        canvas->GetDrawData()->zoom = zoom;
        canvas->Redraw();
        QImage screen = canvas->RenderClient();
        const QImage before = screen.copy();
        stDRAW_DATA rect;
        rect.type = DRAW_FILLED_RECTANGLE;
        rect.rect = {100 * number, 100, 100 * number + 200, 250};
        rect.lineColor = rect.fillColor = RGB(255, 0, 0);
        Draw(rect, number++);
        const POINT at = canvas->DocToClient({rect.rect.left + 100, 175});
        const QRect dirty(at.x - 30, at.y - 30, 60, 60);
        {
            QPainter dc(&screen);
            canvas->PaintClient(dc, dirty);
        }
        const QImage full = canvas->RenderClient();
        ASSERT_EQ(screen.size(), full.size());
        EXPECT_EQ(At(screen, at), kRed);
        int wrong = 0;
        for (int y = 0; y < screen.height(); ++y)
            for (int x = 0; x < screen.width(); ++x)
                wrong += screen.pixel(x, y) != (dirty.contains(x, y) ? full : before).pixel(x, y);
        EXPECT_EQ(wrong, 0);
    }
}

// Records the areas of the paints a widget gets.
class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted.push_back(static_cast<QPaintEvent*>(event)->rect());
        return false;
    }
    std::vector<QRect> painted;
};

TEST_F(ViewBoardTest, EveryAreaInvalidatedBeforeAPaintIsPaintedAndAgainAfterIt)
{
    // Two objects far apart, invalidated before the next paint, then the first again.
    const RECT first{100, 100, 140, 130};
    const RECT second{600, 400, 650, 450};
    auto client = [&](const RECT& doc) {
        const RECT r = canvas->DocToClientRect(doc);
        return QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
    };
    auto paintsCovering = [](const std::vector<QRect>& painted, const QRect& area) {
        return std::count_if(painted.begin(), painted.end(), [&](const QRect& p) { return p.contains(area); });
    };
    QApplication::processEvents();
    PaintRecorder recorder(canvas->viewport());
    canvas->InvalidateDocRect(first);
    canvas->InvalidateDocRect(second);
    canvas->InvalidateDocRect(first);  // already waiting
    QApplication::processEvents();
    ASSERT_EQ(recorder.painted.size(), 1u);
    EXPECT_EQ(paintsCovering(recorder.painted, client(first)), 1);
    EXPECT_EQ(paintsCovering(recorder.painted, client(second)), 1);

    recorder.painted.clear();
    canvas->InvalidateDocRect(first);
    QApplication::processEvents();
    ASSERT_EQ(recorder.painted.size(), 1u);
    EXPECT_EQ(paintsCovering(recorder.painted, client(first)), 1);
    EXPECT_EQ(paintsCovering(recorder.painted, client(second)), 0);
}

// The golden pictures of a drawn page (tests/golden): made by the canvas as it was
// before painting went straight to the window and plain pages kept no painted page
// image; the pixels a user sees must not change with how they are produced.
// The number of pixels in which `image` differs from the golden picture `name`; -1
// when the sizes differ or the picture is missing.
int DifferingFromGolden(const QImage& image, const char* name)
{
    const char* source = std::getenv("SUITE_SOURCE_DIR");
    const QImage golden(QString("%1/slatehall/engine/canvas/tests/golden/%2.png").arg(source ? source : ".", name));
    if (golden.isNull() || golden.size() != image.size())
        return -1;
    int differing = 0;
    for (int y = 0; y < golden.height(); ++y)
        for (int x = 0; x < golden.width(); ++x)
            differing += (image.pixel(x, y) & 0xFFFFFF) != (golden.pixel(x, y) & 0xFFFFFF);
    return differing;
}

// 130 objects, past the 100-object history: pens, highlighters, eraser strokes and
// filled shapes, spread over the part of the page a window shows.
TEST_F(ViewBoardTest, DrawnPagesPaintTheirGoldenPictures)
{
    for (int i = 0; i < 130; ++i) {
        stDRAW_DATA data;
        const int kind = i % 10;
        data.type = kind < 6 ? DRAW_PEN : kind < 8 ? DRAW_HIGHLIGHTER : kind == 8 ? DRAW_ERASER_PEN
                  : i % 20 == 9 ? DRAW_FILLED_RECTANGLE : DRAW_FILLED_ELLIPSE;
        data.width = kind < 6 ? 2 + i % 7 : 20;
        data.lineColor = kind >= 6 && kind < 8 ? RGB(255, 255, 0)
                       : kind == 8             ? kTransparentKey
                                               : RGB((i * 53) % 256, (i * 97) % 256, (i * 31) % 256);
        data.fillColor = data.lineColor;
        const LONG left = 20 + (i * 37) % 600;
        const LONG top = 20 + (i * 53) % 480;
        data.rect = {left, top, left + 40 + i % 90, top + 30 + i % 70};
        Draw(data, i + 1);
    }
    struct Case {
        int zoom;
        const char* golden;
    } const cases[] = {{100, "view_zoom100"}, {50, "view_zoom50"}, {150, "view_zoom150"}};
    for (const Case& c : cases)
        EXPECT_EQ(DifferingFromGolden(Render(c.zoom, c.golden), c.golden), 0) << c.golden;
    // The layer rebuilt from the baked objects and the kept ones is the layer as it was
    // drawn, and a stroke's small area painted over the window as it was.
    const QImage drawn = canvas->Page().PageLayer()->copy(0, 0, 700, 620);
    canvas->RebuildPageLayer(nullptr);
    EXPECT_TRUE(canvas->Page().PageLayer()->copy(0, 0, 700, 620) == drawn);
    QImage screen = Render(100, "view_rebuilt");
    EXPECT_EQ(DifferingFromGolden(screen, "view_zoom100"), 0);
    screen.fill(Qt::black);
    {
        QPainter dc(&screen);
        canvas->PaintClient(dc, QRect(300, 200, 90, 70));
    }
    EXPECT_EQ(DifferingFromGolden(screen, "view_dirty"), 0);
}

TEST_F(ViewBoardTest, PeerRecordsThroughThePacketPort)
{
    DrawMixedPage();
    canvas->GetDrawData()->zoom = 100;
    canvas->RenderClient();
    host.notices.clear();

    ASSERT_TRUE(ReceiveRecord(*canvas, ZoomRecord{998}));
    EXPECT_EQ(canvas->GetDrawData()->zoom, 998);
    canvas->RenderClient();
    EXPECT_EQ(canvas->GetEffectiveZoom(), 52);  // resolved at the next paint

    ASSERT_TRUE(ReceiveRecord(*canvas, PointerModeRecord{3}));
    ASSERT_TRUE(PumpUntil([&] { return host.notices.size() == 2; }));
    EXPECT_EQ(host.notices[0], std::make_pair(WPARAM(BOARD_NOTIFY_ZOOM), LPARAM(998)));
    EXPECT_EQ(host.notices[1], std::make_pair(WPARAM(BOARD_NOTIFY_POINTER_MODE), LPARAM(3)));

    // Scrolling by record, then a rectangle already in view changes nothing.
    ASSERT_TRUE(ReceiveRecord(*canvas, ZoomRecord{100}));
    canvas->RenderClient();
    ASSERT_TRUE(ReceiveRecord(*canvas, ScrollRecord{300, 200}));
    EXPECT_EQ(canvas->LastScrollPosition().x, 300);
    EXPECT_EQ(canvas->LastScrollPosition().y, 200);
    ASSERT_TRUE(ReceiveRecord(*canvas, ShowRectRecord{{400, 300, 500, 400}}));
    EXPECT_EQ(canvas->LastScrollPosition().x, 300);
    EXPECT_EQ(canvas->LastScrollPosition().y, 200);
    ASSERT_TRUE(ReceiveRecord(*canvas, ShowRectRecord{{400, 1000, 500, 1100}}));
    EXPECT_EQ(canvas->LastScrollPosition().x, 300);
    EXPECT_GT(canvas->LastScrollPosition().y, 200);
    const QImage shot = canvas->RenderClient();
    const POINT p = canvas->DocToClient({450, 1050});
    EXPECT_TRUE(p.y >= 0 && p.y < 600) << p.y;

    // Undo and redo of an object named by owner and number; an unknown one changes nothing.
    const auto touch = [](int action, int number) {
        return ObjectTouchRecord{action == boardpkt::kTouchUndo ? DRAW_UNDO : DRAW_REDO,
                                 {action, L"peer", 0, 0, 0, L"me", number}};
    };
    ASSERT_TRUE(ReceiveRecord(*canvas, touch(boardpkt::kTouchUndo, 1)));
    ASSERT_TRUE(ReceiveRecord(*canvas, ScrollRecord{0, 0}));
    QImage undone = canvas->RenderClient();
    EXPECT_EQ(At(undone, canvas->DocToClient({200, 175})), 0xFFFFFFu);
    ASSERT_TRUE(ReceiveRecord(*canvas, touch(boardpkt::kTouchRedo, 1)));
    QImage redone = canvas->RenderClient();
    EXPECT_EQ(At(redone, canvas->DocToClient({200, 175})), kRed);
    ASSERT_TRUE(ReceiveRecord(*canvas, touch(boardpkt::kTouchUndo, 77)));
    EXPECT_EQ(At(canvas->RenderClient(), canvas->DocToClient({200, 175})), kRed);

    // A record that names no tool (a received one) joins the page as its object.
    const boardpkt::RectBody line{{100, 400, 300, 400}, RGB(255, 0, 0), 0, 5, L"peer", 1};
    ASSERT_TRUE(ReceiveRecord(*canvas, ShapeRecord{DRAW_LINE, line}));
    EXPECT_EQ(canvas->Page().Drawing()->GetCount(), 5u);
    EXPECT_EQ(At(*canvas->Page().PageLayer(), {200, 400}), kRed);

    // Without the pointer tool the canvas centres its own dot on a peer's pointer; the
    // end position of a released button hides it.
    ASSERT_TRUE(ReceiveRecord(*canvas, PointerRecord{300, 250}));
    ASSERT_NE(canvas->PointerWindow(), nullptr);
    EXPECT_TRUE(canvas->PointerWindow()->isVisible());
    const POINT centre = canvas->DocToClient({300, 250});
    EXPECT_EQ(canvas->PointerWindow()->geometry().center(), QPoint(centre.x, centre.y));
    ASSERT_TRUE(ReceiveRecord(*canvas, PointerRecord{boardpkt::kStrokeEndMark, boardpkt::kStrokeEndMark}));
    EXPECT_FALSE(canvas->PointerWindow()->isVisible());
}

TEST_F(ViewBoardTest, ReceivedContentDeletionRemovesThePage)
{
    CViewBoard::SetContentDeleteWait(0);
    canvas->AddContentPage(L"Page 002", L"Whiteboard_Page 002", L"Whiteboard", TRUE, FALSE);
    ASSERT_EQ(ContentsListOf(canvas->GetContentsList())->GetItemCount(), 2);
    ASSERT_TRUE(ReceiveRecord(*canvas, ContentRecord{2, L"", L"", L"Whiteboard_Page 002"}));
    EXPECT_EQ(ContentsListOf(canvas->GetContentsList())->GetItemCount(), 1);
    EXPECT_EQ(canvas->Page().Item()->key, L"Whiteboard_Page 001");
    CViewBoard::SetContentDeleteWait(500);
}

TEST_F(ViewBoardTest, TheHundredAndFirstObjectThroughTheCanvas)
{
    stDRAW_DATA first;
    first.type = DRAW_FILLED_RECTANGLE;
    first.rect = {10, 10, 60, 60};
    first.lineColor = first.fillColor = RGB(255, 0, 0);
    Draw(first, 1);
    stDRAW_DATA small;
    small.type = DRAW_FILLED_RECTANGLE;
    small.rect = {500, 500, 510, 510};
    small.lineColor = small.fillColor = RGB(0, 0, 255);
    for (int i = 2; i <= 101; ++i)
        Draw(small, i);
    EXPECT_EQ(canvas->Page().Drawing()->GetCount(), 100u);
    // The baked object survives a rebuild of the layer (an undo of everything kept).
    CObjectDrawing* drawing = canvas->Page().Drawing();
    while (drawing->Undo()) {
    }
    canvas->RebuildPageLayer(nullptr);
    canvas->GetDrawData()->zoom = 100;
    const QImage shot = canvas->RenderClient();
    EXPECT_EQ(At(shot, canvas->DocToClient({30, 30})), kRed);
    EXPECT_EQ(At(shot, canvas->DocToClient({505, 505})), 0xFFFFFFu);
}

// Past the history cap the oldest objects are baked into the page. An eraser stroke baked
// there keeps only what lay under it when it was drawn: an object drawn after it inside its
// bounds, then erased, moved or undone, leaves no piece on the page.
TEST_F(ViewBoardTest, ObjectsDrawnAfterABakedEraserLeaveNoPiece)
{
    enum class Change { Erase, Move, Undo };
    const auto rect = [](RECT r, COLORREF colour) {
        stDRAW_DATA data;
        data.type = DRAW_FILLED_RECTANGLE;
        data.rect = r;
        data.lineColor = data.fillColor = colour;
        return data;
    };
    const auto touch = [](int type, int action, int number, int dy) {
        return ObjectTouchRecord{type, {action, L"peer", 900 + number, 0, dy, L"me", number}};
    };
    const stDRAW_DATA square = rect({1000, 800, 1040, 840}, RGB(128, 128, 128));
    for (const Change change : {Change::Erase, Change::Move, Change::Undo}) {
        SCOPED_TRACE(static_cast<int>(change));
        if (change != Change::Erase) {
            TearDown();
            SetUp();
        }
        int number = 0;
        Draw(rect({50, 95, 550, 135}, RGB(255, 0, 0)), ++number);  // older than the eraser, which cuts it
        stDRAW_DATA eraser;
        eraser.type = DRAW_ERASER_PEN;
        eraser.width = 4;
        eraser.lineColor = kTransparentKey;
        eraser.rect = {100, 100, 100, 100};  // a zigzag from x 100 to 500 between y 100 and 130
        Draw(eraser, ++number);
        Draw(square, ++number);
        // The page without the newer object, rebuilt from its objects as every change is.
        ASSERT_TRUE(ReceiveRecord(*canvas, touch(DRAW_UNDO, boardpkt::kTouchUndo, number, 0)));
        ASSERT_TRUE(ReceiveRecord(*canvas, touch(DRAW_REDO, boardpkt::kTouchRedo, number, 0)));
        canvas->RenderClient();
        const QImage without = canvas->Page().PageLayer()->copy();
        ASSERT_EQ(At(without, {100, 100}), 0xFFFFFFu);  // erased
        ASSERT_EQ(At(without, {70, 115}), kRed);

        const std::size_t cap = CBoardPage::kHistoryCap;
        while (canvas->Page().Drawing()->GetCount() < cap - 1)
            Draw(square, ++number);
        const int newer = ++number;
        Draw(rect({300, 105, 330, 125}, RGB(0, 0, 255)), newer);  // inside the eraser's bounds
        Draw(square, ++number);
        Draw(square, ++number);  // bakes the eraser, the blue square still drawn
        CObjectDrawing& drawing = *canvas->Page().Drawing();
        ASSERT_EQ(drawing.GetCount(), cap);
        ASSERT_EQ(drawing.GetAt(0)->GetKind(), DRAW_FILLED_RECTANGLE);  // the eraser is baked
        ASSERT_EQ(At(*canvas->Page().PageLayer(), {315, 115}), kBlue);

        QImage expected = without;
        switch (change) {
        case Change::Erase:
            ASSERT_TRUE(ReceiveRecord(*canvas, touch(DRAW_ERASER_OBJECT, boardpkt::kTouchErase, newer, 0)));
            break;
        case Change::Move:
            ASSERT_TRUE(ReceiveRecord(*canvas, touch(DRAW_MOVE_OBJECT, boardpkt::kTouchMove, newer, 600)));
            ASSERT_EQ(At(*canvas->Page().PageLayer(), {315, 715}), kBlue);
            QPainter(&expected).fillRect(QRect(300, 705, 30, 20), QColor(kBlue));
            break;
        case Change::Undo:
            ASSERT_TRUE(ReceiveRecord(*canvas, touch(DRAW_UNDO, boardpkt::kTouchUndo, newer, 0)));
            break;
        }
        canvas->RenderClient();
        const QImage page = canvas->Page().PageLayer()->copy();
        EXPECT_EQ(At(page, {315, 115}), 0xFFFFFFu);
        EXPECT_TRUE(page == expected);
    }
}

}  // namespace

namespace {

TEST_F(ViewBoardTest, PageOutputToFilesAndPrinter)
{
    DrawMixedPage();
    QTemporaryDir dir;
    setenv("VARSK_LOCAL_APPDATA", dir.path().toUtf8().constData(), 1);
    GetBoardSettings().imageSavePath = dir.path().toStdWString();

    // Cancelled: nothing written.
    {
        platform::ScopedModalAnswerer cancel([](platform::ModalRequest& request) {
            EXPECT_EQ(request.kind, platform::ModalRequest::Kind::SaveFile);
            EXPECT_EQ(request.defaultExt, L"jpg");
            return IDCANCEL;
        });
        EXPECT_EQ(SaveImageAs(*canvas), 0);
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("noname.jpg")));
    // Chosen: the page layer at page size, whatever the zoom.
    canvas->GetDrawData()->zoom = 50;
    {
        platform::ScopedModalAnswerer ok([](platform::ModalRequest& request) {
            EXPECT_NE(request.fileName.find(L"noname.jpg"), std::wstring::npos);
            return IDOK;
        });
        EXPECT_EQ(SaveImageAs(*canvas), 1);
    }
    const QImage saved(dir.filePath("noname.jpg"));
    ASSERT_EQ(saved.size(), QSize(2000, 1143));
    EXPECT_TRUE(Near(saved.pixel(200, 175) & 0xFFFFFF, kRed));
    // A file that cannot be written is told and reported.
    int told = 0;
    {
        platform::ScopedModalAnswerer answer([&](platform::ModalRequest& request) {
            if (request.kind == platform::ModalRequest::Kind::SaveFile) {
                request.fileName = dir.filePath("no/such/folder/page.jpg").toStdWString();
                return IDOK;
            }
            ++told;
            return IDOK;
        });
        EXPECT_EQ(SaveImageAs(*canvas), 0);
    }
    EXPECT_EQ(told, 1);

    // Printing: the page picture goes to the board folder, then to the printer (a PDF).
    const QString pdf = dir.filePath("printed.pdf");
    GetBoardSettings().printToFile = pdf.toStdWString();
    EXPECT_EQ(PrintPage(*canvas), 0);
    QFile printed(pdf);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    EXPECT_TRUE(printed.read(4) == "%PDF");
    EXPECT_GT(printed.size(), 1000);
    const QString bmp = QString::fromStdWString(GetBoardSettings().storageBase) + "Slatehall/0/print_1.bmp";
    EXPECT_EQ(QImage(bmp).size(), QSize(2000, 1143));
    // The texts of the boxes that printing the page shows.
    const auto printBoxes = [&] {
        std::vector<std::wstring> boxes;
        platform::ScopedModalAnswerer answer([&](platform::ModalRequest& request) {
            boxes.push_back(request.text);
            return IDOK;
        });
        EXPECT_EQ(PrintPage(*canvas), 0);
        return boxes;
    };
    // A printer that takes no job (here one writing where no folder is) is told once.
    GetBoardSettings().printToFile = dir.filePath("no/such/folder/printed.pdf").toStdWString();
    std::vector<std::wstring> boxes = printBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], L"The page could not be prepared for printing.");
    // Without the file and without a printer (no print server answers) the person is
    // told that no printer is available.
    GetBoardSettings().printToFile.clear();
    setenv("CUPS_SERVER", dir.filePath("no-print-server.sock").toLocal8Bit().constData(), 1);
    ASSERT_TRUE(QPrinterInfo::availablePrinterNames().isEmpty()) << "a printer answers here";
    boxes = printBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], L"No printer is available. Add a printer, then print again.");
    unsetenv("CUPS_SERVER");
    unsetenv("VARSK_LOCAL_APPDATA");
}

}  // namespace

namespace {

std::vector<std::pair<int, std::wstring>> g_opened;
void RecordOpened(int opened, const wchar_t* path, int) { g_opened.emplace_back(opened, path ? path : L""); }

TEST_F(ViewBoardTest, CapturedAndWebPagesAreNumberedAndReported)
{
    QTemporaryDir dir;
    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(Qt::darkYellow);
    const std::wstring shot = dir.filePath("shot.png").toStdWString();
    ASSERT_TRUE(picture.save(QString::fromStdWString(shot)));
    g_opened.clear();
    GetBoardSettings().docOpenFile = RecordOpened;

    canvas->AddImagePage(TRUE, shot, L"Screen Capture", TRUE);
    canvas->AddImagePage(TRUE, shot, L"Screen Capture", FALSE);
    CDlgContentsList* list = ContentsListOf(canvas->GetContentsList());
    EXPECT_EQ(list->GetScreenCaptureCount(), 2);
    EXPECT_EQ(canvas->Page().Item()->pageName, L"Page 002");
    canvas->AddWebPageContent(L"News of the day", shot);
    EXPECT_EQ(canvas->Page().Item()->contentName, L"Webpage");
    EXPECT_EQ(canvas->Page().Item()->kind, KIND_WEBPAGE);
    ASSERT_EQ(g_opened.size(), 3u);
    EXPECT_EQ(g_opened[2], std::make_pair(1, shot));
    GetBoardSettings().docOpenFile = nullptr;
}

}  // namespace

namespace {

class SelectRecorder : public IContentFileServer {
public:
    bool HasUploadLink() const override { return true; }
    bool DropQueuedUploads(const std::wstring&) override { return false; }
    bool IsUploadQueued(const std::wstring& name) const override { return name == queued; }
    void QueueUpload(const std::wstring&, const std::wstring&, const std::wstring&) override {}
    void DropQueuedDownloads(const std::wstring&) override {}
    void ReceivedContent(const std::wstring& kind, const std::wstring& page, const std::wstring& file, int flag) override
    {
        received.push_back(kind + L"|" + page + L"|" + file + L"|" + std::to_wstring(flag));
    }
    void NotifyDocOpenFile(int, const std::wstring&) override {}
    void DocShareFileDelete(const std::wstring&) override {}
    void DocShareFileDeletePage(const std::wstring&) override {}
    int SetCapturePath(const std::wstring&) override { return 1; }
    bool DownloadCapture(const std::wstring&, const std::wstring&) override { return false; }
    void DocShareFileSelect(const std::wstring& name) override { selected.push_back(name); }
    std::wstring queued;
    std::vector<std::wstring> selected;
    std::vector<std::wstring> received;
};

TEST_F(ViewBoardTest, AUserSelectionIsSharedUnlessItsFileStillUploads)
{
    SelectRecorder server;
    canvas->SetFileServer(&server);
    canvas->AddContentPage(L"Page 002", L"Whiteboard_Page 002", L"Whiteboard", FALSE, FALSE);
    container.packets.clear();
    CDlgContentsList* list = ContentsListOf(canvas->GetContentsList());
    int second = -1;
    for (int row = 0; row < list->GetItemCount(); ++row) {
        if (list->GetItem(row)->key == L"Whiteboard_Page 002")
            second = row;
    }
    ASSERT_GE(second, 0);
    list->SelectItem(second, TRUE);
    ASSERT_EQ(container.packets.size(), 1u);
    EXPECT_EQ(container.packets[0], L"1\x0001Whiteboard\x0001Page 002\x0001Whiteboard_Page 002");
    EXPECT_EQ(server.selected, (std::vector<std::wstring>{L"Whiteboard_Page 002"}));

    // The first page's file still waits in the upload queue: nothing is shared.
    server.queued = L"Whiteboard_Page 001";
    list->SelectItem(second == 0 ? 1 : 0, TRUE);
    EXPECT_EQ(container.packets.size(), 1u);
    EXPECT_EQ(server.selected.size(), 1u);

    // A received content record goes to the file-server manager.
    ASSERT_TRUE(ReceiveRecord(*canvas, ContentRecord{1, L"Image", L"photo", L"photo.jpg"}));
    EXPECT_EQ(server.received, (std::vector<std::wstring>{L"Image|photo|photo.jpg|1"}));
    canvas->SetFileServer(nullptr);
}

}  // namespace

namespace {

TEST_F(ViewBoardTest, ViewerCanvasShowsDrawingsOnlyForTickedRows)
{
    DrawMixedPage();
    CViewBoard viewer;
    viewer.resize(800, 600);
    viewer.OnInitialUpdate();
    viewer.CreateDefaultWhiteboard(TRUE, &container, L"viewer", L"Viewer",
                                   new CDlgContentsList(TRUE, &viewer, &viewer));
    CDlgContentsList* viewerList = ContentsListOf(viewer.GetContentsList());
    ASSERT_NE(viewerList, nullptr);
    EXPECT_EQ(viewerList->GetItemCount(), 0);  // a viewer adds no page of its own
    viewerList->CopyFromList(ContentsListOf(canvas->GetContentsList()));
    ASSERT_EQ(viewerList->GetItemCount(), 1);
    viewerList->SelectItem(0, FALSE);
    ASSERT_EQ(viewer.Page().Item(), canvas->Page().Item());  // the same item, shared
    viewer.GetDrawData()->zoom = 100;
    EXPECT_EQ(At(viewer.RenderClient(), viewer.DocToClient({200, 175})), kRed);

    viewerList->ListCtrl().SetCheck(0, FALSE);
    viewer.Page().Item()->viewerCheck = 0;  // what the unticked box tells the item
    EXPECT_EQ(At(viewer.RenderClient(), viewer.DocToClient({200, 175})), 0xFFFFFFu);  // the bare page image
    viewer.DestroyChildWindows();
}

}  // namespace
