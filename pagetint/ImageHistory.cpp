#include "pagetint/ImageHistory.h"

#include <QPaintDevice>
#include <QPainter>
#include <QTransform>

#include <climits>
#include <filesystem>
#include <system_error>

#include "pagetint/ImageTempPath.h"
#include "platform/FileOps.h"
#include "platform/Format.h"
#include "platform/TextCodec.h"
#include "platform/ui/RegularQFile.h"

namespace {

constexpr int kJpegQuality = 100;

std::filesystem::path FsPath(const std::wstring& path) { return std::filesystem::path(platform::ToUtf8(path)); }

// A picture as a bitmap compatible with the reference: its colour depth, opaque,
// black where nothing was drawn.
QImage CompatibleBitmap(const QPaintDevice* reference, int width, int height)
{
    const QImage::Format format =
        reference && reference->depth() == 16 ? QImage::Format_RGB16 : QImage::Format_RGB32;
    QImage bitmap(width, height, format);
    if (!bitmap.isNull())
        bitmap.fill(Qt::black);
    return bitmap;
}

bool SaveJpeg(const QImage& picture, const std::wstring& path)
{
    return !picture.isNull() && picture.save(QString::fromStdWString(path), "JPG", kJpegQuality);
}

}  // namespace

QImage ReadPictureFile(const std::wstring& path)
{
    // The copies lie in the person's temporary folder: only a regular file is read, and a
    // FIFO planted at a name is no picture (never waited on).
    platform::RegularImageReader reader(QString::fromStdWString(path));
    // The first copy of a run keeps its source's bytes under a ".jpg" name.
    reader->setDecideFormatFromContent(true);
    return reader->read();
}

CImageEditHistory::CImageEditHistory(std::function<std::wstring()> tempFolder) : m_tempFolder(std::move(tempFolder)) {}

CImageEditHistory::~CImageEditHistory() = default;

int CImageEditHistory::FindCurrentIndex() const
{
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i]->current)
            return static_cast<int>(i);
    return -1;
}

const ImageHistoryEntry* CImageEditHistory::CurrentEntry() const
{
    const int index = FindCurrentIndex();
    return index < 0 ? nullptr : m_entries[static_cast<std::size_t>(index)].get();
}

const QImage* CImageEditHistory::AddHistoryImage(const std::wstring& path, const QPaintDevice* reference)
{
    const QImage source = ReadPictureFile(path);
    auto entry = std::make_unique<ImageHistoryEntry>();
    entry->path = path;
    entry->image = std::make_unique<QImage>();
    if (!source.isNull()) {
        QImage bitmap = CompatibleBitmap(reference, source.width(), source.height());
        if (!bitmap.isNull()) {
            QPainter painter(&bitmap);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRect(0, 0, source.width(), source.height()), source);
            painter.end();
            *entry->image = std::move(bitmap);
        }
    }
    const int current = FindCurrentIndex();
    for (auto& e : m_entries)
        e->current = 0;
    entry->current = 1;
    const QImage* image = entry->image.get();
    const auto at = current < 0 ? m_entries.end() : m_entries.begin() + current + 1;
    m_entries.insert(at, std::move(entry));
    return image;
}

const QImage* CImageEditHistory::AddEditedPicture(const QImage& picture, const QPaintDevice* reference)
{
    const std::wstring path = MakeImageTempPath(m_tempFolder ? m_tempFolder() : std::wstring());
    if (path.empty())
        return nullptr;
    if (!SaveJpeg(picture, path)) {
        std::error_code ec;
        std::filesystem::remove(FsPath(path), ec);
        return nullptr;
    }
    return AddHistoryImage(path, reference);
}

const QImage* CImageEditHistory::RotateFlipCurrentImage(const QPaintDevice* reference, int turnCode)
{
    const ImageHistoryEntry* current = CurrentEntry();
    if (!current)
        return nullptr;
    QImage picture = ReadPictureFile(current->path);
    if (picture.isNull())
        return nullptr;
    switch (turnCode) {
    case kTurnClockwise: picture = picture.transformed(QTransform().rotate(90)); break;
    case kTurnCounterClockwise: picture = picture.transformed(QTransform().rotate(270)); break;
    case kTurn180: picture = picture.transformed(QTransform().rotate(180)); break;
    case kFlipVertically: picture = picture.mirrored(false, true); break;
    case kFlipHorizontally: picture = picture.mirrored(true, false); break;
    default: break;
    }
    return AddEditedPicture(picture, reference);
}

const QImage* CImageEditHistory::CropCurrentImage(const QPaintDevice* reference, int left, int top, int right,
                                                  int bottom)
{
    const ImageHistoryEntry* current = CurrentEntry();
    if (!current || !current->image || current->image->isNull())
        return nullptr;
    const long long width = static_cast<long long>(right) - left;
    const long long height = static_cast<long long>(bottom) - top;
    if (width <= 0 || height <= 0 || width > INT_MAX || height > INT_MAX)
        return nullptr;
    QImage bitmap = CompatibleBitmap(reference, static_cast<int>(width), static_cast<int>(height));
    if (bitmap.isNull())
        return nullptr;
    // Only the part that lies on the picture is copied; the rest stays black.
    const QRect wanted(left, top, static_cast<int>(width), static_cast<int>(height));
    const QRect source = wanted.intersected(current->image->rect());
    if (!source.isEmpty()) {
        QPainter painter(&bitmap);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(source.topLeft() - wanted.topLeft(), *current->image, source);
    }
    return AddEditedPicture(bitmap, reference);
}

const QImage* CImageEditHistory::ResizeCurrentImage(const QPaintDevice* reference, int mode, int widthValue,
                                                    int heightValue)
{
    const ImageHistoryEntry* current = CurrentEntry();
    if (!current || !current->image || current->image->isNull())
        return nullptr;
    const QImage& source = *current->image;
    double width = 0;
    double height = 0;
    switch (mode) {
    case kResizePercent:
        width = widthValue / 100.0 * source.width();
        height = heightValue / 100.0 * source.height();
        break;
    case kResizePixels:
        width = widthValue;
        height = heightValue;
        break;
    default:
        return nullptr;
    }
    // Truncated toward zero; a size that is empty or beyond int makes no bitmap.
    if (!(width >= 1 && height >= 1 && width <= INT_MAX && height <= INT_MAX))
        return nullptr;
    const int targetWidth = static_cast<int>(width);
    const int targetHeight = static_cast<int>(height);
    QImage bitmap = CompatibleBitmap(reference, targetWidth, targetHeight);
    if (bitmap.isNull())
        return nullptr;
    QPainter painter(&bitmap);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(0, 0, targetWidth, targetHeight), source);
    painter.end();
    return AddEditedPicture(bitmap, reference);
}

const QImage* CImageEditHistory::MarkEntry(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_entries.size())
        return nullptr;
    for (auto& e : m_entries)
        e->current = 0;
    ImageHistoryEntry& entry = *m_entries[static_cast<std::size_t>(index)];
    entry.current = 1;
    return entry.image.get();
}

const QImage* CImageEditHistory::UndoImageEdit()
{
    const int target = std::max(FindCurrentIndex() - 1, 0);
    return MarkEntry(target);
}

const QImage* CImageEditHistory::RedoImageEdit() { return MarkEntry(FindCurrentIndex() + 1); }

void CImageEditHistory::ClearEditHistory() { m_entries.clear(); }

BOOL CImageEditHistory::WriteResultFile(const std::wstring& workingPath, std::wstring& resultPath) const
{
    const ImageHistoryEntry* current = CurrentEntry();
    if (!current)
        return FALSE;
    const std::filesystem::path currentPath = FsPath(current->path);
    const std::string parent = currentPath.parent_path().string();
    const std::wstring folder = parent.empty() ? std::wstring() : platform::FromUtf8(parent) + L"/";
    const std::wstring name = platform::FromUtf8(FsPath(workingPath).stem().string());
    std::wstring extension = platform::FromUtf8(currentPath.extension().string());
    if (!extension.empty())
        extension.erase(0, 1);
    resultPath = platform::FormatW(L"%s%s.%s", folder.c_str(), name.c_str(), extension.c_str());
    // The copy onto itself (no edit kept) leaves the file as it is.
    std::error_code ec;
    // Only a regular file is copied (a FIFO at the entry's name is refused at once): the
    // result that cannot be written is said by FALSE, and the edits stay in the history.
    if (!std::filesystem::equivalent(currentPath, FsPath(resultPath), ec) &&
        !platform::CopyFilePrivate(currentPath.string(), platform::ToUtf8(resultPath), true))
        return FALSE;
    return TRUE;
}
