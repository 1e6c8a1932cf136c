#pragma once
// Shared pieces of the drawing model's tests: a canvas with real page surfaces,
// records and pixel reads.
#include <QImage>
#include <QPainter>
#include <string>

#include "platform/WinGdi.h"
#include "slatehall/engine/model/ColorKey.h"
#include "slatehall/engine/model/DrawCanvas.h"
#include "slatehall/engine/model/DrawData.h"

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 128, 0);

// A page of the given size: a page image in `pageColor` and a page layer copied from it.
class TestCanvas : public IDrawCanvas {
public:
    TestCanvas(int width, int height, COLORREF pageColor = kWhite);
    const QImage* GetPageImage() const override { return &pageImage; }
    const QImage* GetPageLayer() const override { return &pageLayer; }

    QImage pageImage;
    QImage pageLayer;
};

QImage BlankImage(int width, int height, COLORREF color = kWhite);
COLORREF PixelAt(const QImage& image, int x, int y);
// True when every channel of the pixel is within `tolerance` of the colour.
bool PixelNear(const QImage& image, int x, int y, COLORREF color, int tolerance = 40);

class CDrawObj;
// Draws the object onto the canvas's page layer, as the canvas does.
void DrawOnLayer(TestCanvas& canvas, CDrawObj& obj);

// A drawing record of `type` over (l, t, r, b) with the given pen.
stDRAW_DATA Record(int type, RECT rect, COLORREF line = kBlack, int width = 3, COLORREF fill = kBlack);

std::string Describe(const RECT& r);
