#pragma once
// Drawing the page picture at a zoom other than 100: a separable resampler (for the
// high-quality bilinear zooms a tent widened when shrinking, so that small zooms
// average instead of skipping pixels; for the others plain Catmull-Rom bicubic) and the zoom
// bitmap cache, which keeps the last scaled part of the page so that a scroll only
// scales the newly exposed strip and a drawn object only its own area. The resampler
// works in fixed point, two taps per SIMD multiply-add, and splits a large area over
// a pool of threads kept for the whole process.
//
// "Scaled space" is the page at the zoom: its pixel (X, Y) covers the page area
// [X * 100 / zoom, (X + 1) * 100 / zoom).
#include <QImage>
#include <QRect>
#include <QRegion>

#include "slatehall/engine/canvas/ZoomMapping.h"

// Scales the part `area` (scaled space) of `source` into `out`, whose pixel (0, 0) is
// the scaled-space point `outOrigin`. Large areas are split over a few threads. Each
// result is within one level of the exact filter.
void ResamplePage(const QImage& source, int zoom, PageInterpolation interpolation, const QRect& area, QImage& out,
                  QPoint outOrigin);

class CZoomBitmapCache {
public:
    // The scaled page covering `want` (scaled space, clipped to the scaled page), made
    // or brought up to date; its pixel (0, 0) is Origin().
    const QImage& Render(const QImage& source, int zoom, PageInterpolation interpolation, const QRect& want);
    QPoint Origin() const { return m_rect.topLeft(); }
    // A page area changed: its scaled pixels are made again at the next Render.
    void InvalidatePageRect(const QRect& pageRect);
    void Clear();
    // Scaled pixels made by the last Render (for tests and the benchmark).
    long long LastScaledPixels() const { return m_lastScaled; }

private:
    // A picture of `size` over `store`'s pixels, the store grown first when it is
    // smaller: a zoom that shows a smaller part of the page reuses the memory (and
    // its mapped pages) of a larger one.
    static QImage ViewOf(QImage& store, QSize size);

    QImage m_image;  // a view into m_imageStore
    QImage m_spare;  // the next frame is made here (a view into m_spareStore), then the two swap
    QImage m_imageStore;
    QImage m_spareStore;
    QRect m_rect;  // scaled-space area that m_image holds
    const QImage* m_source = nullptr;
    QSize m_sourceSize;
    int m_zoom = 0;
    PageInterpolation m_interpolation = PageInterpolation::Copy;
    QRegion m_stale;  // scaled space
    long long m_lastScaled = 0;
};
