// The library's exports and the board container: module state, the board's life, the
// see-through paint and the work folder.
#include <QPainter>
#include <QPointer>

#include <filesystem>

#include "BoardFixture.h"
#include "glasspane/board/BoardCommands.h"
#include "glasspane/board/DlgBoardContainer.h"
#include "uikit/DFVCtrl.h"

using namespace glasspane;
namespace fs = std::filesystem;

namespace {

// The widget as the screen composes it over the host: alpha 0 where nothing is painted.
QImage Composed(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

bool FullyTransparent(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
    return true;
}

}  // namespace

TEST_F(DeskBoardTest, ToolsAreStoredAndActionsRunWithoutChangingTheTool)
{
    EXPECT_EQ(Glasspane_GetMaskingColor(), 0xFF00FEu);
    Glasspane_SetDrawTool(DESKTOOL_PEN);
    Drag({100, 100}, {200, 100});
    ASSERT_EQ(ObjectCount(), 1u);

    Glasspane_SetDrawTool(DESKTOOL_UNDO);
    EXPECT_EQ(Glasspane_GetDrawTool(), DESKTOOL_PEN);
    EXPECT_FALSE(Drawing().GetAt(0)->IsVisible());
    Glasspane_SetDrawTool(DESKTOOL_REDO);
    EXPECT_TRUE(Drawing().GetAt(0)->IsVisible());

    Glasspane_SetDrawTool(static_cast<eDesktopDrawTool>(13));
    EXPECT_EQ(Glasspane_GetDrawTool(), DESKTOOL_PEN);
    EXPECT_EQ(Settings().type, DRAW_PEN);

    Glasspane_SetDrawTool(DESKTOOL_FILLED_ELLIPSE);
    EXPECT_EQ(Glasspane_GetDrawTool(), DESKTOOL_FILLED_ELLIPSE);
    EXPECT_EQ(Settings().type, DRAW_FILLED_ELLIPSE);

    Glasspane_SetDrawTool(DESKTOOL_CLEAR_PAGE);
    EXPECT_EQ(Glasspane_GetDrawTool(), DESKTOOL_FILLED_ELLIPSE);
    EXPECT_EQ(ObjectCount(), 0u);
}

TEST_F(DeskBoardTest, ColourAndWidthAreKeptAsSetAndReachTheCanvas)
{
    Glasspane_SetColor(0xFF00FE);
    EXPECT_EQ(Glasspane_GetColor(), 0xFF00FEu);
    EXPECT_EQ(Settings().lineColor, 0xFF01FEu);
    Glasspane_SetLineWidth(7);
    EXPECT_EQ(Glasspane_GetLineWidth(), 7);
    EXPECT_EQ(Settings().width, 7);
    Glasspane_SetCodec(3, 1000);
    Glasspane_SetFPS(30);
    Glasspane_Stop();
    EXPECT_TRUE(Canvas().Container()->isVisible());
}

TEST_F(DeskBoardTest, ASecondCreateDeletesTheFirstBoard)
{
    QPointer<CDlgBoardContainer> first = Canvas().Container();
    ASSERT_EQ(Glasspane_Create(platform::HandleOf(m_host.get()), RECT{10, 20, 410, 320}), 1);
    EXPECT_TRUE(first.isNull());
    ASSERT_EQ(Glasspane_Start(), 1);
    CDlgBoardContainer* second = ActiveBoardCanvas()->Container();
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(second->geometry(), QRect(10, 20, 400, 300));
    m_canvas = ActiveBoardCanvas();
}

TEST_F(DeskBoardTest, ResizeMovesTheBoardAndTheActiveBoardFillsIt)
{
    QWidget otherHost;
    otherHost.resize(700, 500);
    otherHost.show();
    Glasspane_Resize(platform::HandleOf(&otherHost), RECT{50, 40, 650, 440});
    CDlgBoardContainer* container = Canvas().Container();
    EXPECT_EQ(container->parentWidget(), &otherHost);
    EXPECT_EQ(container->geometry(), QRect(50, 40, 600, 400));
    ASSERT_TRUE(PumpUntil([&] { return container->ActiveHost()->size() == QSize(600, 400); }));
    EXPECT_TRUE(container->ActiveHost()->isVisible());
    EXPECT_EQ(container->Boards().size(), 1u);
    EXPECT_EQ(container->ActiveId(), kCommonBoardId);
    Glasspane_Delete();  // before the other host goes
}

TEST_F(DeskBoardTest, AnEmptyBoardIsFullyTransparent)
{
    EXPECT_TRUE(FullyTransparent(Composed(*Canvas().Container())));
    int half = 50;  // the scaled page, and the client beyond it
    ExecuteBoardCommand(&Canvas(), &half, DOCTOOL_ZOOM);
    EXPECT_TRUE(FullyTransparent(Composed(*Canvas().Container())));
    int full = 100;
    ExecuteBoardCommand(&Canvas(), &full, DOCTOOL_ZOOM);
    Glasspane_SetDrawTool(DESKTOOL_PEN);
    Drag({100, 100}, {300, 100});
    const QImage drawn = Composed(*Canvas().Container());
    EXPECT_FALSE(FullyTransparent(drawn));
    EXPECT_EQ(qAlpha(drawn.pixel(300, 300)), 0);
}

TEST_F(DeskBoardTest, BeforeStartTheActiveBoardStaysHiddenAfterAResize)
{
    Glasspane_Delete();
    ASSERT_EQ(Glasspane_Create(platform::HandleOf(m_host.get()), RECT{0, 0, 800, 600}), 1);
    CDlgBoardContainer* container = ActiveBoardCanvas()->Container();
    Glasspane_Resize(HWND(), RECT{0, 0, 500, 400});
    QApplication::processEvents();
    EXPECT_FALSE(container->ActiveHost()->isVisible());
    EXPECT_FALSE(container->isVisible());
    ASSERT_EQ(Glasspane_Start(), 1);
    EXPECT_TRUE(container->ActiveHost()->isVisible());
    EXPECT_EQ(container->ActiveHost()->size(), QSize(500, 400));
    m_canvas = ActiveBoardCanvas();
}

TEST_F(DeskBoardTest, DeleteRemovesTheBoardsFolderAndNoOther)
{
    const fs::path local = m_folder / "local";
    const fs::path own = local / "Glasspane" / "0";
    const fs::path mainBoard = local / "Slatehall" / "0";
    const fs::path elsewhere = m_folder / "elsewhere";
    fs::create_directories(own / "sub");
    fs::create_directories(mainBoard);
    fs::create_directories(elsewhere);
    TestFolder::Write(own / "sub" / "capture.jpg", "x");
    TestFolder::Write(mainBoard / "page.dat", "keep");
    TestFolder::Write(elsewhere / "linked.txt", "keep");
    fs::create_symlink(elsewhere, own / "link");

    Glasspane_Delete();
    EXPECT_FALSE(fs::exists(own));
    EXPECT_EQ(TestFolder::Read(mainBoard / "page.dat"), "keep");
    EXPECT_EQ(TestFolder::Read(elsewhere / "linked.txt"), "keep");
}

TEST_F(DeskBoardTest, AWorkFolderThatIsALinkIsRemovedWithoutItsTarget)
{
    const fs::path local = m_folder / "local";
    const fs::path elsewhere = m_folder / "elsewhere";
    fs::create_directories(elsewhere);
    TestFolder::Write(elsewhere / "kept.txt", "keep");
    fs::create_directories(local / "Glasspane");
    fs::remove_all(local / "Glasspane" / "0");
    fs::create_directory_symlink(elsewhere, local / "Glasspane" / "0");

    Glasspane_Delete();
    EXPECT_FALSE(fs::exists(fs::symlink_status(local / "Glasspane" / "0")));
    EXPECT_EQ(TestFolder::Read(elsewhere / "kept.txt"), "keep");
}
