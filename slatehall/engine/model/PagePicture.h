#pragma once
// The pictures a board page keeps (page image, baked buffer, page layer) are a few
// megabytes each and every pixel of them is written at once, by a fill or a copy.
// Their memory is asked for in huge pages where the system offers them: with small
// pages each 4 KiB costs a page fault on that first write, which makes filling or
// copying a page many times slower than the writing itself.
#include <QImage>
#include <QSize>

// A 32-bit RGB picture of `size` in one colour; a null image for an empty size or when
// the memory cannot be had.
QImage PlainPicture(const QSize& size, QRgb colour);
