// The raster operations and the magenta key.
#include <gtest/gtest.h>

#include "ModelTestSupport.h"
#include "slatehall/engine/model/GdiPainting.h"

namespace {

TEST(GdiPaintingTest, ChosenMagentaIsStoredAsItsStandIn)
{
    EXPECT_EQ(StoreChosenColor(0xFF00FF), 0xFF01FFu);
    EXPECT_EQ(StoreChosenColor(0xFF01FF), 0xFF01FFu);
    EXPECT_EQ(StoreChosenColor(0xFE00FF), 0xFE00FFu);
    EXPECT_EQ(StoreChosenColor(0), 0u);
}

QImage Striped()
{
    QImage image = BlankImage(60, 40);
    QPainter p(&image);
    p.fillRect(30, 0, 30, 40, QColor(20, 120, 220));
    return image;
}

TEST(GdiPaintingTest, FocusFrameAndRubberBandVanishWhenDrawnTwice)
{
    const QImage original = Striped();
    QImage image = original.copy();
    {
        QPainter dc(&image);
        DrawXorFocusRect(dc, QRect(5, 5, 50, 30));
    }
    EXPECT_NE(image, original);
    // A dotted frame: along its top edge white pixels turn black (white XOR white) and
    // every other one stays; inside nothing changes.
    int inverted = 0, kept = 0;
    for (int x = 6; x < 28; ++x) {
        inverted += PixelAt(image, x, 5) == kBlack;
        kept += PixelAt(image, x, 5) == kWhite;
    }
    EXPECT_GE(inverted, 8);
    EXPECT_GE(kept, 8);
    EXPECT_EQ(PixelAt(image, 20, 20), kWhite);
    {
        QPainter dc(&image);
        DrawXorFocusRect(dc, QRect(5, 5, 50, 30));
    }
    EXPECT_EQ(image, original);

    const COLORREF grey = RGB(172, 172, 172);
    {
        QPainter dc(&image);
        DrawNotXorFrame(dc, QRect(2, 2, 56, 36), grey, 2);
    }
    // NOT(pen XOR white) is the pen colour; over black it is the pen's inverse.
    EXPECT_EQ(PixelAt(image, 10, 2), grey);
    EXPECT_EQ(PixelAt(image, 10, 20), kWhite);
    {
        QPainter dc(&image);
        DrawNotXorFrame(dc, QRect(2, 2, 56, 36), grey, 2);
    }
    EXPECT_EQ(image, original);
}

TEST(GdiPaintingTest, KeyedCopyLeavesOutTheKeyColour)
{
    QImage source = BlankImage(10, 10, kTransparentKey);
    {
        QPainter p(&source);
        p.fillRect(0, 0, 5, 10, QColor(255, 1, 255));  // the stand-in is not transparent
    }
    QImage target = BlankImage(20, 20, kGreen);
    {
        QPainter dc(&target);
        CopyKeyed(dc, QPoint(5, 5), source, kTransparentKey);
    }
    EXPECT_EQ(PixelAt(target, 6, 10), 0xFF01FFu);
    EXPECT_EQ(PixelAt(target, 12, 10), kGreen);
    EXPECT_EQ(PixelAt(target, 2, 2), kGreen);
}

}  // namespace
