#pragma once
// The geometry that fixes how the board's shapes and strokes look: polygon vertices
// from a dragged rectangle, the smoothing spline of a pen stroke, arrow heads.
#include <QPainterPath>
#include <QPointF>
#include <span>
#include <vector>

#include "platform/WinGdi.h"

// Five vertices of a pentagon in the box (x, y, w, h): point k at angle 36 + 72k degrees,
// (x + w/2 + trunc(w/2 sin a), y + h/2 + trunc(w/2 cos a)); the vertex at 180 degrees is on top.
void CalcPentagonPoints(POINT out[5], int x, int y, int w, int h);
// Six vertices of a hexagon in the box: point k at angle 60k degrees,
// (x + w/2 + trunc(w/2 cos a), y + h/2 + trunc(w/2 sin a)); top and bottom edges are flat.
void CalcHexagonPoints(POINT out[6], int x, int y, int w, int h);

// The square box of a pentagon or hexagon over a dragged rectangle stored as
// (L, T) = where the drag ended, (R, B) = where it began: its side is the shorter
// side, and one of its corners is the point where the drag began.
RECT PolygonBox(const RECT& dragged);

// A cardinal spline with the default tension through the points, as cubic Béziers.
QPainterPath CardinalSplinePath(std::span<const POINT> points);
// The same spline as a polyline of short pieces.
std::vector<QPointF> FlattenCardinalSpline(std::span<const POINT> points);
// A chain of cubic Bezier segments p0 (p1 p2 p3) (p4 p5 p6)... as a polyline of short
// pieces; 3 points or fewer are a polyline through them, and points after the last
// whole segment are joined by straight lines.
std::vector<QPointF> FlattenBezierChain(std::span<const POINT> points);
// The outline of the ellipse inside `box` as a closed polyline (first point not repeated).
std::vector<QPointF> EllipsePoints(const QRectF& box);

// An arrow-anchor head for a pen `width` wide whose tip is `tip` and that points
// away from `from`: a filled triangle twice the width long.
QPainterPath ArrowHeadPath(QPointF from, QPointF tip, double width);
// Where a line ending in an arrow head stops, so that its square end stays inside the head.
QPointF ArrowLineEnd(QPointF from, QPointF tip, double width);
