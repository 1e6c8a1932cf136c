#include "slatehall/engine/model/DrawPictures.h"

#include <QImage>
#include <QPainter>
#include <QString>

#include "platform/PathNoCase.h"
#include "platform/PathText.h"
#include "platform/SpecialFolders.h"
#include "platform/TextCodec.h"
#include "platform/ui/RegularQFile.h"
#include "slatehall/engine/model/ColorKey.h"
#include "slatehall/engine/model/DrawData.h"
#include "slatehall/engine/model/GdiPainting.h"

namespace {

QString ToQString(const std::wstring& text)
{
    return QString::fromWCharArray(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

std::wstring ProgramFolderPicture(const std::wstring& relative)
{
    if (!platform::IsContainedPath(relative))
        return {};
    return platform::FindPathNoCase(platform::FromUtf8(platform::MovableProgramFolder()), relative);
}

std::wstring CDrawPicture::PictureFile() const
{
    if (Policy().stampPicture == StampPicture::UnderProgramFolder)
        return ProgramFolderPicture(m_imagePath);
    return m_imagePath;
}

CDrawPicture::CDrawPicture(const stDRAW_DATA& data) : CDrawObj(data), m_imagePath(data.imagePath)
{
    QSize size;
    if (const std::wstring file = PictureFile(); !file.empty()) {
        // The picture's file may lie anywhere a person names: nothing but a regular file
        // is read, and a FIFO planted there is no picture (never waited on).
        platform::RegularImageReader reader(ToQString(file));
        size = reader->size();
        if (!size.isValid())  // formats that give their size only by decoding
            size = reader->read().size();
    }
    const int w = size.isValid() ? size.width() : 0;
    const int h = size.isValid() ? size.height() : 0;
    m_rect = {m_rect.left, m_rect.top, m_rect.left + w, m_rect.top + h};
    RecomputeBounds();
}

QImage CDrawPicture::LoadAndPlace()
{
    const std::wstring file = PictureFile();
    if (file.empty())
        return {};
    QImage picture = platform::ReadRegularImage(ToQString(file));
    if (!picture.isNull())
        m_rect = {m_rect.left, m_rect.top, m_rect.left + picture.width(), m_rect.top + picture.height()};
    return picture;
}

void CDrawScrCap::Draw(QPainter& dc, const IDrawCanvas*)
{
    const QImage picture = LoadAndPlace();
    if (picture.isNull())
        return;
    dc.save();
    dc.setRenderHint(QPainter::SmoothPixmapTransform, true);
    dc.drawImage(QRect(m_rect.left, m_rect.top, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top), picture);
    dc.restore();
}

namespace {

void DrawStampAt(QPainter& dc, const QImage& picture, int x, int y)
{
    // The picture is put on an opaque black bitmap first, as a screen-compatible
    // bitmap would hold it, then copied without its magenta pixels.
    QImage bitmap(picture.size(), QImage::Format_RGB32);
    bitmap.fill(Qt::black);
    {
        QPainter p(&bitmap);
        p.drawImage(0, 0, picture);
    }
    CopyKeyed(dc, QPoint(x, y), bitmap, kTransparentKey);
}

}  // namespace

void CDrawMark::Draw(QPainter& dc, const IDrawCanvas*)
{
    const QImage picture = LoadAndPlace();
    if (!picture.isNull())
        DrawStampAt(dc, picture, m_rect.left, m_rect.top);
}

void CDrawCheck::Draw(QPainter& dc, const IDrawCanvas*)
{
    const QImage picture = LoadAndPlace();
    if (!picture.isNull())
        DrawStampAt(dc, picture, m_rect.left - 9, m_rect.top - 18);
}
