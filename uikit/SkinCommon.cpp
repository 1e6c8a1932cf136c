#include "uikit/SkinCommon.h"

#include <QFile>

#include <vector>

namespace {

// Rectangles are turned into a region in blocks, so that a large picture does not
// build one huge rectangle list.
constexpr std::size_t kRectBlock = 2000;

}  // namespace

QRegion CSkinCommon::BitmapToRegion(const QImage& bitmap, COLORREF key) const
{
    if (bitmap.isNull())
        return {};
    const QImage image = bitmap.convertToFormat(QImage::Format_RGB32);
    const QRgb keyRgb = qRgb(GetRValue(key), GetGValue(key), GetBValue(key));
    QRegion region;
    std::vector<QRect> rects;
    rects.reserve(kRectBlock);
    const auto flush = [&] {
        if (rects.empty())
            return;
        QRegion block;
        block.setRects(rects.data(), static_cast<int>(rects.size()));
        region |= block;
        rects.clear();
    };
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int x = 0;
        while (x < image.width()) {
            while (x < image.width() && (row[x] & 0xFFFFFF) == (keyRgb & 0xFFFFFF))
                ++x;
            const int start = x;
            while (x < image.width() && (row[x] & 0xFFFFFF) != (keyRgb & 0xFFFFFF))
                ++x;
            if (x > start) {
                rects.emplace_back(start, y, x - start, 1);
                if (rects.size() == kRectBlock)
                    flush();
            }
        }
    }
    flush();
    return region;
}

BOOL CSkinCommon::LoadPictureFile(const std::wstring& path, QImage& bitmap) const
{
    QFile file(QString::fromStdWString(path));
    if (!file.open(QIODevice::ReadOnly))
        return FALSE;
    QImage picture;
    if (!picture.loadFromData(file.readAll()) || picture.isNull())
        return FALSE;
    bitmap = std::move(picture);
    return TRUE;
}
