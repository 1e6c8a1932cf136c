#pragma once
// GDI's drawing rules expressed with QPainter on QImage: pens and brushes from their
// LOGPEN/LOGBRUSH, the raster operations the board names (AND for the highlighter,
// XOR for focus frames, NOT-XOR for rubber bands) and the magenta-keyed copy.
// Raster operations act only on 32-bit page surfaces (QImage::Format_RGB32).
#include <QBrush>
#include <QImage>
#include <QPen>
#include <QRect>

#include "platform/WinGdi.h"

class QPainter;

// A GDI pen: a width of 0 or 1 is a one-pixel line, a wider pen has round ends and joins.
QPen GdiPen(const LOGPEN& pen, bool penOn);
QBrush GdiBrush(const LOGBRUSH& brush, bool brushOn);

// The rectangle of a GDI rectangle (right and bottom exclusive), in either corner order.
QRect NormalizedRect(const RECT& rect);

// GDI's focus rectangle: a dotted frame XOR-ed onto the surface inside `rect`;
// drawing it a second time removes it.
void DrawXorFocusRect(QPainter& dc, const QRect& rect);
// A rubber-band frame drawn with the NOT-XOR mix of a solid pen; drawing it a
// second time removes it.
void DrawNotXorFrame(QPainter& dc, const QRect& rect, COLORREF color, int width);

// Copies `source` to `at` leaving out every pixel of the colour `key`.
void CopyKeyed(QPainter& dc, QPoint at, const QImage& source, COLORREF key);
