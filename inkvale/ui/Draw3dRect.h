#pragma once
// The one-pixel 3-D frame of the owner-drawn controls and menus: one colour along the
// top and left, another along the bottom and right.
#include <QPainter>

void Draw3dRect(QPainter& painter, const QRect& rect, const QColor& topLeft, const QColor& bottomRight);
// Sunken: the button shadow along the top and left, the highlight along the bottom and right.
void DrawSunkenEdge(QPainter& painter, const QRect& rect);
