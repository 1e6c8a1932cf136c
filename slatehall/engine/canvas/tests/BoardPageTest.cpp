#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>

#include <QImage>
#include <QPainter>

#include "platform/WinGdi.h"
#include "slatehall/engine/model/ContentItem.h"
#include "slatehall/engine/canvas/BoardPage.h"
#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/model/DrawObj.h"
#include "slatehall/engine/model/DrawObjectFactory.h"
#include "slatehall/engine/model/DrawTypes.h"
#include "slatehall/engine/model/ObjectDrawing.h"
#include "slatehall/engine/model/PagePicture.h"
#include "slatehall/engine/model/ColorKey.h"
#include "slatehall/engine/model/DrawPoly.h"


namespace {

stDRAW_DATA FilledRect(RECT rect, COLORREF colour)
{
    stDRAW_DATA data;
    data.type = DRAW_FILLED_RECTANGLE;
    data.rect = rect;
    data.lineColor = colour;
    data.fillColor = colour;
    data.width = 1;
    return data;
}

class BoardPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QImage blank(400, 300, QImage::Format_RGB32);
        blank.fill(Qt::white);
        item.pageImage = std::make_unique<QImage>(blank);
        item.bakedBuffer = std::make_unique<QImage>(blank);
        item.pageLayer = std::make_unique<QImage>(blank);
        page.Bind(&item, &drawing);
    }

    // As a tool does: the object is drawn onto the layer and joins the page.
    CDrawObj* Draw(const stDRAW_DATA& data, int number)
    {
        std::unique_ptr<CDrawObj> obj = CreateDrawObject(data);
        obj->AssignOwner(L"me", number);
        QPainter dc(page.PageLayer());
        obj->Draw(dc, &page);
        dc.end();
        CDrawObj* raw = obj.release();
        page.AddObject(raw);
        return raw;
    }

    QRgb LayerAt(int x, int y) const { return item.pageLayer->pixel(x, y) & 0xFFFFFF; }

    stCONTENT_ITEM item;
    CObjectDrawing drawing{L"board", L"key"};
    CBoardPage page;
};

TEST_F(BoardPageTest, The101stObjectBakesTheOldestAndUndoStopsThere)
{
    Draw(FilledRect({10, 10, 40, 40}, RGB(255, 0, 0)), 1);
    for (int i = 2; i <= 100; ++i)
        Draw(FilledRect({200, 200, 210, 210}, RGB(0, 0, 255)), i);
    EXPECT_EQ(drawing.GetCount(), 100u);
    EXPECT_EQ(item.bakedBuffer->pixel(20, 20) & 0xFFFFFF, 0xFFFFFFu);  // nothing baked yet

    Draw(FilledRect({300, 10, 320, 30}, RGB(0, 255, 0)), 101);
    EXPECT_EQ(drawing.GetCount(), 100u);
    EXPECT_EQ(drawing.GetAt(0)->GetNumber(), 2);
    EXPECT_EQ(drawing.GetAt(0)->GetPrevious(), nullptr);
    EXPECT_EQ(item.bakedBuffer->pixel(20, 20) & 0xFFFFFF, 0xFF0000u);  // the oldest went into the baked buffer
    EXPECT_EQ(item.bakedBuffer->pixel(310, 20) & 0xFFFFFF, 0xFFFFFFu);

    int undone = 0;
    while (drawing.Undo())
        ++undone;
    EXPECT_EQ(undone, 100);
    EXPECT_EQ(drawing.GetUndoStatus().canUndo, 0);
    // A rebuilt layer still shows the baked object, and none of the undone ones.
    ASSERT_TRUE(page.RebuildLayer());
    EXPECT_TRUE(page.ReplayIfPending());
    EXPECT_EQ(LayerAt(20, 20), 0xFF0000u);
    EXPECT_EQ(LayerAt(310, 20), 0xFFFFFFu);
}

TEST_F(BoardPageTest, UndoOfAMoveRebuildsTheLayerWithTheObjectBack)
{
    CDrawObj* square = Draw(FilledRect({10, 10, 50, 50}, RGB(255, 0, 0)), 1);
    // The move tool: the target moves, the layer is rebuilt, the record joins the page.
    stDRAW_DATA move;
    move.type = DRAW_MOVE_OBJECT;
    move.target = square;
    move.targetOwner = L"me";
    move.targetNumber = 1;
    move.dx = 200;
    move.dy = 100;
    square->Offset(200, 100);
    auto record = CreateDrawObject(move);
    record->AssignOwner(L"me", 2);
    page.AddObject(record.release());
    ASSERT_TRUE(page.RebuildLayer());
    page.ReplayIfPending();
    EXPECT_EQ(LayerAt(230, 130), 0xFF0000u);
    EXPECT_EQ(LayerAt(30, 30), 0xFFFFFFu);

    CDrawObj* undone = page.UndoObject(L"me", 2);
    ASSERT_NE(undone, nullptr);
    EXPECT_EQ(undone->GetKind(), DRAW_MOVE_OBJECT);
    ASSERT_TRUE(page.RebuildLayer());
    EXPECT_TRUE(page.IsReplayPending());
    page.ReplayIfPending();
    EXPECT_EQ(LayerAt(30, 30), 0xFF0000u);
    EXPECT_EQ(LayerAt(230, 130), 0xFFFFFFu);

    CDrawObj* redone = page.RedoObject(L"me", 2);
    ASSERT_EQ(redone, undone);
    EXPECT_EQ(drawing.GetCursor(), redone);
    page.RebuildLayer();
    page.ReplayIfPending();
    EXPECT_EQ(LayerAt(230, 130), 0xFF0000u);
    EXPECT_EQ(page.RedoObject(L"someone", 9), nullptr);
}

TEST_F(BoardPageTest, NoSurfaceNoWork)
{
    CBoardPage empty;
    EXPECT_FALSE(empty.RebuildLayer());
    EXPECT_FALSE(empty.HasSurface());
    EXPECT_TRUE(empty.PageRect().isEmpty());
    empty.AddObject(nullptr);
    EXPECT_EQ(empty.UndoObject(L"me", 1), nullptr);
    EXPECT_EQ(page.PageRect(), QRect(0, 0, 400, 300));
}

// ---- baking: objects that wait for the baked buffer ---------------------------------

constexpr QSize kPage(400, 300);
constexpr QRgb kPlainColour = 0xFFFFFFFF;

// A free-hand stroke of `type` through a few random points.
std::unique_ptr<CDrawObj> RandomStroke(std::mt19937& random, int type, COLORREF colour, int width)
{
    stDRAW_DATA data;
    data.type = type;
    data.lineColor = colour;
    data.width = width;
    auto stroke = std::make_unique<CDrawPoly>(data);
    std::uniform_int_distribution<int> x(0, kPage.width() - 1);
    std::uniform_int_distribution<int> y(0, kPage.height() - 1);
    POINT at{x(random), y(random)};
    for (int i = 0; i < 8; ++i) {
        stroke->AddPoint(at);
        at = {std::clamp<LONG>(at.x + x(random) % 61 - 30, 0, kPage.width() - 1),
              std::clamp<LONG>(at.y + y(random) % 61 - 30, 0, kPage.height() - 1)};
    }
    stroke->RecalcBounds();
    return stroke;
}

// A page with a pattern under the strokes, so that an eraser's page image shows.
QImage PatternPage()
{
    QImage image(kPage, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    return image;
}

// The object sequences: the n-th object of a page of `count`.
struct Sequence {
    const char* name;
    int count;
    std::function<std::unique_ptr<CDrawObj>(std::mt19937&, int)> make;
    bool pastTheBound = false;  // its objects hold more than may wait
};

const Sequence kSequences[] = {
    {"pens", 260, [](std::mt19937& r, int) { return RandomStroke(r, DRAW_PEN, RGB(0, 0, 0), 4); }},
    {"pens and highlighters", 260,
     [](std::mt19937& r, int n) {
         return n % 3 ? RandomStroke(r, DRAW_PEN, RGB(200, 30, 30), 3) : RandomStroke(r, DRAW_HIGHLIGHTER, RGB(255, 255, 0), 16);
     }},
    {"erasers among pens and polygons", 260,
     [](std::mt19937& r, int n) {
         if (n % 37 == 5)
             return RandomStroke(r, DRAW_ERASER_PEN, kTransparentKey, 20);
         if (n % 11 == 0)
             return RandomStroke(r, DRAW_POLYGON, RGB(0, 120, 0), 2);
         if (n % 13 == 0)
             return CreateDrawObject(FilledRect({n % 300, n % 200, n % 300 + 40, n % 200 + 30}, RGB(0, 0, 200)));
         return RandomStroke(r, DRAW_PEN, RGB(0, 0, 0), 4);
     }},
    // Every stroke holds at least its object: this many pass the page's pixels' memory.
    {"more than wait at once",
     static_cast<int>(CBoardPage::kHistoryCap +
                      static_cast<std::size_t>(kPage.width() * kPage.height() * 4) / sizeof(CDrawPoly)) + 60,
     [](std::mt19937& r, int) { return RandomStroke(r, DRAW_PEN, RGB(40, 40, 40), 2); }, true},
};

// One page driven as a tool drives it: each object drawn onto the layer, then added.
struct PageUnderTest {
    explicit PageUnderTest(bool plain)
    {
        if (plain) {
            item.plainPage = stCONTENT_ITEM::PlainPage{kPage, kPlainColour};
            item.pageLayer = std::make_unique<QImage>(PlainPicture(kPage, kPlainColour));
        } else {
            const QImage image = PatternPage();
            item.pageImage = std::make_unique<QImage>(image);
            item.bakedBuffer = std::make_unique<QImage>(image);
            item.pageLayer = std::make_unique<QImage>(image);
        }
        page.Bind(&item, &drawing);
    }
    void Add(std::unique_ptr<CDrawObj> obj, int number)
    {
        obj->AssignOwner(L"me", number);
        QPainter dc(page.PageLayer());
        obj->Draw(dc, &page);
        dc.end();
        page.AddObject(obj.release());
    }
    stCONTENT_ITEM item;
    CObjectDrawing drawing{L"board", L"key"};
    CBoardPage page;
};

// Every object that leaves the history is drawn into the baked buffer at that moment,
// with the layer as it is then: the pixels the page must keep giving.
struct BakedAtOnce {
    explicit BakedAtOnce(bool plain)
        : image(plain ? PlainPicture(kPage, kPlainColour) : PatternPage()), baked(image), layer(image)
    {
        item.pageImage = std::make_unique<QImage>(image);
        item.pageLayer = std::make_unique<QImage>(layer);
        canvas.Bind(&item, nullptr);
    }
    void Add(std::unique_ptr<CDrawObj> obj, int number)
    {
        obj->AssignOwner(L"me", number);
        QPainter dc(item.pageLayer.get());
        obj->Draw(dc, &canvas);
        dc.end();
        drawing.AddObject(obj.release());
        if (drawing.GetCount() >= CBoardPage::kHistoryCap) {
            QPainter bake(&baked);
            drawing.TrimHistory(CBoardPage::kHistoryCap,
                                [&](CDrawObj& oldest) { oldest.DrawBaked(baked, bake, &canvas); });
        }
    }
    // The layer rebuilt: the baked buffer with the kept objects drawn over it.
    QImage Rebuilt() const
    {
        stCONTENT_ITEM copy;
        copy.pageImage = std::make_unique<QImage>(image);
        copy.pageLayer = std::make_unique<QImage>(baked.copy());
        CBoardPage rebuilt;
        rebuilt.Bind(&copy, nullptr);
        QPainter dc(copy.pageLayer.get());
        drawing.DrawObjects(dc, &rebuilt);
        dc.end();
        return *copy.pageLayer;
    }
    QImage image;
    QImage baked;
    QImage layer;
    stCONTENT_ITEM item;
    CObjectDrawing drawing{L"board", L"reference"};
    CBoardPage canvas;
};

TEST(BoardPageBaking, ObjectsWaitingForTheBakedBufferGiveThePixelsOfBakingAtOnce)
{
    for (const Sequence& sequence : kSequences) {
        for (const bool plain : {true, false}) {
            SCOPED_TRACE(std::string(sequence.name) + (plain ? ", plain page" : ", page image"));
            PageUnderTest tested(plain);
            BakedAtOnce reference(plain);
            std::mt19937 a(36);
            std::mt19937 b(36);
            for (int n = 1; n <= sequence.count; ++n) {
                tested.Add(sequence.make(a, n), n);
                reference.Add(sequence.make(b, n), n);
            }
            ASSERT_EQ(tested.drawing.GetCount(), CBoardPage::kHistoryCap);
            // The waiting objects hold what they are counted for, and no more than the
            // page's pixels.
            std::size_t held = 0;
            for (const auto& waiting : tested.item.unbaked)
                held += waiting->HeldBytes();
            EXPECT_EQ(tested.item.unbakedBytes, held);
            EXPECT_LE(held, static_cast<std::size_t>(tested.item.pageLayer->sizeInBytes()));
            if (sequence.pastTheBound) {  // the oldest were drawn
                EXPECT_LT(tested.item.unbaked.size(), static_cast<std::size_t>(sequence.count) - CBoardPage::kHistoryCap);
            }
            if (plain && tested.item.unbaked.size() == static_cast<std::size_t>(sequence.count) - CBoardPage::kHistoryCap) {
                EXPECT_FALSE(tested.item.pageImage || tested.item.bakedBuffer);  // nothing painted for them yet
            }
            EXPECT_TRUE(*tested.item.pageLayer == *reference.item.pageLayer);

            const QImage* baked = tested.page.BakedBuffer();
            ASSERT_NE(baked, nullptr);
            EXPECT_TRUE(tested.item.unbaked.empty());
            EXPECT_TRUE(*baked == reference.baked);

            ASSERT_TRUE(tested.page.RebuildLayer());
            tested.page.ReplayIfPending();
            EXPECT_TRUE(*tested.item.pageLayer == reference.Rebuilt());
        }
    }
}

TEST(BoardPageBaking, APlainPageRebuildsItsLayerInItsColourUntilSomethingIsBaked)
{
    PageUnderTest tested(true);
    std::mt19937 random(7);
    for (int n = 1; n <= 20; ++n)
        tested.Add(RandomStroke(random, DRAW_PEN, RGB(0, 0, 255), 5), n);
    const QImage drawn = *tested.item.pageLayer;
    ASSERT_TRUE(tested.page.RebuildLayer());
    EXPECT_FALSE(tested.item.pageImage || tested.item.bakedBuffer);
    EXPECT_TRUE(tested.page.ReplayIfPending());
    EXPECT_TRUE(*tested.item.pageLayer == drawn);

    // Cleared page: undone objects leave the layer in the page colour only.
    while (tested.drawing.Undo()) {
    }
    ASSERT_TRUE(tested.page.RebuildLayer());
    tested.page.ReplayIfPending();
    EXPECT_TRUE(*tested.item.pageLayer == PlainPicture(kPage, kPlainColour));
    EXPECT_EQ(tested.page.GetPageImage()->pixel(3, 3), kPlainColour);
}

}  // namespace
