// A page's drawing list: the linear undo history with its status callback, hit
// tests, selection, clearing, trimming and drawing.
#include <gtest/gtest.h>
#include <tuple>
#include <vector>

#include "ModelTestSupport.h"
#include "slatehall/engine/model/DrawHistoryRecords.h"
#include "slatehall/engine/model/DrawPoly.h"
#include "slatehall/engine/model/DrawRect.h"
#include "slatehall/engine/model/DrawTypes.h"
#include "slatehall/engine/model/ObjectDrawing.h"

namespace {

std::vector<std::tuple<int, int, int>> g_calls;
void RecordStatus(int canUndo, int canRedo, int hasDrawing) { g_calls.emplace_back(canUndo, canRedo, hasDrawing); }

class ObjectDrawingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_calls.clear();
        SetUndoStatusCallback(&RecordStatus);
    }
    void TearDown() override
    {
        SetUndoStatusCallback(nullptr);
        SetObjectDeletedHook(nullptr);
    }

    CDrawObj* Add(int type, RECT rect, int number, const wchar_t* owner = L"me")
    {
        CDrawObj* obj = type == DRAW_PEN || type == DRAW_ERASER_PEN
                            ? static_cast<CDrawObj*>(new CDrawPoly(Record(type, rect)))
                            : new CDrawRect(Record(type, rect, kRed, 3, kBlue));
        obj->AssignOwner(owner, number);
        page.AddObject(obj);
        return obj;
    }
    CDrawObj* Add(int number) { return Add(DRAW_RECTANGLE, {number, number, number + 20, number + 20}, number); }

    // The history chain from the oldest reachable object, newest last.
    std::vector<CDrawObj*> Chain() const
    {
        std::vector<CDrawObj*> chain;
        for (CDrawObj* obj = page.GetLast(); obj; obj = obj->GetPrevious())
            chain.insert(chain.begin(), obj);
        return chain;
    }
    std::tuple<int, int, int> LastCall() const { return g_calls.empty() ? std::tuple(-1, -1, -1) : g_calls.back(); }

    CObjectDrawing page{L"board", L"page"};
};

TEST_F(ObjectDrawingTest, AddAfterUndoDropsTheUndoneObjects)
{
    CDrawObj* a = Add(1);
    CDrawObj* b = Add(2);
    CDrawObj* c = Add(3);
    EXPECT_EQ(page.GetUndoStatus(), (UndoStatus{1, 0, 1}));
    EXPECT_EQ(page.Undo(), c);
    EXPECT_EQ(page.Undo(), b);
    EXPECT_FALSE(b->IsVisible() || c->IsVisible());
    EXPECT_EQ(page.GetCursor(), a);
    EXPECT_EQ(LastCall(), std::tuple(1, 1, 1));

    std::vector<const CDrawObj*> deleted;
    SetObjectDeletedHook([&](const CDrawObj* obj) { deleted.push_back(obj); });
    CDrawObj* d = Add(4);
    EXPECT_EQ(page.GetCount(), 2u);
    EXPECT_EQ(Chain(), (std::vector<CDrawObj*>{a, d}));
    EXPECT_EQ(deleted, (std::vector<const CDrawObj*>{b, c}));
    EXPECT_EQ(page.GetUndoStatus(), (UndoStatus{1, 0, 1}));
    EXPECT_EQ(page.FindObject(L"me", 2), nullptr);
}

TEST_F(ObjectDrawingTest, UndoOfTheOnlyObjectKeepsItAsTheHiddenCursor)
{
    CDrawObj* a = Add(1);
    EXPECT_EQ(page.Undo(), a);
    EXPECT_EQ(page.GetCursor(), a);
    EXPECT_FALSE(a->IsVisible());
    EXPECT_EQ(g_calls, (std::vector{std::tuple(0, 1, 0)}));

    EXPECT_EQ(page.Undo(), nullptr);
    EXPECT_EQ(g_calls.size(), 1u);  // no notification

    EXPECT_EQ(page.Redo(), a);
    EXPECT_TRUE(a->IsVisible());
    EXPECT_EQ(LastCall(), std::tuple(1, 0, 1));

    // Nothing undone: redo gives nothing and says nothing.
    EXPECT_EQ(page.Redo(), nullptr);
    EXPECT_EQ(g_calls.size(), 2u);
}

TEST_F(ObjectDrawingTest, EmptyHistoryReportsNothingToDo)
{
    EXPECT_EQ(page.Undo(), nullptr);
    EXPECT_EQ(page.Redo(), nullptr);
    EXPECT_EQ(g_calls, (std::vector{std::tuple(0, 0, 0), std::tuple(0, 0, 0)}));
}

TEST_F(ObjectDrawingTest, UndoRedoAcrossEraseMoveAndClear)
{
    CDrawObj* a = Add(1);
    a->SetErased(TRUE);
    stDRAW_DATA erase = Record(DRAW_ERASER_OBJECT, a->GetRect());
    erase.targetOwner = L"me";
    erase.targetNumber = 1;
    erase.target = a;
    auto* eraser = new CDrawEraserObj(erase);
    eraser->AssignOwner(L"me", 2);
    page.AddObject(eraser);
    // The only drawing is erased: nothing to show.
    EXPECT_EQ(page.GetUndoStatus(), (UndoStatus{1, 0, 0}));
    page.Undo();
    EXPECT_EQ(LastCall(), std::tuple(1, 1, 1));

    CDrawObj* b = Add(3);  // drops the undone erase record
    EXPECT_EQ(page.GetCount(), 2u);
    b->Offset(10, 0);
    stDRAW_DATA move = Record(DRAW_MOVE_OBJECT, b->GetRect());
    move.targetOwner = L"me";
    move.targetNumber = 3;
    move.target = b;
    move.dx = 10;
    auto* mover = new CDrawMoveObj(move);
    mover->AssignOwner(L"me", 4);
    page.AddObject(mover);
    page.Undo();
    EXPECT_EQ(b->GetRect().left, 3);
    page.Redo();
    EXPECT_EQ(b->GetRect().left, 13);

    page.ClearPage();
    EXPECT_EQ(page.GetCount(), 0u);
    EXPECT_EQ(page.GetCursor(), nullptr);
    EXPECT_EQ(page.GetLast(), nullptr);
    EXPECT_EQ(LastCall(), std::tuple(0, 0, 0));
    EXPECT_EQ(page.Undo(), nullptr);
}

TEST_F(ObjectDrawingTest, ClearPageKeepsAStrokeStillBeingDrawn)
{
    Add(1);
    auto* stroke = static_cast<CDrawPoly*>(Add(DRAW_PEN, {0, 0, 0, 0}, 2));
    stroke->AddPoint({5, 5});
    stroke->AddPoint({9, 9});
    stroke->BeginDrawing();
    auto* highlighter = new CDrawPoly(Record(DRAW_HIGHLIGHTER, {0, 0, 0, 0}));
    highlighter->AssignOwner(L"me", 3);
    page.AddObject(highlighter);

    page.ClearPage();
    ASSERT_EQ(page.GetCount(), 1u);
    EXPECT_EQ(page.GetAt(0), stroke);
    EXPECT_EQ(stroke->GetPointCount(), 0);
    EXPECT_EQ(stroke->GetCapacity(), 0);
    EXPECT_EQ(page.GetCursor(), stroke);
    EXPECT_EQ(page.GetLast(), stroke);
    EXPECT_EQ(stroke->GetPrevious(), nullptr);
    EXPECT_EQ(stroke->GetNext(), nullptr);
    EXPECT_EQ(LastCall(), std::tuple(1, 0, 1));
}

TEST_F(ObjectDrawingTest, TrimmingKeepsAHundredObjectsAndBakesTheOldest)
{
    std::vector<CDrawObj*> added;
    for (int i = 1; i <= 100; ++i)
        added.push_back(Add(i));
    // The oldest is erased: it leaves unbaked, and its erase record goes with it.
    stDRAW_DATA erase = Record(DRAW_ERASER_OBJECT, added[0]->GetRect());
    erase.targetOwner = L"me";
    erase.targetNumber = 1;
    erase.target = added[0];
    added[0]->SetErased(TRUE);
    auto* eraser = new CDrawEraserObj(erase);
    eraser->AssignOwner(L"me", 500);
    page.AddObject(eraser);

    std::vector<CDrawObj*> baked;
    auto bake = [&](CDrawObj& obj) { baked.push_back(&obj); };
    page.TrimHistory(100, bake);
    EXPECT_TRUE(baked.empty());
    EXPECT_EQ(page.GetCount(), 99u);
    EXPECT_EQ(page.FindObject(L"me", 500), nullptr);
    EXPECT_EQ(page.GetAt(0), added[1]);
    EXPECT_EQ(page.GetAt(0)->GetPrevious(), nullptr);

    Add(101);
    Add(102);
    page.TrimHistory(100, bake);
    EXPECT_EQ(baked, (std::vector<CDrawObj*>{added[1]}));
    EXPECT_EQ(page.GetCount(), 100u);
    EXPECT_EQ(page.GetAt(0)->GetPrevious(), nullptr);
    int undone = 0;
    while (page.Undo())
        ++undone;
    EXPECT_EQ(undone, 100);
}

TEST_F(ObjectDrawingTest, HitTestFindsTheTopmostVisibleDrawableObject)
{
    CDrawObj* lower = Add(DRAW_RECTANGLE, {10, 10, 60, 60}, 1);
    CDrawObj* upper = Add(DRAW_FILLED_RECTANGLE, {40, 40, 90, 90}, 2);
    EXPECT_EQ(page.ObjectAtPoint(50, 50), upper);
    EXPECT_EQ(page.ObjectAtPoint(20, 20), lower);
    EXPECT_EQ(page.ObjectAtPoint(90, 50), nullptr);  // right edge excluded
    EXPECT_EQ(page.ObjectAtPoint(40, 40), upper);    // left/top edge included

    upper->SetErased(TRUE);
    EXPECT_EQ(page.ObjectAtPoint(50, 50), lower);
    upper->SetErased(FALSE);
    page.Undo();
    EXPECT_EQ(page.ObjectAtPoint(50, 50), lower);
    page.Redo();

    auto* eraserStroke = static_cast<CDrawPoly*>(Add(DRAW_ERASER_PEN, {0, 0, 0, 0}, 3));
    eraserStroke->AddPoint({200, 200});
    eraserStroke->RecalcBounds();
    EXPECT_EQ(page.ObjectAtPoint(200, 200), nullptr);
    Add(DRAW_ROUND_RECTANGLE, {300, 300, 320, 320}, 4);
    EXPECT_EQ(page.ObjectAtPoint(310, 310), nullptr);
    auto* stroke = static_cast<CDrawPoly*>(Add(DRAW_PEN, {0, 0, 0, 0}, 5));
    stroke->AddPoint({400, 400});
    stroke->RecalcBounds();
    EXPECT_EQ(page.ObjectAtPoint(391, 409), stroke);  // 10 units of margin
    EXPECT_EQ(page.ObjectAtPoint(389, 400), nullptr);
}

TEST_F(ObjectDrawingTest, AreaSelectionTakesObjectsWhoseBoundsLieInside)
{
    CDrawObj* inside = Add(DRAW_RECTANGLE, {20, 20, 40, 40}, 1);
    Add(DRAW_RECTANGLE, {90, 90, 140, 140}, 2);  // only touches the area
    CDrawObj* also = Add(DRAW_ELLIPSE, {50, 50, 60, 60}, 3);
    CDrawObj* hidden = Add(DRAW_LINE, {30, 30, 35, 35}, 4);
    hidden->SetErased(TRUE);
    std::vector<CDrawObj*> out;
    page.CollectObjectsInRect(out, {0, 0, 100, 100});
    EXPECT_EQ(out, (std::vector<CDrawObj*>{also, inside}));  // newest first
}

TEST_F(ObjectDrawingTest, IdentityLookupsAreExact)
{
    CDrawObj* a = Add(DRAW_LINE, {0, 0, 5, 5}, 7, L"Kim");
    EXPECT_EQ(page.FindObject(L"Kim", 7), a);
    EXPECT_EQ(page.FindObject(L"kim", 7), nullptr);
    EXPECT_EQ(page.FindObject(L"Kim", 8), nullptr);
    EXPECT_EQ(page.FindObject(nullptr, 7), nullptr);

    EXPECT_EQ(page.UndoObject(L"Lee", 1), nullptr);
    EXPECT_EQ(g_calls.size(), 1u);  // notified also when nothing was found
    EXPECT_EQ(page.UndoObject(L"Kim", 7), a);
    EXPECT_FALSE(a->IsVisible());
    EXPECT_EQ(g_calls.size(), 2u);
}

TEST_F(ObjectDrawingTest, RemoveObjectDeletesOnlyRecordsAimedAtTheObject)
{
    CDrawObj* a = Add(1);
    CDrawObj* b = Add(2);
    auto addRecord = [&](int type, CDrawObj* target, int number) {
        stDRAW_DATA data = Record(type, target->GetRect());
        data.targetOwner = target->GetOwner();
        data.targetNumber = target->GetNumber();
        data.target = target;
        CDrawObj* record = type == DRAW_ERASER_OBJECT ? static_cast<CDrawObj*>(new CDrawEraserObj(data))
                                                      : new CDrawMoveObj(data);
        record->AssignOwner(L"me", number);
        page.AddObject(record);
        return record;
    };
    addRecord(DRAW_MOVE_OBJECT, a, 10);
    CDrawObj* keep = addRecord(DRAW_MOVE_OBJECT, b, 11);
    addRecord(DRAW_ERASER_OBJECT, a, 12);
    page.RemoveObject(L"me", 1);
    EXPECT_EQ(page.GetCount(), 3u);
    EXPECT_EQ(Chain(), (std::vector<CDrawObj*>{a, b, keep}));
    EXPECT_EQ(page.GetCursor(), keep);
    page.RemoveObject(L"me", 99);
    EXPECT_EQ(page.GetCount(), 3u);
}

TEST_F(ObjectDrawingTest, DrawingSkipsHiddenAndErasedObjects)
{
    TestCanvas canvas(100, 100);
    Add(DRAW_FILLED_RECTANGLE, {0, 0, 30, 30}, 1);
    CDrawObj* erased = Add(DRAW_FILLED_RECTANGLE, {35, 0, 65, 30}, 2);
    erased->SetErased(TRUE);
    Add(DRAW_FILLED_RECTANGLE, {70, 0, 100, 30}, 3);
    page.Undo();
    QPainter dc(&canvas.pageLayer);
    page.DrawObjects(dc, &canvas);
    dc.end();
    EXPECT_EQ(PixelAt(canvas.pageLayer, 15, 15), kBlue);
    EXPECT_EQ(PixelAt(canvas.pageLayer, 50, 15), kWhite);
    EXPECT_EQ(PixelAt(canvas.pageLayer, 85, 15), kWhite);
}

}  // namespace
