#include "planiform/BmpFile.h"

#include "planiform/ReplaceFile.h"

namespace bmpfile {
namespace {

void Put16(QByteArray& out, int at, unsigned value)
{
    out[at] = static_cast<char>(value & 0xFF);
    out[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

void Put32(QByteArray& out, int at, unsigned value)
{
    Put16(out, at, value & 0xFFFF);
    Put16(out, at + 2, value >> 16);
}

}  // namespace

QByteArray Encode(const QImage& picture)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    const int width = rgb.width();
    const int height = rgb.height();
    const int rowSize = RowSize(width);
    QByteArray out(kPixelOffset + rowSize * height, '\0');
    out[0] = 'B';
    out[1] = 'M';
    Put32(out, 2, static_cast<unsigned>(out.size()));
    Put32(out, 10, kPixelOffset);
    Put32(out, kFileHeaderSize, kInfoHeaderSize);
    Put32(out, kFileHeaderSize + 4, static_cast<unsigned>(width));
    Put32(out, kFileHeaderSize + 8, static_cast<unsigned>(height));
    Put16(out, kFileHeaderSize + 12, 1);
    Put16(out, kFileHeaderSize + 14, 24);
    for (int y = 0; y < height; ++y) {
        const uchar* source = rgb.constScanLine(height - 1 - y);
        char* row = out.data() + kPixelOffset + y * rowSize;
        for (int x = 0; x < width; ++x) {
            row[x * 3] = static_cast<char>(source[x * 3 + 2]);
            row[x * 3 + 1] = static_cast<char>(source[x * 3 + 1]);
            row[x * 3 + 2] = static_cast<char>(source[x * 3]);
        }
    }
    return out;
}

bool Write(const QImage& picture, const std::wstring& path) { return ReplaceFileContents(path, Encode(picture)); }

}  // namespace bmpfile
