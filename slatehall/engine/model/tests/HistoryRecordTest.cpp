// Erase and move records in a page history, and the focus frame.
#include <gtest/gtest.h>

#include "ModelTestSupport.h"
#include "slatehall/engine/model/DrawFocusRect.h"
#include "slatehall/engine/model/DrawHistoryRecords.h"
#include "slatehall/engine/model/DrawRect.h"
#include "slatehall/engine/model/DrawTypes.h"
#include "slatehall/engine/model/ObjectDrawing.h"

namespace {

CDrawRect* AddShape(CObjectDrawing& page, RECT rect, const wchar_t* owner, int number)
{
    auto* shape = new CDrawRect(Record(DRAW_RECTANGLE, rect));
    shape->AssignOwner(owner, number);
    page.AddObject(shape);
    return shape;
}

stDRAW_DATA TargetRecord(int type, CDrawObj* target, int dx = 0, int dy = 0)
{
    stDRAW_DATA data = Record(type, target->GetRect());
    data.targetOwner = target->GetOwner();
    data.targetNumber = target->GetNumber();
    data.target = target;
    data.dx = dx;
    data.dy = dy;
    return data;
}

// As the object eraser does: erase first, then hand the visible record to the page.
CDrawEraserObj* Erase(CObjectDrawing& page, CDrawObj* target, int number)
{
    target->SetErased(TRUE);
    auto* record = new CDrawEraserObj(TargetRecord(DRAW_ERASER_OBJECT, target));
    record->AssignOwner(L"me", number);
    page.AddObject(record);
    return record;
}

CDrawMoveObj* Move(CObjectDrawing& page, CDrawObj* target, int dx, int dy, int number)
{
    target->Offset(dx, dy);
    auto* record = new CDrawMoveObj(TargetRecord(DRAW_MOVE_OBJECT, target, dx, dy));
    record->AssignOwner(L"me", number);
    page.AddObject(record);
    return record;
}

TEST(HistoryRecordTest, UndoOfAnEraseBringsTheObjectBackAndRedoErasesAgain)
{
    CObjectDrawing page(L"board", L"page");
    CDrawRect* shape = AddShape(page, {10, 10, 50, 50}, L"me", 1);
    CDrawEraserObj* record = Erase(page, shape, 2);
    EXPECT_EQ(record->GetTargetOwner(), L"me");
    EXPECT_EQ(record->GetTargetNumber(), 1);
    EXPECT_EQ(page.ObjectAtPoint(20, 20), nullptr);

    EXPECT_EQ(page.Undo(), record);
    EXPECT_EQ(shape->IsErased(), FALSE);
    EXPECT_EQ(page.ObjectAtPoint(20, 20), shape);

    EXPECT_EQ(page.Redo(), record);
    EXPECT_EQ(shape->IsErased(), TRUE);
    EXPECT_EQ(page.ObjectAtPoint(20, 20), nullptr);
}

TEST(HistoryRecordTest, UndoAndRedoOfAMoveMoveTheObjectOnceEach)
{
    CObjectDrawing page(L"board", L"page");
    CDrawRect* shape = AddShape(page, {10, 20, 50, 60}, L"me", 1);
    CDrawMoveObj* move = Move(page, shape, 30, -10, 2);
    EXPECT_EQ(shape->GetRect(), (RECT{40, 10, 80, 50}));

    EXPECT_EQ(page.Undo(), move);
    EXPECT_EQ(shape->GetRect(), (RECT{10, 20, 50, 60}));
    EXPECT_EQ(page.Redo(), move);
    EXPECT_EQ(shape->GetRect(), (RECT{40, 10, 80, 50}));
    // Showing an already visible record does not move the object twice.
    move->SetVisible(TRUE);
    EXPECT_EQ(shape->GetRect(), (RECT{40, 10, 80, 50}));
    EXPECT_EQ(shape->GetBounds(), (RECT{40, 10, 80, 50}));
}

TEST(HistoryRecordTest, UndoOfAGroupMoveTakesBackEveryMember)
{
    CObjectDrawing page(L"board", L"page");
    CDrawRect* a = AddShape(page, {0, 0, 10, 10}, L"me", 1);
    CDrawRect* b = AddShape(page, {100, 100, 110, 110}, L"me", 2);
    auto* group = new CDrawMoveObjGroup(Record(DRAW_MOVE_GROUP, {0, 0, 0, 0}));
    a->Offset(5, 7);
    auto moveA = std::make_unique<CDrawMoveObj>(TargetRecord(DRAW_MOVE_GROUP, a, 5, 7));
    auto stayB = std::make_unique<CDrawMoveObj>(TargetRecord(DRAW_MOVE_GROUP, b, 0, 0));
    group->AddMove(std::move(moveA));
    group->AddMove(std::move(stayB));
    page.AddObject(group);
    EXPECT_EQ(group->GetMoves().size(), 2u);
    EXPECT_EQ(group->GetMoves()[0]->GetKind(), DRAW_MOVE_GROUP);

    EXPECT_EQ(page.Undo(), group);
    EXPECT_EQ(a->GetRect(), (RECT{0, 0, 10, 10}));
    EXPECT_EQ(b->GetRect(), (RECT{100, 100, 110, 110}));
    EXPECT_EQ(group->GetMoves()[1]->IsVisible(), FALSE);  // still a member, hidden with the group
    EXPECT_EQ(page.Redo(), group);
    EXPECT_EQ(a->GetRect(), (RECT{5, 7, 15, 17}));
    EXPECT_EQ(b->GetRect(), (RECT{100, 100, 110, 110}));
}

TEST(HistoryRecordTest, RecordsLetGoOfObjectsThePageDeletes)
{
    // The history cap deletes the oldest object; a group still moving it must not touch it.
    CObjectDrawing page(L"board", L"page");
    CDrawRect* oldest = AddShape(page, {0, 0, 10, 10}, L"me", 1);
    CDrawRect* other = AddShape(page, {50, 50, 60, 60}, L"me", 2);
    auto* group = new CDrawMoveObjGroup(Record(DRAW_MOVE_GROUP, {0, 0, 0, 0}));
    oldest->Offset(1, 1);
    other->Offset(1, 1);
    group->AddMove(std::make_unique<CDrawMoveObj>(TargetRecord(DRAW_MOVE_GROUP, oldest, 1, 1)));
    group->AddMove(std::make_unique<CDrawMoveObj>(TargetRecord(DRAW_MOVE_GROUP, other, 1, 1)));
    page.AddObject(group);
    page.TrimHistory(2, nullptr);
    ASSERT_EQ(page.GetCount(), 2u);
    EXPECT_EQ(group->GetMoves()[0]->GetTarget(), nullptr);
    EXPECT_EQ(group->GetMoves()[1]->GetTarget(), other);
    EXPECT_EQ(page.Undo(), group);  // moves the member that is left, and only it
    EXPECT_EQ(other->GetRect(), (RECT{50, 50, 60, 60}));

    // An object hidden by an undo from another board and then dropped with the redo
    // tail leaves an erase record pointing nowhere, not at freed memory.
    CObjectDrawing second(L"board", L"second");
    CDrawRect* x = AddShape(second, {0, 0, 10, 10}, L"peer", 5);
    CDrawEraserObj* erase = Erase(second, x, 6);
    EXPECT_EQ(second.UndoObject(L"peer", 5), x);
    AddShape(second, {20, 20, 30, 30}, L"me", 7);  // drops the hidden object
    EXPECT_EQ(second.FindObject(L"peer", 5), nullptr);
    EXPECT_EQ(erase->GetTarget(), nullptr);
    erase->SetVisible(FALSE);
    erase->SetVisible(TRUE);
}

TEST(HistoryRecordTest, FocusFrameIsADottedFrameInTheLineColour)
{
    for (COLORREF color : {COLORREF{255}, COLORREF{0xFF0000}}) {
        TestCanvas canvas(100, 100);
        stDRAW_DATA data = Record(DRAW_NONE, {20, 20, 80, 70}, color, 5);
        data.targetOwner = L"me";
        data.targetNumber = 9;
        CDrawFocusRect focus(data);
        EXPECT_EQ(focus.GetTargetNumber(), 9);
        DrawOnLayer(canvas, focus);
        EXPECT_EQ(focus.GetPen().lopnStyle, PS_DOT);
        EXPECT_EQ(focus.GetPen().lopnWidth.x, 1);
        int coloured = 0, gaps = 0;
        for (int x = 20; x < 80; ++x) {
            const COLORREF c = PixelAt(canvas.pageLayer, x, 20);
            coloured += c == color;
            gaps += c == kWhite;
        }
        EXPECT_GT(coloured, 20) << std::hex << color;
        EXPECT_GT(gaps, 20) << std::hex << color;
        EXPECT_EQ(PixelAt(canvas.pageLayer, 50, 21), kWhite);  // one unit wide
        EXPECT_EQ(PixelAt(canvas.pageLayer, 50, 45), kWhite);  // hollow
    }
}

}  // namespace
