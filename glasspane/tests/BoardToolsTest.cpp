// The desktop board's tools under real mouse input on a board made through the exports.
#include <QPushButton>

#include "BoardFixture.h"
#include "glasspane/board/BoardCommands.h"
#include "glasspane/board/DeskZoom.h"
#include "glasspane/board/TextTool.h"
#include "glasspane/board/ToolObj.h"
#include "slatehall/engine/model/ColorKey.h"
#include "slatehall/engine/model/DrawPoly.h"
#include "slatehall/engine/model/DrawTypes.h"
#include "uikit/ColorButton.h"
#include "uikit/ColourPopup.h"
#include "uikit/EditTextEx.h"
#include "slatehall/engine/tools/popups/DlgDocTextFont.h"
#include "slatehall/engine/tools/popups/DlgDocText.h"

using namespace glasspane;

namespace {

COLORREF WorkPixel(CViewBoard& canvas, POINT p)
{
    return PixelToColorRef(canvas.GetPageWorkDC()->pixel(p.x, p.y));
}

const CDrawPoly& PolyAt(CObjectDrawing& drawing, std::size_t index)
{
    return dynamic_cast<const CDrawPoly&>(*drawing.GetAt(index));
}

}  // namespace

TEST_F(DeskBoardTest, AShapeClickWithoutADragStoresAZeroSizeShape)
{
    Glasspane_SetDrawTool(DESKTOOL_RECTANGLE);
    PressAt({200, 200});
    ReleaseAt({200, 200});
    ASSERT_EQ(ObjectCount(), 1u);
    const CDrawObj& shape = *Drawing().GetAt(0);
    EXPECT_EQ(shape.GetKind(), DRAW_RECTANGLE);
    const RECT r = shape.GetRect();
    EXPECT_EQ(r.right - r.left, 0);
    EXPECT_EQ(r.bottom - r.top, 0);
    const RECT b = shape.GetBounds();
    EXPECT_EQ(b.right - b.left, 4);
    EXPECT_EQ(b.bottom - b.top, 4);
}

TEST_F(DeskBoardTest, ADraggedShapeIsDrawnIntoThePageWhereItWasDragged)
{
    Glasspane_SetColor(0xFF0000);  // blue
    Glasspane_SetDrawTool(DESKTOOL_FILLED_RECTANGLE);
    Drag({100, 100}, {200, 160});
    ASSERT_EQ(ObjectCount(), 1u);
    const RECT r = Drawing().GetAt(0)->GetRect();
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.bottom, 160);
    EXPECT_EQ(WorkPixel(Canvas(), {150, 130}), 0xFF0000u);
    EXPECT_EQ(WorkPixel(Canvas(), {250, 130}), kMaskingColor);
    EXPECT_TRUE(Canvas().LiveObjects().empty());
}

TEST_F(DeskBoardTest, PenClicksAndRepeatedPoints)
{
    Glasspane_SetDrawTool(DESKTOOL_PEN);
    PressAt({300, 300});
    ReleaseAt({300, 300});
    ASSERT_EQ(ObjectCount(), 1u);
    EXPECT_EQ(PolyAt(Drawing(), 0).GetPointCount(), 3);

    PressAt({400, 300});
    MoveTo({410, 300});
    const int afterMove = PolyAt(Drawing(), 1).GetPointCount();
    MoveTo({410, 300});
    MoveTo({410, 300});
    EXPECT_EQ(PolyAt(Drawing(), 1).GetPointCount(), afterMove);
    ReleaseAt({420, 300});
    // A finished stroke of more than three points is a Bezier chain: 3n + 1 points.
    const int points = PolyAt(Drawing(), 1).GetPointCount();
    EXPECT_TRUE(points <= 3 || points % 3 == 1) << points;
    EXPECT_EQ(WorkPixel(Canvas(), {405, 300}), kPenRed);
}

TEST_F(DeskBoardTest, TheEraserPenErasesFromItsFirstPress)
{
    Glasspane_SetLineWidth(10);
    Glasspane_SetDrawTool(DESKTOOL_PEN);
    Drag({100, 400}, {500, 400});
    ASSERT_EQ(WorkPixel(Canvas(), {300, 400}), kPenRed);
    Glasspane_SetDrawTool(DESKTOOL_ERASER_PEN);
    PressAt({300, 400});
    EXPECT_EQ(WorkPixel(Canvas(), {300, 400}), kMaskingColor);
    ReleaseAt({300, 400});
    EXPECT_EQ(ObjectCount(), 2u);
    EXPECT_EQ(WorkPixel(Canvas(), {150, 400}), kPenRed);
}

TEST_F(DeskBoardTest, TheAreaEraserClearsItsRectangle)
{
    Glasspane_SetLineWidth(10);
    Glasspane_SetDrawTool(DESKTOOL_PEN);
    Drag({100, 400}, {500, 400});
    Glasspane_SetDrawTool(DESKTOOL_ERASER_AREA);
    Drag({250, 350}, {350, 450});
    EXPECT_EQ(WorkPixel(Canvas(), {300, 400}), kMaskingColor);
    EXPECT_EQ(WorkPixel(Canvas(), {150, 400}), kPenRed);
    Glasspane_SetDrawTool(DESKTOOL_UNDO);
    EXPECT_EQ(WorkPixel(Canvas(), {300, 400}), kPenRed);
}

TEST_F(DeskBoardTest, TextIsStoredOnlyWhenSomethingWasTyped)
{
    ASSERT_EQ(ExecuteBoardCommand(&Canvas(), nullptr, DOCTOOL_TEXT), 1);
    auto* text = dynamic_cast<CToolText*>(FindTool(DRAW_TEXT));
    ASSERT_NE(text, nullptr);

    PressAt({200, 200});
    ReleaseAt({200, 200});
    ASSERT_NE(text->Popup(), nullptr);
    EXPECT_TRUE(Canvas().IsFontBarShown());
    text->FinishTextEdit();
    EXPECT_EQ(ObjectCount(), 0u);
    EXPECT_FALSE(Canvas().IsFontBarShown());

    PressAt({200, 300});
    ReleaseAt({200, 300});
    ASSERT_NE(text->Popup(), nullptr);
    ASSERT_NE(text->Popup()->Editor(), nullptr);
    text->Popup()->Editor()->setPlainText("Hello");
    text->FinishTextEdit();
    ASSERT_EQ(ObjectCount(), 1u);
    EXPECT_EQ(Drawing().GetAt(0)->GetKind(), DRAW_TEXT);
}

// Text coloured in the masking colour from the font bar is drawn in the stand-in colour, as
// a pen is: it stays visible and takes clicks.
TEST_F(DeskBoardTest, TextInTheMaskingColourStaysVisible)
{
    ASSERT_EQ(ExecuteBoardCommand(&Canvas(), nullptr, DOCTOOL_TEXT), 1);
    auto* text = dynamic_cast<CToolText*>(FindTool(DRAW_TEXT));
    ASSERT_NE(text, nullptr);
    PressAt({200, 300});
    ReleaseAt({200, 300});
    ASSERT_NE(text->Popup(), nullptr);
    ASSERT_NE(Canvas().FontBar(), nullptr);
    // The colour popup's answer to the font bar's colour button.
    CColorButton& colour = Canvas().FontBar()->ColourButton();
    platform::SendMessage(colour.GetSafeHwnd(), WM_COLORPICK_ACCEPTED, kMaskingColor, 0);
    text->Popup()->Editor()->setPlainText("MMMMMMMM");
    text->FinishTextEdit();
    ASSERT_EQ(ObjectCount(), 1u);
    const QImage* page = Canvas().GetPageWorkDC();
    ASSERT_NE(page, nullptr);
    int inked = 0;
    for (int y = 290; y < 380; ++y)
        for (int x = 190; x < 500; ++x)
            if (PixelToColorRef(page->pixel(x, y)) != kMaskingColor)
                ++inked;
    EXPECT_GT(inked, 50) << "the text left no visible pixel";
}

TEST_F(DeskBoardTest, AClickOffThePageReachesNoTool)
{
    int fit = kZoomFitPage;  // 602 x 600 centred: the client's left 99 pixels show no page
    ASSERT_EQ(ExecuteBoardCommand(&Canvas(), &fit, DOCTOOL_ZOOM), 1);
    Glasspane_SetDrawTool(DESKTOOL_PEN);
    SendMouse(QEvent::MouseButtonPress, QPoint(20, 300), Qt::LeftButton, Qt::LeftButton);
    SendMouse(QEvent::MouseButtonRelease, QPoint(20, 300), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(ObjectCount(), 0u);
    EXPECT_FALSE(Canvas().IsButtonHeld());
    SendMouse(QEvent::MouseButtonPress, QPoint(400, 300), Qt::LeftButton, Qt::LeftButton);
    SendMouse(QEvent::MouseButtonRelease, QPoint(400, 300), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(ObjectCount(), 1u);
}

// With the select tool a press on a see-through pixel belongs to the window beneath the
// board; a drawing tool takes every press over the page.
TEST_F(DeskBoardTest, SelectToolPassesPressesOnSeeThroughPixels)
{
    auto* beneath = new QPushButton("beneath", m_host.get());
    beneath->setGeometry(0, 0, 800, 600);
    beneath->show();
    Canvas().Container()->raise();
    int clicks = 0;
    QObject::connect(beneath, &QPushButton::clicked, [&] { ++clicks; });

    Glasspane_SetDrawTool(DESKTOOL_SELECT);
    PressAt({300, 300});
    ReleaseAt({300, 300});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(ObjectCount(), 0u);

    Glasspane_SetDrawTool(DESKTOOL_PEN);
    PressAt({300, 300});
    ReleaseAt({300, 300});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(ObjectCount(), 1u);
}

TEST_F(DeskBoardTest, LosingFocusEndsAStroke)
{
    Glasspane_SetDrawTool(DESKTOOL_PEN);
    PressAt({100, 100});
    MoveTo({150, 120});
    ASSERT_TRUE(Canvas().IsButtonHeld());
    QFocusEvent focusOut(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(&Canvas(), &focusOut);
    EXPECT_FALSE(Canvas().IsButtonHeld());
    ASSERT_EQ(ObjectCount(), 1u);
    const int points = PolyAt(Drawing(), 0).GetPointCount();
    MoveTo({200, 150});
    EXPECT_EQ(PolyAt(Drawing(), 0).GetPointCount(), points);
}

// Past the history cap the oldest objects are fixed into the page. An eraser stroke fixed
// there keeps only what lay under it when it was drawn: an object drawn after it inside
// its bounds, then erased, moved or undone, leaves no piece on the page.
TEST_F(DeskBoardTest, ObjectsDrawnAfterAnEraserFixedIntoThePageLeaveNoPiece)
{
    enum class Change { Erase, Move, Undo };
    // A filled square: drawn again over itself it changes no pixel.
    auto square = [this] {
        Glasspane_SetColor(kPenRed);
        Glasspane_SetDrawTool(DESKTOOL_FILLED_RECTANGLE);
        Drag({580, 480}, {620, 520});
    };
    const RECT newerLine{220, 370, 280, 370};  // inside the eraser's bounds, off its path
    for (const Change change : {Change::Erase, Change::Move, Change::Undo}) {
        SCOPED_TRACE(static_cast<int>(change));
        if (change != Change::Erase) {
            ASSERT_EQ(Glasspane_Create(platform::HandleOf(m_host.get()), RECT{0, 0, 800, 600}), 1);
            ASSERT_EQ(Glasspane_Start(), 1);
            m_canvas = ActiveBoardCanvas();
            ASSERT_NE(m_canvas, nullptr);
            ASSERT_TRUE(PumpUntil([this] { return m_canvas->isVisible() && m_canvas->width() == 800; }));
            Glasspane_SetColor(kPenRed);
        }
        const std::size_t cap = Drawing().Policy().historyCap;
        Glasspane_SetLineWidth(10);
        Glasspane_SetDrawTool(DESKTOOL_PEN);
        Drag({100, 300}, {500, 300});  // older than the eraser, which cuts it
        Glasspane_SetLineWidth(20);
        Glasspane_SetDrawTool(DESKTOOL_ERASER_PEN);
        Drag({200, 200}, {400, 400});
        Glasspane_SetLineWidth(4);
        square();
        // The page without the newer object, rebuilt from its objects as every change is.
        Glasspane_SetDrawTool(DESKTOOL_UNDO);
        Glasspane_SetDrawTool(DESKTOOL_REDO);
        const QImage without = Canvas().GetPageWorkDC()->copy();
        ASSERT_EQ(PixelToColorRef(without.pixel(300, 300)), kMaskingColor);  // erased
        ASSERT_EQ(PixelToColorRef(without.pixel(150, 300)), kPenRed);

        while (ObjectCount() < cap - 1)
            square();
        Glasspane_SetColor(0xFF0000);  // blue
        Glasspane_SetDrawTool(DESKTOOL_PEN);
        Drag({newerLine.left, newerLine.top}, {newerLine.right, newerLine.bottom});
        const CDrawObj* newer = Drawing().GetAt(Drawing().GetCount() - 1);
        ASSERT_EQ(WorkPixel(Canvas(), {250, 370}), 0xFF0000u);
        square();
        square();  // fixes the eraser into the page, the blue line still drawn
        ASSERT_EQ(ObjectCount(), cap);
        ASSERT_EQ(Drawing().GetAt(cap - 3), newer);
        ASSERT_EQ(Drawing().GetAt(0)->GetKind(), DRAW_FILLED_RECTANGLE);  // the eraser is gone

        QImage expected = without;
        switch (change) {
        case Change::Erase:
            ASSERT_EQ(ExecuteBoardCommand(&Canvas(), nullptr, DOCTOOL_ERASER_OBJECT), 1);
            PressAt({250, 370});
            ReleaseAt({250, 370});
            ASSERT_TRUE(newer->IsErased());
            break;
        case Change::Move: {
            Glasspane_SetDrawTool(DESKTOOL_MOVE_OBJECT);
            Drag({250, 370}, {250, 970});
            const RECT moved = newer->GetBounds();
            ASSERT_GT(moved.top, 900);
            EXPECT_EQ(WorkPixel(Canvas(), {250, 970}), 0xFF0000u);
            // The moved line is where it was taken to; everything else as without it.
            QPainter(&expected).drawImage(QPoint(moved.left, moved.top),
                                          Canvas().GetPageWorkDC()->copy(moved.left, moved.top,
                                                                         moved.right - moved.left,
                                                                         moved.bottom - moved.top));
            break;
        }
        case Change::Undo:
            for (int step = 0; step < 3; ++step)  // two squares, then the blue line
                Glasspane_SetDrawTool(DESKTOOL_UNDO);
            ASSERT_FALSE(newer->IsVisible());
            break;
        }
        const QImage page = Canvas().GetPageWorkDC()->copy();
        EXPECT_EQ(PixelToColorRef(page.pixel(250, 370)), kMaskingColor);
        EXPECT_TRUE(page == expected);
    }
}
