#pragma once
// Nine-grid painting that stretches: the part `source` of `bitmap` is cut by four
// margins (left, top, right, bottom) into corners, edges and centre; the corners are
// copied unscaled to the corners of `destination`, the edges and the centre are
// stretched (smoothly) between them. A zero margin leaves out its edge and the two
// corners beside it; the centre is left out when the margins cover the whole source.
// The pieces are blended over what `target` holds (the picture's transparency kept).
// Unlike the dialogs' nine-grid background, which tiles the middle cells, this one
// suits pictures with gradients or shading along their edges.
#include <QImage>
#include <QPainter>

#include "platform/Rect.h"

void DrawBitmapNineGrid(const RECT& source, const RECT& margins, QPainter& target, const QImage& bitmap,
                        const RECT& destination);
