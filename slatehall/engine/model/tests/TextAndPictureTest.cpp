// Text objects and the picture objects (captures and stamps) read from files.
#include <gtest/gtest.h>

#include <QFontMetrics>

#include "ModelTestSupport.h"
#include "testing/PlantedFifo.h"
#include "testing/TestFolder.h"
#include "slatehall/engine/model/DrawPictures.h"
#include "slatehall/engine/model/DrawText.h"
#include "slatehall/engine/model/DrawTypes.h"

namespace {

LOGFONTW Font(int pixelHeight)
{
    LOGFONTW font{};
    font.lfHeight = -pixelHeight;
    font.lfWeight = FW_NORMAL;
    const char16_t face[] = u"DejaVu Sans";
    std::copy(std::begin(face), std::end(face), font.lfFaceName);
    return font;
}

stDRAW_DATA TextRecord(const std::wstring& text, RECT rect, COLORREF color)
{
    stDRAW_DATA data = Record(DRAW_TEXT, rect, color);
    data.font = Font(20);
    data.text = text;
    return data;
}

bool AnyPixelNear(const QImage& image, const RECT& area, COLORREF color)
{
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (PixelNear(image, x, y, color, 60))
                return true;
    return false;
}

TEST(TextObjectTest, TextFromAPointGrowsToItsMeasuredSizeAtFirstDrawing)
{
    TestCanvas canvas(300, 100);
    CDrawText text(TextRecord(L"Hello board", {10, 10, 10, 10}, kRed));
    EXPECT_EQ(text.GetBounds(), (RECT{8, 8, 12, 12}));
    DrawOnLayer(canvas, text);
    const RECT& r = text.GetRect();
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 10);
    EXPECT_GT(r.right - r.left, 60);
    EXPECT_GE(r.bottom - r.top, 20);
    EXPECT_LT(r.bottom - r.top, 40);
    EXPECT_EQ(text.GetBounds(), r);
    EXPECT_TRUE(AnyPixelNear(canvas.pageLayer, r, kRed));
    EXPECT_FALSE(AnyPixelNear(canvas.pageLayer, {r.right + 2, 0, 300, 100}, kRed));
    EXPECT_FALSE(AnyPixelNear(canvas.pageLayer, {0, r.bottom + 2, 300, 100}, kRed));
}

TEST(TextObjectTest, RedrawingFollowsTheColourAndThePlace)
{
    CDrawText text(TextRecord(L"Board", {10, 10, 10, 10}, kRed));
    auto drawn = [&](const QTransform& zoom = QTransform()) {
        TestCanvas canvas(300, 100);
        QPainter dc(&canvas.pageLayer);
        dc.setTransform(zoom);
        text.Draw(dc, &canvas);
        dc.end();
        return canvas.pageLayer;
    };
    QImage image = drawn();
    const RECT first = text.GetRect();
    EXPECT_TRUE(AnyPixelNear(image, first, kRed));

    text.SetLineColor(kBlue);
    text.Offset(100, 40);
    image = drawn();
    EXPECT_TRUE(AnyPixelNear(image, text.GetRect(), kBlue));
    EXPECT_FALSE(AnyPixelNear(image, text.GetRect(), kRed));
    EXPECT_FALSE(AnyPixelNear(image, first, kBlue));
    EXPECT_EQ(text.GetRect().right - text.GetRect().left, first.right - first.left);

    // Through a zoom the text is drawn at the zoomed place.
    image = drawn(QTransform::fromScale(0.5, 0.5));
    const RECT& r = text.GetRect();
    EXPECT_TRUE(AnyPixelNear(image, {r.left / 2, r.top / 2, r.right / 2 + 1, r.bottom / 2 + 1}, kBlue));
    EXPECT_FALSE(AnyPixelNear(image, {r.right / 2 + 2, 0, 300, 100}, kBlue));
}

TEST(TextObjectTest, TwoLinesMeasureAsHighAsTwoLinesAndAsWideAsTheLonger)
{
    const LOGFONTW font = Font(20);
    const RECT one = MeasureText(font, L"a much longer first line", 0, 0);
    const RECT shortLine = MeasureText(font, L"short", 0, 0);
    const RECT two = MeasureText(font, L"a much longer first line\nshort", 5, 7);
    EXPECT_EQ(two.left, 5);
    EXPECT_EQ(two.top, 7);
    EXPECT_EQ(two.right - two.left, one.right - one.left);
    EXPECT_GT(one.right - one.left, shortLine.right - shortLine.left);
    const int lineHeight = one.bottom - one.top;
    EXPECT_GE(two.bottom - two.top, 2 * lineHeight - 2);
    EXPECT_LE(two.bottom - two.top, 2 * lineHeight + 2);
}

TEST(TextObjectTest, FontDescriptionBecomesThePaintingFont)
{
    LOGFONTW font = Font(24);
    font.lfWeight = FW_BOLD;
    font.lfItalic = 1;
    font.lfUnderline = 1;
    const QFont painted = FontFromLogFont(font);
    EXPECT_EQ(painted.pixelSize(), 24);
    EXPECT_EQ(painted.weight(), QFont::Bold);
    EXPECT_TRUE(painted.italic());
    EXPECT_TRUE(painted.underline());
    EXPECT_EQ(painted.family(), "DejaVu Sans");
    // A positive height is the whole cell, so the characters come out smaller.
    font.lfHeight = 24;
    EXPECT_LE(FontFromLogFont(font).pixelSize(), 24);
    EXPECT_LE(QFontMetrics(FontFromLogFont(font)).height(), 26);
}

// A stamp picture: a black square on a magenta background.
QImage StampPicture(int w, int h)
{
    QImage picture(w, h, QImage::Format_RGB32);
    picture.fill(QColor(255, 0, 255));
    QPainter p(&picture);
    p.fillRect(w / 4, h / 4, w / 2, h / 2, Qt::black);
    return picture;
}

std::wstring SaveImage(const TestFolder& folder, const std::string& name, const QImage& image)
{
    const auto path = folder / name;
    EXPECT_TRUE(image.save(QString::fromStdString(path.string())));
    return path.wstring();
}

TEST(PictureObjectTest, CheckStampIsDrawnAboveLeftOfWhereItIsHitTested)
{
    TestFolder folder;
    stDRAW_DATA data = Record(DRAW_CHECK, {100, 100, 100, 100});
    data.imagePath = SaveImage(folder, "check.bmp", StampPicture(20, 24));
    CDrawCheck check(data);
    EXPECT_EQ(check.GetRect(), (RECT{100, 100, 120, 124}));
    EXPECT_EQ(check.GetBounds(), (RECT{100, 100, 120, 124}));

    TestCanvas canvas(200, 200);
    DrawOnLayer(canvas, check);
    // Drawn over (91, 82)-(111, 106): the black square's centre is at (101, 94).
    EXPECT_EQ(PixelAt(canvas.pageLayer, 101, 94), kBlack);
    EXPECT_EQ(PixelAt(canvas.pageLayer, 96, 88), kBlack);
    EXPECT_EQ(PixelAt(canvas.pageLayer, 91, 82), kWhite);    // magenta background left out
    EXPECT_EQ(PixelAt(canvas.pageLayer, 110, 120), kWhite);  // nothing at the hit-test place
    EXPECT_EQ(check.GetRect(), (RECT{100, 100, 120, 124}));
}

TEST(PictureObjectTest, MarkStampIsDrawnAtItsRectWithoutItsMagenta)
{
    TestFolder folder;
    stDRAW_DATA data = Record(DRAW_MARK, {30, 40, 0, 0});
    data.imagePath = SaveImage(folder, "mark.png", StampPicture(40, 40));
    CDrawMark mark(data);
    EXPECT_EQ(mark.GetRect(), (RECT{30, 40, 70, 80}));
    TestCanvas canvas(100, 100, kGreen);
    DrawOnLayer(canvas, mark);
    EXPECT_EQ(PixelAt(canvas.pageLayer, 50, 60), kBlack);
    EXPECT_EQ(PixelAt(canvas.pageLayer, 32, 42), kGreen);
}

TEST(PictureObjectTest, CaptureFileIsReadAgainAtEveryDrawing)
{
    TestFolder folder;
    QImage red(30, 20, QImage::Format_RGB32);
    red.fill(Qt::red);
    stDRAW_DATA data = Record(DRAW_SCREEN_CAPTURE, {10, 10, 10, 10});
    data.imagePath = SaveImage(folder, "capture.jpg", red);
    CDrawScrCap capture(data);
    EXPECT_EQ(capture.GetRect(), (RECT{10, 10, 40, 30}));

    TestCanvas canvas(60, 60);
    QPainter dc(&canvas.pageLayer);
    capture.Draw(dc, &canvas);
    EXPECT_TRUE(PixelNear(canvas.pageLayer, 25, 20, kRed, 20));
    EXPECT_TRUE(PixelNear(canvas.pageLayer, 45, 20, kWhite, 0));

    QImage blue(30, 20, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    SaveImage(folder, "capture.jpg", blue);
    capture.Draw(dc, &canvas);
    dc.end();
    EXPECT_TRUE(PixelNear(canvas.pageLayer, 25, 20, kBlue, 20));
}

TEST(PictureObjectTest, UnreadablePictureLeavesAPointSizedObjectThatDrawsNothing)
{
    TestFolder folder;
    stDRAW_DATA data = Record(DRAW_MARK, {50, 50, 90, 90});
    data.imagePath = (folder / "missing.bmp").wstring();
    CDrawMark mark(data);
    EXPECT_EQ(mark.GetRect(), (RECT{50, 50, 50, 50}));
    EXPECT_EQ(mark.GetBounds(), (RECT{48, 48, 52, 52}));
    TestCanvas canvas(100, 100);
    DrawOnLayer(canvas, mark);
    EXPECT_EQ(canvas.pageLayer, canvas.pageImage);

    // A file that goes missing after placing: nothing drawn, the object stays put.
    stDRAW_DATA placed = Record(DRAW_SCREEN_CAPTURE, {5, 5, 5, 5});
    placed.imagePath = SaveImage(folder, "gone.png", StampPicture(10, 10));
    CDrawScrCap capture(placed);
    std::filesystem::remove(folder / "gone.png");
    QPainter again(&canvas.pageLayer);
    capture.Draw(again, &canvas);
    again.end();
    EXPECT_EQ(capture.GetRect(), (RECT{5, 5, 15, 15}));
    EXPECT_EQ(canvas.pageLayer, canvas.pageImage);
}

// A FIFO planted at a picture's name (a capture's, a stamp's, in a folder others write)
// is no picture, at once: the object is placed as for a missing file and draws nothing,
// also when the FIFO takes the place of a picture after placing. A read that waited
// there for a writer would hold the board for ever (PlantedFifo lets it go on past a
// bound, and the test fails).
TEST(PictureObjectTest, AFifoAtAPicturesNameIsNoPictureAndHoldsNothing)
{
    TestFolder folder;
    PlantedFifo fifo(folder / "planted.png");
    ASSERT_TRUE(fifo.Planted());
    stDRAW_DATA data = Record(DRAW_MARK, {50, 50, 90, 90});
    data.imagePath = fifo.Path().wstring();
    CDrawMark mark(data);
    EXPECT_EQ(mark.GetRect(), (RECT{50, 50, 50, 50}));
    TestCanvas canvas(100, 100);
    DrawOnLayer(canvas, mark);

    stDRAW_DATA placed = Record(DRAW_SCREEN_CAPTURE, {5, 5, 5, 5});
    placed.imagePath = SaveImage(folder, "capture.png", StampPicture(10, 10));
    CDrawScrCap capture(placed);
    std::filesystem::remove(folder / "capture.png");
    PlantedFifo taken(folder / "capture.png");
    ASSERT_TRUE(taken.Planted());
    QPainter again(&canvas.pageLayer);
    capture.Draw(again, &canvas);
    again.end();
    EXPECT_FALSE(fifo.Waited()) << "a picture was waited for at a FIFO";
    EXPECT_FALSE(taken.Waited()) << "a picture was waited for at a FIFO";
    EXPECT_EQ(capture.GetRect(), (RECT{5, 5, 15, 15}));
    EXPECT_EQ(canvas.pageLayer, canvas.pageImage);
}

}  // namespace
