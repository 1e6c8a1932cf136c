// The page background: the colour dialog, the pick from the page, and the container's
// colour message, on a board made through the exports.
#include <QColorDialog>

#include <optional>

#include "BoardFixture.h"
#include "glasspane/board/DeskMessages.h"
#include "glasspane/board/DlgBoardContainer.h"
#include "glasspane/model/DataContentsItem.h"
#include "platform/ui/ModalService.h"
#include "slatehall/engine/model/ColorKey.h"
#include "slatehall/engine/model/DrawRect.h"

using namespace glasspane;

namespace {

constexpr COLORREF kGreen = 0x00FF00;
constexpr POINT kInsideSquare{150, 130};
constexpr POINT kEmptySpot{400, 400};

COLORREF WorkPixelAt(CViewBoard& canvas, POINT p)
{
    return PixelToColorRef(canvas.GetPageWorkDC()->pixel(p.x, p.y));
}

}  // namespace

class DeskBackgroundTest : public DeskBoardTest {
protected:
    void SetUp() override
    {
        DeskBoardTest::SetUp();
        Glasspane_SetDrawTool(DESKTOOL_FILLED_RECTANGLE);
        Drag({100, 100}, {200, 160});
        ASSERT_EQ(ObjectCount(), 1u);
        m_before = Page().BackgroundColor();
    }

    CDataContentsItem& Page() { return *Canvas().CurrentPage(); }
    void Command(UINT id) { platform::SendMessage(Canvas().GetSafeHwnd(), WM_COMMAND, id, 0); }

    // Opens the colour dialog, answered by choosing `colour` (OK) or by Cancel.
    void RunColourDialog(std::optional<COLORREF> colour)
    {
        platform::ScopedModalAnswerer answer([&](platform::ModalRequest& request) {
            auto* dialog = qobject_cast<QColorDialog*>(request.dialog);
            if (!dialog)
                return IDCANCEL;
            m_offered = ColorRefOf(dialog->currentColor());
            if (!colour)
                return IDCANCEL;
            dialog->setCurrentColor(QColor(GetRValue(*colour), GetGValue(*colour), GetBValue(*colour)));
            dialog->accept();
            return IDOK;
        });
        Command(ID_BACKGROUND_COLOUR);
    }

    static COLORREF ColorRefOf(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

    COLORREF m_before = 0;
    std::optional<COLORREF> m_offered;
};

TEST_F(DeskBackgroundTest, TheColourDialogOffersThePageColourAndOkSetsTheChosenOne)
{
    RunColourDialog(kGreen);
    ASSERT_TRUE(m_offered.has_value()) << "the colour dialog was not shown";
    EXPECT_EQ(*m_offered, m_before);
    EXPECT_EQ(Page().BackgroundColor(), kGreen);
    // The desktop page keeps its see-through base, and its drawing is drawn again.
    EXPECT_EQ(WorkPixelAt(Canvas(), kEmptySpot), kMaskingColor);
    EXPECT_EQ(WorkPixelAt(Canvas(), kInsideSquare), kPenRed);
    EXPECT_EQ(ObjectCount(), 1u);
}

TEST_F(DeskBackgroundTest, CancellingTheColourDialogChangesNothing)
{
    RunColourDialog(std::nullopt);
    ASSERT_TRUE(m_offered.has_value()) << "the colour dialog was not shown";
    EXPECT_EQ(Page().BackgroundColor(), m_before);
    EXPECT_EQ(WorkPixelAt(Canvas(), kInsideSquare), kPenRed);
}

TEST_F(DeskBackgroundTest, PickModeTakesTheClickedPagePixelAndEndsWithTheClick)
{
    Command(ID_PICK_BACKGROUND);
    ASSERT_TRUE(Canvas().IsPickMode());
    PressAt(kInsideSquare);
    ReleaseAt(kInsideSquare);
    EXPECT_FALSE(Canvas().IsPickMode());
    EXPECT_EQ(Page().BackgroundColor(), kPenRed);
    EXPECT_EQ(ObjectCount(), 1u) << "a pick must not reach the drawing tool";

    // The next click draws again.
    Drag({300, 300}, {340, 340});
    EXPECT_EQ(ObjectCount(), 2u);
}

TEST_F(DeskBackgroundTest, APickOnASeeThroughPixelStaysOnTheBoard)
{
    platform::SendMessage(Canvas().Container()->GetSafeHwnd(), UM_BOARD_BACKCOLOR, kGreen, 0);
    ASSERT_EQ(Page().BackgroundColor(), kGreen);
    Glasspane_SetDrawTool(DESKTOOL_SELECT);  // with the select tool see-through clicks pass on
    Command(ID_PICK_BACKGROUND);
    PressAt(kEmptySpot);
    ReleaseAt(kEmptySpot);
    EXPECT_FALSE(Canvas().IsPickMode());
    EXPECT_EQ(Page().BackgroundColor(), kMaskingColor);
}

TEST_F(DeskBackgroundTest, APickOutsideThePageEndsPickModeWithoutAColour)
{
    Command(ID_PICK_BACKGROUND);
    const QPoint off(1, 1);  // in the margin left of and above the page
    ASSERT_LT(Canvas().ClientToDoc({off.x(), off.y()}).x, 0);
    SendMouse(QEvent::MouseButtonPress, off, Qt::LeftButton, Qt::LeftButton);
    SendMouse(QEvent::MouseButtonRelease, off, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(Canvas().IsPickMode());
    EXPECT_EQ(Page().BackgroundColor(), m_before);
}

TEST_F(DeskBackgroundTest, TheContainersColourMessageRedrawsThePageAndKeepsItSeeThrough)
{
    // Past the undo limit the oldest object (the red square) is fixed into the page.
    Glasspane_SetColor(kGreen);
    const std::size_t cap = Drawing().Policy().historyCap;
    for (std::size_t i = 0; i < cap; ++i) {
        auto square = std::make_unique<CDrawRect>(Settings());
        const LONG x = 1000 + static_cast<LONG>(i % 50) * 20;
        const LONG y = 1000 + static_cast<LONG>(i / 50) * 20;
        square->SetRect(RECT{x, y, x + 10, y + 10});
        Canvas().AddObject(std::move(square));
    }
    ASSERT_EQ(ObjectCount(), cap);

    const LRESULT result =
        platform::SendMessage(Canvas().Container()->GetSafeHwnd(), UM_BOARD_BACKCOLOR, 0x123456, 0);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(Page().BackgroundColor(), 0x123456u);
    EXPECT_EQ(WorkPixelAt(Canvas(), kEmptySpot), kMaskingColor);
    EXPECT_EQ(WorkPixelAt(Canvas(), {1005, 1005}), kGreen) << "the page's objects are drawn again";
    EXPECT_EQ(WorkPixelAt(Canvas(), kInsideSquare), kPenRed) << "an object fixed into the page is kept";
}
