// Vertical text and the stretching nine-grid.
#include <gtest/gtest.h>

#include "InkvaleTestSupport.h"
#include "inkvale/ui/DrawBitmapNineGrid.h"
#include "inkvale/ui/DrawVerticalText.h"

using namespace inktest;

namespace {

QFont LabelFont()
{
    QFont font(QStringLiteral("NanumGothic"));
    font.setPixelSize(16);
    font.setBold(true);
    return font;
}

int Cell(const QFont& font) { return 2 * CalcTextRect(font, QStringLiteral("W"), {}, DT_CALCRECT | DT_SINGLELINE).Width(); }

}  // namespace

TEST(VerticalText, ALineFeedStartsTheNextColumn)
{
    const QFont font = LabelFont();
    const RECT area{0, 15, 30, 400};
    const auto columns = LayOutVerticalText(area, L"a\nbc", font);
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0].size(), 1u);
    EXPECT_EQ(columns[1].size(), 2u);
    // Characters stack downwards without gaps from the area's top; each is as tall as its ink.
    EXPECT_EQ(columns[0][0].top, 15);
    EXPECT_EQ(columns[1][0].top, 15);
    EXPECT_EQ(columns[1][1].top, columns[1][0].bottom);
    const RECT ink = MeasureGlyphInkBox(font, L'b', SIZE{Cell(font), CalcTextRect(font, QStringLiteral("W"), {},
                                                                                     DT_CALCRECT | DT_SINGLELINE).Height()});
    EXPECT_EQ(columns[1][0].Height(), ink.Height());
    // The second column starts where the first one's rectangle ends.
    EXPECT_EQ(columns[1][0].left + (Cell(font) - std::max<int>(ink.Width(), 2 * Cell(font) / 3)) / 2,
              columns[0][0].right);

    // A closing line feed opens no further column; an empty text has none.
    EXPECT_EQ(LayOutVerticalText(area, L"a\nbc\n", font).size(), 2u);
    EXPECT_TRUE(LayOutVerticalText(area, L"", font).empty());

    // The block is centred on half the area's right coordinate.
    int left = columns[0][0].left;
    int right = columns[0][0].right;
    for (const auto& column : columns)
        for (const RECT& r : column) {
            left = std::min<int>(left, r.left);
            right = std::max<int>(right, r.right);
        }
    EXPECT_LE(std::abs((left + right) - area.right), 1);
}

TEST(VerticalText, ASpaceTakesAFixedBoxAndALetterItsInk)
{
    const QFont font = LabelFont();
    const SIZE cell{Cell(font), 24};
    EXPECT_EQ(MeasureGlyphInkBox(font, L' ', cell), (RECT{cell.cx / 3, 6, cell.cx, 12}));
    const RECT dot = MeasureGlyphInkBox(font, L'.', cell);
    const RECT tall = MeasureGlyphInkBox(font, L'I', cell);
    EXPECT_LT(dot.Height(), tall.Height());
    EXPECT_GT(dot.Height(), 2);
    EXPECT_GT(dot.top, tall.top) << "the ink box follows the glyph";
    // A character without ink takes the space's box.
    EXPECT_EQ(MeasureGlyphInkBox(font, L'\t', cell), MeasureGlyphInkBox(font, L' ', cell));
}

TEST(VerticalText, DrawsEveryCharacterInItsPlace)
{
    QImage image(60, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(LabelFont());
    painter.setPen(QColor(43, 74, 129));
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.setBackground(QColor(250, 240, 200));
    const RECT area{0, 15, 60, 200};
    EXPECT_EQ(DrawVerticalText(area, L"자료\n목록", painter), 0);
    EXPECT_EQ(painter.backgroundMode(), Qt::TransparentMode) << "the mode is restored";
    painter.end();
    const auto columns = LayOutVerticalText(area, L"자료\n목록", LabelFont());
    // Ink in every character's rectangle; the block behind them filled with the
    // background colour (the painter's mode was transparent).
    for (const auto& column : columns)
        for (const RECT& r : column) {
            bool ink = false;
            for (int y = r.top; y < r.bottom && !ink; ++y)
                for (int x = r.left; x < r.right && !ink; ++x)
                    ink = image.pixelColor(x, y) == QColor(43, 74, 129);
            EXPECT_TRUE(ink) << r.left << "," << r.top;
        }
    EXPECT_EQ(image.pixelColor(columns[0][0].left, columns[0][0].top), QColor(250, 240, 200));
    EXPECT_EQ(image.pixelColor(30, 5), QColor(Qt::white)) << "nothing above the area's top";
}

TEST(BitmapNineGrid, CornersStayEdgesAndCentreStretch)
{
    // A 30 x 30 picture: 10-pixel corners in four colours, edges and centre in their own.
    QImage picture(30, 30, QImage::Format_ARGB32_Premultiplied);
    const QColor corner(200, 0, 0);
    const QColor edge(0, 150, 0);
    const QColor centre(0, 0, 220);
    picture.fill(edge);
    QPainter p(&picture);
    for (const QPoint at : {QPoint(0, 0), QPoint(20, 0), QPoint(0, 20), QPoint(20, 20)})
        p.fillRect(QRect(at, QSize(10, 10)), corner);
    p.fillRect(QRect(10, 10, 10, 10), centre);
    p.end();

    QImage target(300, 100, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::white);
    QPainter painter(&target);
    DrawBitmapNineGrid(RECT{0, 0, 30, 30}, RECT{10, 10, 10, 10}, painter, picture, RECT{0, 0, 300, 100});
    painter.end();
    EXPECT_EQ(target.pixelColor(9, 9), corner) << "corners unscaled";
    EXPECT_EQ(target.pixelColor(290, 90), corner);
    EXPECT_EQ(target.pixelColor(150, 50), centre) << "the centre stretched";
    EXPECT_EQ(target.pixelColor(150, 3), edge) << "the top edge stretched";
    EXPECT_EQ(target.pixelColor(3, 50), edge);

    // Margins that cover the source leave the centre out; zero margins leave out their
    // edges and corners.
    target.fill(Qt::white);
    painter.begin(&target);
    DrawBitmapNineGrid(RECT{0, 0, 30, 30}, RECT{0, 15, 0, 15}, painter, picture, RECT{0, 0, 300, 100});
    painter.end();
    EXPECT_EQ(target.pixelColor(150, 50), QColor(Qt::white)) << "no centre";
    EXPECT_EQ(target.pixelColor(1, 1), corner) << "the top band is stretched from the whole width";

    // A part of a bigger picture, drawn at an offset.
    target.fill(Qt::white);
    painter.begin(&target);
    DrawBitmapNineGrid(RECT{20, 20, 30, 30}, RECT{0, 0, 0, 0}, painter, picture, RECT{100, 20, 140, 60});
    painter.end();
    EXPECT_EQ(target.pixelColor(120, 40), corner);
    EXPECT_EQ(target.pixelColor(99, 40), QColor(Qt::white));
}
