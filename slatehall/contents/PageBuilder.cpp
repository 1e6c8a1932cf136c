#include "slatehall/contents/PageBuilder.h"

#include <QCoreApplication>
#include <QImageReader>
#include <QPainter>
#include <QThread>

#include <atomic>

#include "platform/Format.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/RegularQFile.h"
#include "slatehall/engine/model/ContentItem.h"
#include "slatehall/engine/model/PagePicture.h"
#include "uikit/CustMessageBox.h"
#include "uikit/Language.h"

namespace {

constexpr UINT kTextCaption = 1005;
constexpr UINT kTextPageTooLarge = 1103;

std::atomic<int> g_pageFilesReadOnInterfaceThread{0};

// The baked buffer and the page layer, where missing, start as the page image itself:
// QImage shares the pixels until one of them is first drawn on, so a page nobody draws
// on holds one picture, not three, and opening it copies nothing.
void CopyPageImage(stCONTENT_ITEM& item)
{
    for (std::unique_ptr<QImage>* copy : {&item.bakedBuffer, &item.pageLayer})
        if (!*copy)
            *copy = std::make_unique<QImage>(*item.pageImage);
}

// Makes the missing pictures: the page image through `render` (onto a page already
// filled with the page colour), then the two copies.
template <typename Render>
void MakeSurfaces(stCONTENT_ITEM& item, const QSize& size, COLORREF pageColour, QWidget* parent, Render render)
{
    if (!item.pageImage) {
        QImage page = BlankPage(size, pageColour);
        if (page.isNull()) {
            TellPageTooLarge(parent, size);
            return;
        }
        render(page);
        item.pageImage = std::make_unique<QImage>(std::move(page));
    }
    CopyPageImage(item);
}

// A page of one colour: its page image and baked buffer are painted when first asked
// for (stCONTENT_ITEM::PageImage), most pages never need them; the layer, which the
// page is shown and drawn from, is painted now, on its own.
void MakePlainSurfaces(stCONTENT_ITEM& item, const QSize& size, COLORREF pageColour, QWidget* parent)
{
    if (!item.pageImage && !item.plainPage)
        item.plainPage = stCONTENT_ITEM::PlainPage{size, ColourOf(pageColour).rgb()};
    if (item.pageLayer)
        return;
    QImage layer = item.pageImage ? *item.pageImage : BlankPage(size, pageColour);
    if (layer.isNull()) {
        TellPageTooLarge(parent, size);
        return;
    }
    item.pageLayer = std::make_unique<QImage>(std::move(layer));
}

// The picture as its file stores it, not turned by its orientation tag. The file lies
// where the person put it: only a regular file is read (a FIFO is a blank page).
QImage ReadPicture(const QString& file)
{
    platform::RegularImageReader reader(file);
    reader->setAutoTransform(false);
    return ReadPageFile(reader.Reader());
}

void PaintPicture(QImage& page, const QImage& picture)
{
    if (picture.isNull())
        return;
    QPainter dc(&page);
    dc.setRenderHint(QPainter::SmoothPixmapTransform);
    dc.drawImage(QPoint(0, 0), picture);
}

bool HasView(const stCONTENT_ITEM& item) { return item.view && platform::IsWindow(item.view); }

}  // namespace

void TellPageTooLarge(QWidget* parent, const QSize& size)
{
    const std::wstring format = LangText(kTextPageTooLarge);
    const std::wstring text = platform::FormatW(format.c_str(), size.width(), size.height());
    const std::wstring caption = LangText(kTextCaption);
    CCustMessageBox box(parent, text.c_str(), caption.c_str(), MB_OK | MB_ICONSTOP | MB_TOPMOST);
    box.DoModal();
}

QImage ReadPageFile(QImageReader& reader)
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        g_pageFilesReadOnInterfaceThread.fetch_add(1, std::memory_order_relaxed);
    return reader.read();
}

int PageFilesReadOnInterfaceThread() { return g_pageFilesReadOnInterfaceThread.load(std::memory_order_relaxed); }

QColor ColourOf(COLORREF colour) { return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF); }

QImage BlankPage(const QSize& size, COLORREF pageColour)
{
    return PlainPicture(size, ColourOf(pageColour).rgb());
}

QSize NotePageSize(std::wstring_view templateName)
{
    return templateName == L"BRLHNote" ? kWideNotePageSize : kNotePageSize;
}

QSize ImagePageSize(const QSize& image)
{
    return {std::max(image.width(), kWhiteboardPageSize.width()), std::max(image.height(), kWhiteboardPageSize.height())};
}

int BuildWhiteboardPage(stCONTENT_ITEM& item, COLORREF pageColour, QWidget* messageParent)
{
    if (!HasView(item))
        return 0;
    MakePlainSurfaces(item, kWhiteboardPageSize, pageColour, messageParent);
    return 1;
}

int BuildNotePage(stCONTENT_ITEM& item, std::wstring_view templateName, COLORREF pageColour, QWidget* messageParent)
{
    if (!HasView(item))
        return 0;
    MakePlainSurfaces(item, NotePageSize(templateName), pageColour, messageParent);
    return 1;
}

int BuildImagePage(stCONTENT_ITEM& item, COLORREF pageColour, QWidget* messageParent)
{
    if (!HasView(item))
        return 0;
    QImage source;
    if (!item.pageImage)
        source = ReadPicture(QString::fromStdWString(item.key));
    const QSize size = ImagePageSize(source.isNull() ? QSize() : source.size());
    // When only the copies are missing, they take the existing page image's size.
    const QSize pageSize = item.pageImage ? item.pageImage->size() : size;
    MakeSurfaces(item, pageSize, pageColour, messageParent, [&source](QImage& page) { PaintPicture(page, source); });
    return 1;
}

void SetPagePicture(stCONTENT_ITEM& item, QImage picture)
{
    item.pageImage = std::make_unique<QImage>(std::move(picture));
    CopyPageImage(item);
}

QImage ImagePagePicture(const QString& file, const QSize& size, COLORREF pageColour)
{
    QImage page = BlankPage(size, pageColour);
    if (!page.isNull())
        PaintPicture(page, ReadPicture(file));
    return page;
}

QSize ThumbnailSize(const QSize& image)
{
    int width = image.width();
    int height = image.height();
    if (width > kThumbnailImage || height > kThumbnailImage) {
        if (width >= height) {
            height = height * kThumbnailImage / width;
            width = kThumbnailImage;
        } else {
            width = width * kThumbnailImage / height;
            height = kThumbnailImage;
        }
    }
    return {width, height};
}

QImage MakeThumbnailTile(const QImage& image)
{
    if (image.isNull() || image.width() == 0 || image.height() == 0)
        return {};
    const QSize size = ThumbnailSize(image.size());
    QImage tile(kThumbnailTile, kThumbnailTile, QImage::Format_RGB32);
    tile.fill(Qt::white);
    QPainter dc(&tile);
    dc.setRenderHint(QPainter::SmoothPixmapTransform);
    dc.drawImage(QRect((kThumbnailTile - size.width()) / 2, (kThumbnailTile - size.height()) / 2, size.width(),
                       size.height()),
                 image);
    return tile;
}
