#include <gtest/gtest.h>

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

}  // namespace
