#pragma once
// PDF files for converter tests, written with QPdfWriter (needs a QGuiApplication):
// page n (from 0) is filled with PdfPageColour(n), so a rendered page shows which
// page it came from.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

#include <cstdlib>
#include <string>

inline QColor PdfPageColour(int page) { return QColor(20 + (page * 19) % 220, 235 - (page * 19) % 220, 128); }

inline bool WritePdfFixture(const std::string& path, int pages)
{
    QPdfWriter writer(QString::fromStdString(path));
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A5));
    QPainter painter(&writer);
    if (!painter.isActive())
        return false;
    for (int p = 0; p < pages; ++p) {
        if (p)
            writer.newPage();
        painter.fillRect(QRect(0, 0, writer.width(), writer.height()), PdfPageColour(p));
    }
    return painter.end();
}

// True when the image's centre shows the page's colour (JPEG leaves a small error).
inline bool ShowsPage(const QImage& image, int page, int tolerance = 16)
{
    if (image.isNull())
        return false;
    const QColor seen = image.pixelColor(image.width() / 2, image.height() / 2);
    const QColor want = PdfPageColour(page);
    return std::abs(seen.red() - want.red()) <= tolerance && std::abs(seen.green() - want.green()) <= tolerance &&
           std::abs(seen.blue() - want.blue()) <= tolerance;
}

// An A4 PDF of text pages (60 lines each and a coloured block), as the renderers'
// benchmarks read: text and a picture on every page.
inline void WriteTextPdf(const std::string& path, int pages)
{
    QPdfWriter writer(QString::fromStdString(path));
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    painter.setFont(QFont("DejaVu Sans", 10));
    for (int p = 0; p < pages; ++p) {
        if (p)
            writer.newPage();
        for (int line = 0; line < 60; ++line)
            painter.drawText(40, 50 + line * 12,
                             QStringLiteral("Page %1, line %2: the quick brown fox jumps over the lazy dog 0123456789")
                                 .arg(p + 1)
                                 .arg(line + 1));
        painter.fillRect(QRect(300, 600, 200, 150), QColor(40 + p * 10, 120, 200));
    }
}
