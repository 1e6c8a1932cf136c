#pragma once
// An off-screen drawing surface over a rectangle of a target: drawing in the target's
// coordinates lands in an off-screen bitmap of the rectangle's size, which the user
// takes (page images, thumbnails) or copies to the target with CopyToTarget. Over a
// printer or PDF target the object draws straight into the target. When no bitmap can
// be made the object is not valid and its drawing goes nowhere.
#include <QImage>
#include <QPainter>

#include <optional>

#include "platform/Rect.h"

class CNMemDC {
public:
    // `rect` in the target's coordinates; the target's clip box (else its whole
    // device) when null.
    explicit CNMemDC(QPainter* target, const RECT* rect = nullptr);
    ~CNMemDC();
    CNMemDC(const CNMemDC&) = delete;
    CNMemDC& operator=(const CNMemDC&) = delete;

    QPainter* Painter();            // draw here
    bool IsValid() const { return m_valid; }
    bool IsMemory() const { return m_memory; }
    const RECT& Rect() const { return m_rect; }
    const QImage& Bitmap() const { return m_bitmap; }  // null when not in memory
    // Copies the bitmap to the target at the rectangle's place.
    void CopyToTarget();

private:
    QPainter* m_target;
    bool m_memory = false;
    RECT m_rect;
    bool m_valid = false;
    QImage m_bitmap;
    std::optional<QPainter> m_painter;
};
