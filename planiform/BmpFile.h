#pragma once
// The 24-bit BMP file of a picture: a 14-byte file header ("BM", file size, two zero
// words, pixel offset 54), a 40-byte BITMAPINFOHEADER (width, positive height, 1
// plane, 24 bits, BI_RGB, all else zero) and the rows bottom-up, each width * 3 bytes
// of blue, green, red rounded up to a multiple of 4.
#include <QByteArray>
#include <QImage>

#include <string>

namespace bmpfile {

constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;
constexpr int kPixelOffset = kFileHeaderSize + kInfoHeaderSize;

constexpr int RowSize(int width) { return (width * 3 + 3) / 4 * 4; }

QByteArray Encode(const QImage& picture);
// Replaces the file at `path` with the picture's BMP; false when it cannot be written.
bool Write(const QImage& picture, const std::wstring& path);

}  // namespace bmpfile
