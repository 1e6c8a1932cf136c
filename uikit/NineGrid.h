#pragma once
// Nine-grid painting of a skin picture over a width x height area (the dialog skins'
// background mode 5). The source cells are given row by row: top-left, top,
// top-right, left, centre, right, bottom-left, bottom, bottom-right, in picture
// coordinates. The four corners are copied 1:1 to the corners of the area; the other
// five cells are tiled at their natural size (never stretched) across the stretch
// between the corners, in cell order, later cells covering what an earlier tile left
// beyond its own cell.
#include <QPainter>

#include "platform/Rect.h"

void DrawNineGrid(QPainter& painter, const QImage& picture, const RECT (&cells)[9], int width, int height);

// Where each cell lands in a width x height area (before tiling).
void NineGridTargets(const RECT (&cells)[9], int width, int height, RECT (&targets)[9]);
