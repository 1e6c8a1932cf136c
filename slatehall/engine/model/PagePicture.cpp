#include "slatehall/engine/model/PagePicture.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kSmallPage = 4096;

void FreePixels(void* pixels) { std::free(pixels); }

}  // namespace

QImage PlainPicture(const QSize& size, QRgb colour)
{
    if (size.isEmpty())
        return {};
    const qsizetype bytesPerLine = qsizetype{size.width()} * 4;
    const std::size_t bytes = static_cast<std::size_t>(bytesPerLine) * static_cast<std::size_t>(size.height());
    // Huge-page aligned, so that every whole huge page of the picture can be one.
    void* pixels = nullptr;
    if (posix_memalign(&pixels, kHugePage, (bytes + kSmallPage - 1) / kSmallPage * kSmallPage) != 0)
        return {};
    // Only advice: where huge pages are not offered the picture is made of small ones.
    if (bytes >= kHugePage)
        madvise(pixels, bytes / kHugePage * kHugePage, MADV_HUGEPAGE);
    QImage picture(static_cast<uchar*>(pixels), size.width(), size.height(), bytesPerLine, QImage::Format_RGB32,
                   FreePixels, pixels);
    if (picture.isNull()) {
        std::free(pixels);
        return {};
    }
    picture.fill(QColor::fromRgb(colour));
    return picture;
}
