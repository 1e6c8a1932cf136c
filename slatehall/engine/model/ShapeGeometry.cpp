#include "slatehall/engine/model/ShapeGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;
// GDI+ scales the curve tension of DrawCurve by this factor; the default tension is 0.5.
constexpr double kCurveTension = 0.5 * 0.3;

double Radians(double degrees) { return degrees * kPi / 180.0; }

}  // namespace

void CalcPentagonPoints(POINT out[5], int x, int y, int w, int h)
{
    const double radius = w * 0.5;
    for (int k = 0; k < 5; ++k) {
        const double a = Radians(36.0 + 72.0 * k);
        out[k].x = x + w / 2 + static_cast<LONG>(std::trunc(radius * std::sin(a)));
        out[k].y = y + h / 2 + static_cast<LONG>(std::trunc(radius * std::cos(a)));
    }
}

void CalcHexagonPoints(POINT out[6], int x, int y, int w, int h)
{
    const double radius = w * 0.5;
    for (int k = 0; k < 6; ++k) {
        const double a = Radians(60.0 * k);
        out[k].x = x + w / 2 + static_cast<LONG>(std::trunc(radius * std::cos(a)));
        out[k].y = y + h / 2 + static_cast<LONG>(std::trunc(radius * std::sin(a)));
    }
}

RECT PolygonBox(const RECT& dragged)
{
    const bool wentLeft = dragged.left < dragged.right;
    const bool wentUp = dragged.top < dragged.bottom;
    const LONG l = std::min(dragged.left, dragged.right);
    const LONG r = std::max(dragged.left, dragged.right);
    const LONG t = std::min(dragged.top, dragged.bottom);
    const LONG b = std::max(dragged.top, dragged.bottom);
    const LONG w = r - l;
    const LONG h = b - t;
    LONG side = w;
    LONG left = l;
    LONG top = t;
    if (w < h) {
        side = w;
        if (wentUp)
            top = b - w;
    } else if (h < w) {
        side = h;
        if (wentLeft)
            left = r - h;
    }
    return {left, top, left + side, top + side};
}

namespace {

// Calls segment(p1, c1, c2, p2) for every cubic piece of the spline through the points.
template <typename Segment>
void ForEachSplinePiece(std::span<const POINT> points, Segment segment)
{
    const auto n = static_cast<std::ptrdiff_t>(points.size());
    auto at = [&](std::ptrdiff_t i) {
        i = std::clamp<std::ptrdiff_t>(i, 0, n - 1);
        return QPointF(points[i].x, points[i].y);
    };
    for (std::ptrdiff_t i = 0; i + 1 < n; ++i) {
        const QPointF p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
        // The end points use their neighbour as the missing outer point.
        const QPointF c1 = i == 0 ? p1 + (p2 - p1) * kCurveTension : p1 + (p2 - p0) * kCurveTension;
        const QPointF c2 = i + 2 >= n ? p2 + (p1 - p2) * kCurveTension : p2 - (p3 - p1) * kCurveTension;
        segment(p1, c1, c2, p2);
    }
}

// Page coordinates are far from where squaring overflows: no need for hypot's care, which
// costs several times the plain root on every piece of every stroke.
double Distance(QPointF a, QPointF b)
{
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    return std::sqrt(dx * dx + dy * dy);
}

// Appends the cubic (p1, c1, c2, p2) after p1 in pieces of about six units along the
// control polygon: closer than a pixel to the curve.
void AppendCubic(std::vector<QPointF>& out, QPointF p1, QPointF c1, QPointF c2, QPointF p2)
{
    const double span = Distance(p1, c1) + Distance(c1, c2) + Distance(c2, p2);
    const int steps = std::clamp(static_cast<int>(std::ceil(span / 6.0)), 1, 256);
    for (int k = 1; k <= steps; ++k) {
        const double t = static_cast<double>(k) / steps;
        const double s = 1.0 - t;
        out.push_back(p1 * (s * s * s) + c1 * (3 * s * s * t) + c2 * (3 * s * t * t) + p2 * (t * t * t));
    }
}

QPointF PointF(const POINT& p) { return QPointF(p.x, p.y); }

}  // namespace

QPainterPath CardinalSplinePath(std::span<const POINT> points)
{
    QPainterPath path;
    if (points.empty())
        return path;
    path.moveTo(points[0].x, points[0].y);
    if (points.size() == 1) {
        path.lineTo(points[0].x, points[0].y);
        return path;
    }
    ForEachSplinePiece(points, [&](QPointF, QPointF c1, QPointF c2, QPointF p2) { path.cubicTo(c1, c2, p2); });
    return path;
}

std::vector<QPointF> FlattenCardinalSpline(std::span<const POINT> points)
{
    std::vector<QPointF> out;
    if (points.empty())
        return out;
    out.reserve(points.size() * 3);
    out.emplace_back(points[0].x, points[0].y);
    ForEachSplinePiece(points, [&](QPointF p1, QPointF c1, QPointF c2, QPointF p2) { AppendCubic(out, p1, c1, c2, p2); });
    return out;
}

std::vector<QPointF> FlattenBezierChain(std::span<const POINT> points)
{
    std::vector<QPointF> out;
    if (points.empty())
        return out;
    out.reserve(points.size() * 3);
    out.push_back(PointF(points[0]));
    if (points.size() <= 3) {
        for (std::size_t i = 1; i < points.size(); ++i)
            out.push_back(PointF(points[i]));
        return out;
    }
    std::size_t i = 0;
    for (; i + 3 < points.size(); i += 3)
        AppendCubic(out, PointF(points[i]), PointF(points[i + 1]), PointF(points[i + 2]), PointF(points[i + 3]));
    for (++i; i < points.size(); ++i)
        out.push_back(PointF(points[i]));
    return out;
}

std::vector<QPointF> EllipsePoints(const QRectF& box)
{
    const double a = box.width() / 2.0;
    const double b = box.height() / 2.0;
    const QPointF centre = box.center();
    const double perimeter = kPi * (3 * (a + b) - std::sqrt(std::max(0.0, (3 * a + b) * (a + 3 * b))));
    const int steps = std::clamp(static_cast<int>(std::ceil(perimeter / 6.0)), 12, 4096);
    std::vector<QPointF> out;
    out.reserve(steps);
    for (int k = 0; k < steps; ++k) {
        const double angle = 2.0 * kPi * k / steps;
        out.emplace_back(centre.x() + a * std::cos(angle), centre.y() + b * std::sin(angle));
    }
    return out;
}

QPainterPath ArrowHeadPath(QPointF from, QPointF tip, double width)
{
    QPainterPath path;
    const QPointF d = tip - from;
    const double length = std::hypot(d.x(), d.y());
    if (length <= 0.0 || width <= 0.0)
        return path;
    const QPointF unit = d / length;
    const QPointF normal(-unit.y(), unit.x());
    // Sides of 4/sqrt(3) widths at 30 degrees to the line: 2 widths long.
    const double back = 2.0 * width;
    const double half = 2.0 * width / std::sqrt(3.0);
    const QPointF base = tip - unit * back;
    path.moveTo(tip);
    path.lineTo(base + normal * half);
    path.lineTo(base - normal * half);
    path.closeSubpath();
    return path;
}

QPointF ArrowLineEnd(QPointF from, QPointF tip, double width)
{
    const QPointF d = tip - from;
    const double length = std::hypot(d.x(), d.y());
    if (length <= 0.0)
        return tip;
    const double inset = std::min(width, length);
    return tip - d / length * inset;
}
