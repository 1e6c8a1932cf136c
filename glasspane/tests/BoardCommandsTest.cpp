// The desktop board's command dispatcher on a real board and on a canvas without a page,
// and the zoom mapping of the canvas.
#include <QFile>
#include <QImageReader>
#include <QObject>

#include <filesystem>

#include "BoardFixture.h"
#include "glasspane/board/BoardCommands.h"
#include "glasspane/board/DeskZoom.h"
#include "glasspane/model/DeskDrawTypes.h"
#include "platform/TextCodec.h"
#include "platform/ui/Messages.h"
#include "slatehall/engine/model/DrawTypes.h"

using namespace glasspane;

namespace {

// Counts the paints a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

int Command(CViewBoard* canvas, UINT command, void* argument = nullptr)
{
    return ExecuteBoardCommand(canvas, argument, command);
}

}  // namespace

TEST_F(DeskBoardTest, CommandsOutsideTheRangeDoNothing)
{
    Command(&Canvas(), DOCTOOL_RECTANGLE);
    for (UINT command : {3u, 59u}) {
        EXPECT_EQ(Command(&Canvas(), command), 0) << command;
        EXPECT_EQ(Settings().type, DRAW_RECTANGLE) << command;
    }
    EXPECT_EQ(ExecuteBoardCommand(nullptr, nullptr, DOCTOOL_PEN), 0);
}

TEST_F(DeskBoardTest, ToolCommandsSelectTheirDrawTypes)
{
    const struct {
        UINT command;
        int type;
    } cases[] = {
        {DOCTOOL_PEN, DRAW_PEN},           {DOCTOOL_LINE, DRAW_LINE},
        {DOCTOOL_FILLED_ELLIPSE, DRAW_FILLED_ELLIPSE}, {DOCTOOL_ERASER_PEN, DRAW_ERASER_PEN},
        {DOCTOOL_TRIANGLE, DRAW_TRIANGLE}, {DOCTOOL_FILLED_HEXAGON, DRAW_FILLED_HEXAGON},
        {DOCTOOL_DASHED_LINE, glasspane::DRAW_DASHED_LINE}, {DOCTOOL_SELECT, DRAW_NONE},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Command(&Canvas(), c.command), 1) << c.command;
        EXPECT_EQ(Settings().type, c.type) << c.command;
    }
    EXPECT_EQ(glasspane::DRAW_DASHED_LINE, 44);
}

TEST_F(DeskBoardTest, PenColourNeverBecomesSeeThrough)
{
    const struct {
        COLORREF chosen;
        COLORREF stored;
    } cases[] = {{0xFF00FF, 0xFF01FF}, {0xFF00FE, 0xFF01FE}, {0x00FF00, 0x00FF00}};
    for (const auto& c : cases) {
        COLORREF colour = c.chosen;
        EXPECT_EQ(Command(&Canvas(), DOCTOOL_PEN_COLOR, &colour), 1);
        EXPECT_EQ(Settings().lineColor, c.stored) << std::hex << c.chosen;
    }
    EXPECT_EQ(Command(&Canvas(), DOCTOOL_PEN_COLOR), 0);  // no colour given
    int width = 9;
    EXPECT_EQ(Command(&Canvas(), DOCTOOL_PEN_WIDTH, &width), 1);
    EXPECT_EQ(Settings().width, 9);
}

TEST_F(DeskBoardTest, ZoomRepaintsOnlyForANewPositiveValue)
{
    // The board's own repaint after its start is not what is checked here.
    platform::KillTimer(Canvas().GetSafeHwnd(), 1);
    Canvas().repaint();  // nothing left pending
    PaintCounter paints(&Canvas());
    const int current = Settings().zoom;
    for (int zoom : {0, -1, current}) {
        EXPECT_EQ(Command(&Canvas(), DOCTOOL_ZOOM, &zoom), 1);
        EXPECT_EQ(Settings().zoom, current);
    }
    // A paint asked for now arrives within this window, as the last step shows.
    EXPECT_FALSE(PumpUntil([&] { return paints.count > 0; }, std::chrono::milliseconds(300)));
    int fit = kZoomFitPage;
    EXPECT_EQ(Command(&Canvas(), DOCTOOL_ZOOM, &fit), 1);
    EXPECT_EQ(Settings().zoom, kZoomFitPage);
    EXPECT_TRUE(PumpUntil([&] { return paints.count > 0; }, std::chrono::seconds(5)));
}

// A saved page is the page as the person saw it: the see-through parts are transparent
// in a PNG and white in a JPEG, never the masking colour.
TEST_F(DeskBoardTest, SaveToAPathWritesTheWorkingBufferInTheFormatOfItsExtension)
{
    Command(&Canvas(), DOCTOOL_PEN);
    Drag({100, 100}, {300, 200});
    const struct {
        const char* name;
        QByteArray format;
        QRgb seeThrough;
        bool exact;
    } cases[] = {{"page.png", "png", qRgba(0, 0, 0, 0), true}, {"page.jpg", "jpeg", qRgb(255, 255, 255), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path file = m_folder / c.name;
        std::wstring path = platform::FromUtf8(file.string());
        ASSERT_EQ(Command(&Canvas(), DESKCMD_SAVE_PAGE_TO, path.data()), 1);
        QImageReader reader(QString::fromStdString(file.string()));
        EXPECT_EQ(reader.format(), c.format);
        const QImage saved = reader.read().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(saved.size(), QSize(3000, 3000));
        const QColor pen = saved.pixelColor(200, 150);  // the fixture's red pen
        EXPECT_TRUE(pen.red() > 220 && pen.green() < 40 && pen.blue() < 40) << pen.name().toStdString();
        const QRgb seeThrough = saved.pixel(2000, 2000);
        if (c.exact) {
            EXPECT_EQ(seeThrough, c.seeThrough);
        } else {
            EXPECT_GT(qRed(seeThrough), 245);
            EXPECT_GT(qGreen(seeThrough), 245);
            EXPECT_GT(qBlue(seeThrough), 245);
        }
    }

    const std::filesystem::path unknown = m_folder / "page.xyz";
    std::wstring unknownPath = platform::FromUtf8(unknown.string());
    EXPECT_EQ(Command(&Canvas(), DESKCMD_SAVE_PAGE_TO, unknownPath.data()), 0);
    EXPECT_FALSE(std::filesystem::exists(unknown));
    EXPECT_EQ(Command(&Canvas(), DESKCMD_SAVE_PAGE_TO), 0);  // no path
}

// A canvas whose board has no page data: every command that needs the page refuses.
TEST(DeskCommandsWithoutPage, CommandsThatNeedThePageReturnZero)
{
    const PrivateLocalData local;
    CViewBoard canvas;
    canvas.resize(400, 300);
    canvas.InitBoardView(nullptr, L"NoPages", L"NoPages");
    ASSERT_EQ(canvas.CurrentPage(), nullptr);
    ASSERT_NE(canvas.GetDrawData(), nullptr);

    EXPECT_EQ(ExecuteBoardCommand(&canvas, nullptr, DOCTOOL_PEN), 0);
    EXPECT_EQ(canvas.GetDrawData()->type, DRAW_PEN);  // selected all the same

    std::wstring caption = L"Capture";
    int window = 0;
    const struct {
        UINT command;
        void* argument;
    } cases[] = {
        {DOCTOOL_SCREEN_CAPTURE, nullptr}, {DOCTOOL_SCREEN_CAPTURE_ALT, nullptr},
        {DOCTOOL_CAPTURE_NEW_PAGE, caption.data()}, {DOCTOOL_CAPTURE_NEW_PAGE_ALT, &window},
        {DESKCMD_CAPTURE_HIDDEN, nullptr}, {DOCTOOL_UNDO, nullptr}, {DOCTOOL_REDO, nullptr},
        {DOCTOOL_SAVE_PAGE_IMAGE, nullptr}, {DOCTOOL_CLEAR_PAGE, nullptr},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExecuteBoardCommand(&canvas, c.argument, c.command), 0) << c.command;
        EXPECT_EQ(canvas.GetDrawData()->type, DRAW_PEN) << c.command;
    }
    DeleteDrawData();
}

TEST(DeskZoom, FitPageAtEightHundredBySixHundred)
{
    const DeskZoomMapping m = ComputeDeskZoom(800, 600, QSize(3000, 3000), kZoomFitPage);
    EXPECT_EQ(m.zoomX, 20);
    EXPECT_EQ(m.zoomY, 20);
    EXPECT_EQ(m.scaledWidth, 602);
    EXPECT_EQ(m.scaledHeight, 600);
    EXPECT_EQ(m.originX, -500);
    // The page point at the origin's right shows at the client's left edge.
    EXPECT_EQ(DeskDocToClient(m, POINT{-500, -5}).x, 0);
    const POINT back = DeskClientToDoc(m, DeskDocToClient(m, POINT{1500, 1500}));
    EXPECT_NEAR(back.x, 1500, 5);
    EXPECT_NEAR(back.y, 1500, 5);
}

TEST(DeskZoom, HundredShowsThePageOneToOneFromTheMargin)
{
    const DeskZoomMapping m = ComputeDeskZoom(800, 600, QSize(3000, 3000), 100);
    EXPECT_EQ(m.effectiveZoom, 100);
    EXPECT_EQ(m.originX, -5);
    EXPECT_EQ(DeskDocToClient(m, POINT{100, 100}).x, 105);
}
