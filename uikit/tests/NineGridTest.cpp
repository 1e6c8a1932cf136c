#include <gtest/gtest.h>

#include "uikit/NineGrid.h"

namespace {

// The skins' cells: columns 0-25-350-400, rows 0-34-113-167.
const RECT kCells[9] = {{0, 0, 25, 34},    {25, 0, 350, 34},    {350, 0, 400, 34},
                        {0, 34, 25, 113},  {25, 34, 350, 113},  {350, 34, 400, 113},
                        {0, 113, 25, 167}, {25, 113, 350, 167}, {350, 113, 400, 167}};

}  // namespace

TEST(NineGrid, CellsOfA400By167PictureInA500By200Window)
{
    RECT d[9];
    NineGridTargets(kCells, 500, 200, d);
    EXPECT_EQ(d[0], (RECT{0, 0, 25, 34}));
    EXPECT_EQ(d[1], (RECT{25, 0, 450, 34})) << "a 425-pixel middle";
    EXPECT_EQ(d[2], (RECT{450, 0, 500, 34})) << "the 50-pixel right column at x = 450";
    EXPECT_EQ(d[3], (RECT{0, 34, 25, 146}));
    EXPECT_EQ(d[4], (RECT{25, 34, 450, 146})) << "a 112-pixel middle row";
    EXPECT_EQ(d[5], (RECT{450, 34, 500, 146}));
    EXPECT_EQ(d[6], (RECT{0, 146, 25, 200})) << "the 54-pixel bottom row";
    EXPECT_EQ(d[7], (RECT{25, 146, 450, 200}));
    EXPECT_EQ(d[8], (RECT{450, 146, 500, 200}));
}

TEST(NineGrid, CornersAreCopiedAndTheRestTiledNeverStretched)
{
    // Each cell its own colour, with a marker pixel at the top-left of the middle cells.
    QImage picture(400, 167, QImage::Format_RGB32);
    QPainter fill(&picture);
    for (int i = 0; i < 9; ++i) {
        const RECT& c = kCells[i];
        fill.fillRect(QRect(c.left, c.top, c.Width(), c.Height()), QColor(20 * i, 100, 200 - 20 * i));
    }
    fill.end();
    picture.setPixelColor(25, 34, Qt::white);

    QImage target(700, 300, QImage::Format_RGB32);
    target.fill(Qt::black);
    QPainter painter(&target);
    DrawNineGrid(painter, picture, kCells, 700, 300);
    painter.end();
    for (int i = 0; i < 9; ++i) {
        RECT d[9];
        NineGridTargets(kCells, 700, 300, d);
        const QColor expected(20 * i, 100, 200 - 20 * i);
        EXPECT_EQ(target.pixelColor(d[i].right - 1, d[i].bottom - 1), expected) << "cell " << i;
    }
    EXPECT_EQ(target.pixelColor(25, 34), QColor(Qt::white)) << "the first centre tile";
    EXPECT_EQ(target.pixelColor(25 + 325, 34), QColor(Qt::white)) << "the next tile, one source width on";
    EXPECT_EQ(target.pixelColor(25, 34 + 79), QColor(Qt::white)) << "and one source height down";
    EXPECT_EQ(target.pixelColor(26, 35), QColor(80, 100, 120)) << "1:1, not stretched";
}
