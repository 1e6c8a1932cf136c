#pragma once
// Finding a skin picture on the screen the way an eye does: the picture's visible pixels,
// blended with the colour under the picture, compared with the screen's; a few may
// differ where the control draws its caption or its checked edge over the picture.
#include <QImage>
#include <QPainter>
#include <QRect>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

#include "uikit/GdipButtonStyle.h"
#include "uikit/SkinTables.h"

struct ScreenPattern {
    QSize size;
    // The picture's visible pixels inside the edge, premultiplied: a partly transparent
    // one shows blended with what lies under the picture.
    std::vector<std::pair<QPoint, QRgb>> pixels;
    // A fully transparent pixel of the picture: the colour under the picture shows there
    // (the controls sit on flat fills). None: only opaque pixels are compared.
    std::optional<QPoint> probe;
};

// The pattern of one frame; `edge` pixels along each side are left out (a checked
// drop-down draws its sunken edge there). With `outline`, only the band of that many
// pixels along each side is kept: a button whose caption covers its middle is known by
// its border, and a plain white button would otherwise match any white area.
inline ScreenPattern MakePattern(const QImage& frame, int edge = 2, int outline = 0)
{
    ScreenPattern pattern;
    const QImage argb = frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    pattern.size = argb.size();
    for (int y = edge; y < argb.height() - edge && !pattern.probe; ++y) {
        for (int x = edge; x < argb.width() - edge && !pattern.probe; ++x) {
            if (qAlpha(argb.pixel(x, y)) == 0)
                pattern.probe = QPoint(x, y);
        }
    }
    const auto inBand = [&](int x, int y) {
        const int inside = std::min({x - edge, y - edge, argb.width() - 1 - edge - x, argb.height() - 1 - edge - y});
        return outline <= 0 || inside < outline;
    };
    for (int y = edge; y < argb.height() - edge; ++y) {
        for (int x = edge; x < argb.width() - edge; ++x) {
            if (!inBand(x, y))
                continue;
            const QRgb p = argb.pixel(x, y);
            if (qAlpha(p) == 255 || (pattern.probe && qAlpha(p) >= 64))
                pattern.pixels.emplace_back(QPoint(x, y), p);
        }
    }
    // Start with pixels spread over the picture: a wrong place fails early.
    if (pattern.pixels.size() > 8) {
        std::vector<std::pair<QPoint, QRgb>> spread;
        const std::size_t step = pattern.pixels.size() / 7;
        for (std::size_t i = 0; i < pattern.pixels.size(); i += step)
            spread.push_back(pattern.pixels[i]);
        for (std::size_t i = 0; i < pattern.pixels.size(); ++i) {
            if (i % step != 0)
                spread.push_back(pattern.pixels[i]);
        }
        pattern.pixels = std::move(spread);
    }
    return pattern;
}

// How many of the pattern's pixels differ (more than 24 in a channel) with its top-left
// at `at`, counting up to `stop`.
inline std::size_t PatternMisses(const QImage& screen, const ScreenPattern& pattern, QPoint at, std::size_t stop)
{
    const auto pixelAt = [&](QPoint p) { return reinterpret_cast<const QRgb*>(screen.constScanLine(p.y()))[p.x()]; };
    const QRgb under = pattern.probe ? pixelAt(at + *pattern.probe) : 0;
    std::size_t misses = 0;
    for (const auto& [offset, colour] : pattern.pixels) {
        const QRgb shown = pixelAt(at + offset);
        const int keep = 255 - qAlpha(colour);
        const auto expect = [&](int src, int bg) { return src + (bg * keep + 127) / 255; };
        if ((std::abs(qRed(shown) - expect(qRed(colour), qRed(under))) > 24 ||
             std::abs(qGreen(shown) - expect(qGreen(colour), qGreen(under))) > 24 ||
             std::abs(qBlue(shown) - expect(qBlue(colour), qBlue(under))) > 24) &&
            ++misses >= stop)
            break;
    }
    return misses;
}

// Where the pattern shows in `screen` with its top-left inside `where`; at most `miss`
// of its pixels may differ.
inline std::optional<QPoint> FindPattern(const QImage& screen, const ScreenPattern& pattern, QRect where,
                                         double miss)
{
    if (pattern.pixels.size() < 12)
        return std::nullopt;
    where = where.intersected(QRect(QPoint(0, 0), screen.size() - pattern.size + QSize(1, 1)));
    const auto allowed = static_cast<std::size_t>(static_cast<double>(pattern.pixels.size()) * miss);
    for (int y = where.top(); y <= where.bottom(); ++y) {
        for (int x = where.left(); x <= where.right(); ++x) {
            if (PatternMisses(screen, pattern, QPoint(x, y), allowed + 1) <= allowed)
                return QPoint(x, y);
        }
    }
    return std::nullopt;
}

// The closest place and the share of the pattern's pixels that differ there (for a
// failure's message).
inline std::pair<QPoint, double> ClosestPattern(const QImage& screen, const ScreenPattern& pattern, QRect where)
{
    where = where.intersected(QRect(QPoint(0, 0), screen.size() - pattern.size + QSize(1, 1)));
    std::size_t best = pattern.pixels.size() + 1;
    QPoint bestAt;
    for (int y = where.top(); y <= where.bottom(); ++y) {
        for (int x = where.left(); x <= where.right(); ++x) {
            const std::size_t misses = PatternMisses(screen, pattern, QPoint(x, y), best);
            if (misses < best) {
                best = misses;
                bestAt = QPoint(x, y);
            }
        }
    }
    return {bestAt, pattern.pixels.empty() ? 1.0 : static_cast<double>(best) / static_cast<double>(pattern.pixels.size())};
}

// The frames of an image strip; with `over`, each frame with the same frame of `over`
// drawn on top (a drop-down: its own picture, its item's picture over it).
inline std::vector<QImage> StripFrames(SkinBitmap strip, int frames, SkinBitmap over = nullptr, int overFrames = 1)
{
    if (!strip)
        return {};
    std::vector<QImage> result = SplitStrip(*strip, frames);
    if (over) {
        const std::vector<QImage> top = SplitStrip(*over, overFrames);
        for (std::size_t i = 0; i < result.size(); ++i) {
            result[i] = result[i].convertToFormat(QImage::Format_ARGB32_Premultiplied);
            if (i < top.size()) {
                QPainter painter(&result[i]);
                painter.drawImage(QPoint(0, 0), top[i]);
            }
        }
    }
    return result;
}
