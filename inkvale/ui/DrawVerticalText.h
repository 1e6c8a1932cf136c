#pragma once
// Text set one character under the other, for a narrow tab label: a line feed starts
// the next column to the right. Each character takes the height of its ink (a
// space a fixed share of a cell); a column is as wide as its widest character, but at
// least two thirds of a cell (a cell is twice the width of "W" by a line's height).
// The block is centred across the area and starts at its top.
#include <QPainter>

#include <string>
#include <vector>

#include "platform/Rect.h"

// The ink of `character` within one cell, drawn centred in `font` (cell coordinates,
// right and bottom one past the ink, with one pixel of room around it).
RECT MeasureGlyphInkBox(const QFont& font, wchar_t character, SIZE cell);

// Where each character goes, column by column (columns ended by line feeds; an
// empty column takes no room), in the coordinates of the area.
std::vector<std::vector<RECT>> LayOutVerticalText(const RECT& area, const std::wstring& text, const QFont& font);

// Draws in the painter's font and pen, with a transparent background. With the
// painter's background mode transparent the block is first filled with its
// background colour. Returns 0.
int DrawVerticalText(const RECT& area, const std::wstring& text, QPainter& painter);
