// Storing and loading the seven stored classes: every field comes back, other classes
// are stored as CDrawObj, and malformed input loads nothing.
#include <gtest/gtest.h>

#include <QBuffer>

#include <cstring>
#include <typeinfo>

#include "DeskTestSupport.h"
#include "slatehall/engine/model/DrawFocusRect.h"
#include "slatehall/engine/model/DrawHistoryRecords.h"
#include "slatehall/engine/model/DrawObjArchive.h"
#include "slatehall/engine/model/DrawObjectFactory.h"
#include "slatehall/engine/model/DrawPictures.h"
#include "slatehall/engine/model/DrawPoly.h"
#include "slatehall/engine/model/DrawRect.h"
#include "slatehall/engine/model/DrawText.h"

namespace {

using namespace glasspane;

QByteArray Stored(CDrawObj& obj)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(obj.WriteTo(buffer));
    return bytes;
}

std::unique_ptr<CDrawObj> Loaded(const QByteArray& bytes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return ReadDrawObject(buffer, DesktopDrawPolicy());
}

void ExpectSameBase(const CDrawObj& a, const CDrawObj& b)
{
    EXPECT_EQ(a.GetRect(), b.GetRect());
    EXPECT_EQ(a.GetBounds(), b.GetBounds());
    EXPECT_EQ(a.IsVisible(), b.IsVisible());
    EXPECT_EQ(a.IsErased(), b.IsErased());
    EXPECT_EQ(a.IsDrawing(), b.IsDrawing());
    EXPECT_EQ(a.GetOwner(), b.GetOwner());
    EXPECT_EQ(a.GetNumber(), b.GetNumber());
    EXPECT_EQ(a.GetTargetOwner(), b.GetTargetOwner());
    EXPECT_EQ(a.GetTargetNumber(), b.GetTargetNumber());
    EXPECT_EQ(a.IsPenOn(), b.IsPenOn());
    EXPECT_EQ(a.GetPen().lopnWidth, b.GetPen().lopnWidth);
    EXPECT_EQ(a.GetLineColor(), b.GetLineColor());
    EXPECT_EQ(a.IsBrushOn(), b.IsBrushOn());
    EXPECT_EQ(a.GetFillColor(), b.GetFillColor());
    EXPECT_EQ(a.GetKind(), b.GetKind());
}

TEST(DrawObjArchive, TheSevenStoredClassesComeBackWhole)
{
    std::vector<std::unique_ptr<CDrawObj>> objects;
    objects.push_back(CreateDrawObject(DeskRecord(DRAW_FILLED_HEXAGON, {30, 40, 10, 5}, kRed, 7, kBlue)));
    auto stroke = std::make_unique<CDrawPoly>(DeskRecord(DRAW_PEN, {1, 2, 1, 2}, 0x123456, 3));
    for (int i = 0; i < 1500; ++i)
        stroke->AddPoint({i, -i / 3});
    stroke->RecalcBounds();
    stroke->BeginDrawing();
    objects.push_back(std::move(stroke));
    stDRAW_DATA text = DeskRecord(DRAW_TEXT, {5, 6, 5, 6}, 0x00AA00);
    text.text = L"두 줄\nsecond line";
    text.font.lfHeight = -17;
    text.font.lfWeight = FW_BOLD;
    text.font.lfItalic = 1;
    text.font.lfFaceName[0] = u'A';
    text.font.lfFaceName[1] = u'b';
    objects.push_back(CreateDrawObject(text));
    stDRAW_DATA mark = DeskRecord(DRAW_MARK, {9, 9, 9, 9});
    mark.imagePath = L"Skins\\icon\\Marking.bmp";
    objects.push_back(CreateDrawObject(mark));
    stDRAW_DATA erase = DeskRecord(DRAW_ERASER_OBJECT, {1, 1, 50, 50});
    erase.targetOwner = L"someone";
    erase.targetNumber = 77;
    objects.push_back(CreateDrawObject(erase));
    stDRAW_DATA move = erase;
    move.type = DRAW_MOVE_OBJECT;
    move.dx = -12;
    move.dy = 34;
    objects.push_back(CreateDrawObject(move));
    objects.push_back(std::make_unique<CDrawObj>(RECT{3, 4, 5, 6}));

    for (auto& obj : objects) {
        ASSERT_NE(obj, nullptr);
        obj->AssignOwner(L"owner", 4242);
        obj->SetErased(TRUE);
        obj->SetVisible(FALSE);
        auto back = Loaded(Stored(*obj));
        ASSERT_NE(back, nullptr) << obj->GetRuntimeClass()->className;
        const CDrawObj& loaded = *back;
        const CDrawObj& stored = *obj;
        EXPECT_EQ(typeid(loaded), typeid(stored));
        EXPECT_EQ(back->GetRuntimeClass(), obj->GetRuntimeClass());
        EXPECT_EQ(&back->Policy(), &DesktopDrawPolicy());
        ExpectSameBase(*back, *obj);
    }
    EXPECT_EQ(static_cast<CDrawRect&>(*Loaded(Stored(*objects[0]))).GetShape(), SHAPE_FILLED_HEXAGON);
    auto points = Loaded(Stored(*objects[1]));
    const auto& original = static_cast<CDrawPoly&>(*objects[1]);
    const auto& loaded = static_cast<CDrawPoly&>(*points);
    EXPECT_EQ(loaded.GetStroke(), STROKE_PEN);
    ASSERT_EQ(loaded.GetPointCount(), 1500);
    EXPECT_TRUE(std::equal(original.GetPoints().begin(), original.GetPoints().end(), loaded.GetPoints().begin()));
    auto loadedText = Loaded(Stored(*objects[2]));
    EXPECT_EQ(static_cast<CDrawText&>(*loadedText).GetText(), text.text);
    EXPECT_EQ(std::memcmp(&static_cast<CDrawText&>(*loadedText).GetFont(), &text.font, sizeof(LOGFONTW)), 0);
    EXPECT_EQ(static_cast<CDrawMark&>(*Loaded(Stored(*objects[3]))).GetImagePath(), mark.imagePath);
    auto loadedMove = Loaded(Stored(*objects[5]));
    EXPECT_EQ(static_cast<CDrawMoveObj&>(*loadedMove).GetDx(), -12);
    EXPECT_EQ(static_cast<CDrawMoveObj&>(*loadedMove).GetDy(), 34);
    EXPECT_EQ(static_cast<CDrawMoveObj&>(*loadedMove).GetTarget(), nullptr) << "the target is a pointer: not stored";
}

TEST(DrawObjArchive, OtherClassesAreStoredAsCDrawObj)
{
    stDRAW_DATA record = DeskRecord(0, {1, 2, 30, 40}, kRed);
    CDrawFocusRect focus(record);
    EXPECT_STREQ(focus.GetRuntimeClass()->className, "CDrawObj");
    auto back = Loaded(Stored(focus));
    ASSERT_NE(back, nullptr);
    const CDrawObj& loaded = *back;
    EXPECT_EQ(typeid(loaded), typeid(CDrawObj));
    EXPECT_EQ(back->GetRect(), (RECT{1, 2, 30, 40}));
}

TEST(DrawObjArchive, MalformedInputLoadsNothing)
{
    auto stroke = std::make_unique<CDrawPoly>(DeskRecord(DRAW_PEN, {1, 2, 1, 2}));
    for (int i = 0; i < 40; ++i)
        stroke->AddPoint({i, i});
    stDRAW_DATA text = DeskRecord(DRAW_TEXT, {5, 6, 5, 6});
    text.text = L"some text";
    auto textObj = CreateDrawObject(text);
    for (CDrawObj* obj : {static_cast<CDrawObj*>(stroke.get()), textObj.get()}) {
        const QByteArray whole = Stored(*obj);
        for (qsizetype length = 0; length < whole.size(); ++length)
            EXPECT_EQ(Loaded(whole.left(length)), nullptr) << "cut at " << length;
    }

    QByteArray unknown = Stored(*stroke);
    unknown[3] = 'X';  // "CDrXwPoly"
    EXPECT_EQ(Loaded(unknown), nullptr);

    QByteArray schema = Stored(*stroke);
    schema[1 + 9] = 1;  // schema 1 of CDrawPoly
    EXPECT_EQ(Loaded(schema), nullptr);

    // A point count far past what follows fails at once without allocating for it.
    QByteArray huge = Stored(*stroke);
    const qsizetype countAt = huge.size() - 40 * 8 - 4;
    huge[countAt + 3] = 0x7F;
    EXPECT_EQ(Loaded(huge), nullptr);
}

}  // namespace
