// A desktop board page's object list: history under undo and redo, the redo branch,
// erase and move records, the history cap of 500 with baking into the saved buffer, the
// hit test and clearing during a stroke.
#include <gtest/gtest.h>

#include <vector>

#include "DeskTestSupport.h"
#include "glasspane/model/DataContentsItem.h"
#include "slatehall/engine/model/DrawHistoryRecords.h"
#include "slatehall/engine/model/DrawObjectFactory.h"
#include "slatehall/engine/model/DrawPoly.h"
#include "slatehall/engine/model/ObjectDrawing.h"
#include "slatehall/engine/model/PageStore.h"

namespace {

using namespace glasspane;

class PageObjectStoreTest : public ::testing::Test {
protected:
    CObjectDrawing& Store() { return *page->GetPageDrawing(); }

    // A numbered filled rectangle, stored as the shape tool stores one.
    CDrawObj* AddShape(RECT rect, COLORREF colour = kRed, int type = DRAW_FILLED_RECTANGLE)
    {
        auto obj = CreateDrawObject(DeskRecord(type, rect, colour, 3, colour));
        obj->AssignOwner(nullptr, -1);
        CDrawObj* kept = obj.get();
        page->AddObject(std::move(obj));
        return kept;
    }

    // An erase or move record of `target`, applied as the object tools apply one.
    CDrawObj* AddRecord(int type, CDrawObj* target, int dx = 0, int dy = 0)
    {
        stDRAW_DATA record = DeskRecord(type, target->GetBounds());
        record.targetOwner = target->GetOwner();
        record.targetNumber = target->GetNumber();
        record.target = target;
        record.dx = dx;
        record.dy = dy;
        if (type == DRAW_ERASER_OBJECT)
            target->SetErased(TRUE);
        else
            target->Offset(dx, dy);
        auto obj = CreateDrawObject(record);
        obj->AssignOwner(nullptr, -1);
        CDrawObj* kept = obj.get();
        page->AddObject(std::move(obj));
        return kept;
    }

    std::vector<CDrawObj*> Objects()
    {
        std::vector<CDrawObj*> all;
        for (std::size_t i = 0; i < Store().GetCount(); ++i)
            all.push_back(Store().GetAt(i));
        return all;
    }

    DeskPage page;
};

TEST_F(PageObjectStoreTest, TheStoreIsFoundByTheBoardAndThePageKey)
{
    CObjectDrawing* store = page->GetPageDrawing();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetContentKey(), L"LUMORAPLUS4_COMMON_WB");
    EXPECT_EQ(store->GetPageName(), L"Whiteboard_Page 001");
    EXPECT_EQ(FindPageDrawing(L"LUMORAPLUS4_COMMON_WB", L"Whiteboard_Page 001"), store);
    EXPECT_EQ(&store->Policy(), &DesktopDrawPolicy());
}

TEST_F(PageObjectStoreTest, UndoOnTheOldestHidesItAndKeepsTheCursor)
{
    CDrawObj* a = AddShape({10, 10, 40, 40});
    EXPECT_EQ(Store().Undo(), a);
    EXPECT_FALSE(a->IsVisible());
    EXPECT_EQ(Store().GetCursor(), a);
    EXPECT_EQ(Store().Undo(), nullptr) << "the second undo returns none";
    EXPECT_EQ(Store().Redo(), a);
    EXPECT_TRUE(a->IsVisible());
    EXPECT_EQ(Store().Redo(), nullptr);
}

TEST_F(PageObjectStoreTest, DrawingAfterTwoUndosDeletesTheHiddenObjects)
{
    CDrawObj* a = AddShape({10, 10, 40, 40});
    AddShape({50, 10, 80, 40});
    AddShape({90, 10, 120, 40});
    Store().Undo();
    Store().Undo();
    CDrawObj* d = AddShape({130, 10, 160, 40});
    EXPECT_EQ(Objects(), (std::vector<CDrawObj*>{a, d}));
    EXPECT_EQ(d->GetPrevious(), a);
    EXPECT_EQ(a->GetNext(), d);
    EXPECT_EQ(Store().Redo(), nullptr);
    EXPECT_EQ(Store().GetCursor(), d);
}

TEST_F(PageObjectStoreTest, EraseAndMoveRecordsFollowUndoAndRedo)
{
    CDrawObj* erased = AddShape({10, 10, 40, 40});
    CDrawObj* moved = AddShape({50, 50, 80, 80});
    CDrawObj* erase = AddRecord(DRAW_ERASER_OBJECT, erased);
    CDrawObj* move = AddRecord(DRAW_MOVE_OBJECT, moved, 30, -10);
    EXPECT_TRUE(erased->IsErased());
    EXPECT_EQ(moved->GetBounds(), (RECT{80, 40, 110, 70}));

    EXPECT_EQ(Store().Undo(), move);
    EXPECT_EQ(moved->GetBounds(), (RECT{50, 50, 80, 80})) << "undo moves it back";
    EXPECT_EQ(Store().Undo(), erase);
    EXPECT_FALSE(erased->IsErased()) << "undo brings the erased object back";
    EXPECT_EQ(Store().HitTest(20, 20), erased);

    EXPECT_EQ(Store().Redo(), erase);
    EXPECT_TRUE(erased->IsErased());
    EXPECT_EQ(Store().HitTest(20, 20), nullptr);
    EXPECT_EQ(Store().Redo(), move);
    EXPECT_EQ(moved->GetBounds(), (RECT{80, 40, 110, 70}));
    EXPECT_EQ(Store().Redo(), nullptr);
    EXPECT_EQ(moved->GetBounds(), (RECT{80, 40, 110, 70})) << "a visible move is not repeated";
}

TEST_F(PageObjectStoreTest, The501stObjectBakesTheOldestIntoTheSavedBuffer)
{
    CDrawObj* oldest = AddShape({10, 10, 40, 40}, kRed);
    for (int i = 0; i < 499; ++i)
        AddShape({100 + i, 100, 104 + i, 104}, kBlue);
    EXPECT_EQ(Store().GetCount(), 500u);
    EXPECT_TRUE(IsMasking(*page->SavedBuffer(), 25, 25)) << "nothing baked at 500";

    AddShape({300, 300, 320, 320}, kBlue);
    EXPECT_EQ(Store().GetCount(), 500u);
    EXPECT_NE(Store().GetAt(0), oldest);
    EXPECT_EQ(Store().GetAt(0)->GetBounds(), (RECT{100, 100, 104, 104}));
    EXPECT_TRUE(PixelNear(*page->SavedBuffer(), 25, 25, kRed, 0)) << "the oldest is part of the page";
    EXPECT_EQ(Store().GetAt(0)->GetPrevious(), nullptr);
    for (int i = 0; i < 500; ++i)
        EXPECT_NE(Store().Undo(), nullptr);
    EXPECT_EQ(Store().Undo(), nullptr) << "the baked object cannot be undone";
}

TEST_F(PageObjectStoreTest, AnEraseRecordGoesWithTheObjectItRefersTo)
{
    CDrawObj* oldest = AddShape({10, 10, 40, 40}, kRed);
    AddRecord(DRAW_ERASER_OBJECT, oldest);
    for (int i = 0; i < 499; ++i)
        AddShape({100 + i, 100, 104 + i, 104}, kBlue);
    EXPECT_EQ(Store().GetCount(), 499u) << "the oldest and its erase record are gone";
    for (CDrawObj* obj : Objects())
        EXPECT_EQ(obj->GetKind(), DRAW_FILLED_RECTANGLE);
    EXPECT_TRUE(IsMasking(*page->SavedBuffer(), 25, 25)) << "an erased object is not baked";
}

TEST_F(PageObjectStoreTest, HitTestFindsTheNewestSelectableObjectInsideItsBounds)
{
    CDrawObj* below = AddShape({10, 10, 60, 60});
    CDrawObj* above = AddShape({30, 30, 80, 80});
    AddShape({0, 0, 100, 100}, kBlue, DRAW_ERASER_AREA);
    EXPECT_EQ(Store().HitTest(40, 40), above) << "newest first; the eraser area is not selectable";
    EXPECT_EQ(Store().HitTest(20, 20), below);
    EXPECT_EQ(Store().HitTest(79, 79), above);
    EXPECT_EQ(Store().HitTest(80, 50), nullptr) << "the right edge is outside";
    EXPECT_EQ(Store().HitTest(50, 80), nullptr) << "the bottom edge is outside";
    EXPECT_EQ(Store().HitTest(59, 59), above);
    Store().Undo();  // the eraser area
    Store().Undo();  // above
    EXPECT_EQ(Store().HitTest(40, 40), below) << "hidden objects are not hit";
}

TEST_F(PageObjectStoreTest, ClearingDuringAStrokeKeepsTheStrokeWithoutPoints)
{
    AddShape({10, 10, 40, 40});
    auto stroke = std::make_unique<CDrawPoly>(DeskRecord(DRAW_PEN, {50, 50, 50, 50}));
    stroke->AssignOwner(nullptr, -1);
    stroke->BeginDrawing();
    stroke->AddPoint({50, 50});
    stroke->AddPoint({51, 50});
    CDrawPoly* drawing = stroke.get();
    page->AddObject(std::move(stroke));
    AddShape({60, 60, 90, 90});

    Store().ClearPage();
    ASSERT_EQ(Store().GetCount(), 1u);
    EXPECT_EQ(Store().GetAt(0), drawing);
    EXPECT_EQ(drawing->GetPointCount(), 0);
    EXPECT_EQ(Store().GetCursor(), drawing);
    EXPECT_EQ(Store().GetLast(), drawing);
    EXPECT_EQ(drawing->GetPrevious(), nullptr);
    EXPECT_EQ(drawing->GetNext(), nullptr);
}

}  // namespace
