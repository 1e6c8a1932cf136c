#pragma once
// PDF files for converter tests, written with QPdfWriter (needs a QGuiApplication):
// page n (from 0) is filled with PdfPageColour(n), so a rendered page shows which
// page it came from. Hostile PDF files are written byte by byte (WriteRawPdf).
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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

// PDF files written byte by byte, for the inputs no PDF writer makes (hostile ones):
// every page has its media box (in points) and content stream; `forms` are form
// XObjects named /X0, /X1, ... with a content stream each, and every page and form
// can draw any of them.
struct RawPdfPage {
    double widthPt = 612;
    double heightPt = 792;
    std::string content;
    bool missing = false;  // listed in the page tree, but no such object in the file
};

// A PDF of `objects` (numbered from 1 in order, the first the catalog) with its
// cross-reference table.
inline bool WritePdfObjects(const std::string& path, const std::vector<std::string>& objects)
{
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (const std::string& body : objects) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets) {
        char entry[24];
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(pdf.data(), 1, pdf.size(), file) == pdf.size();
    return std::fclose(file) == 0 && written;
}

inline bool WriteRawPdf(const std::string& path, const std::vector<RawPdfPage>& pages,
                        const std::vector<std::string>& forms = {})
{
    std::vector<std::string> objects;
    const auto object = [&](const std::string& body) { objects.push_back(body); };
    const auto stream = [](const std::string& dict, const std::string& data) {
        return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
    };
    // 1 catalog, 2 page tree, 3 resources, then the forms, then each page and its content.
    const std::size_t firstForm = 4;
    const std::size_t firstPage = firstForm + forms.size();
    object("<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (std::size_t p = 0; p < pages.size(); ++p)
        kids += std::to_string(pages[p].missing ? 9999 : firstPage + 2 * p) + " 0 R ";
    object("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
    std::string xobjects;
    for (std::size_t f = 0; f < forms.size(); ++f)
        xobjects += "/X" + std::to_string(f) + " " + std::to_string(firstForm + f) + " 0 R ";
    object("<< /XObject << " + xobjects + ">> >>");
    for (const std::string& form : forms)
        object(stream("/Type /XObject /Subtype /Form /BBox [0 0 1000 1000] /Resources 3 0 R", form));
    for (std::size_t p = 0; p < pages.size(); ++p) {
        char box[96];
        std::snprintf(box, sizeof box, "[0 0 %g %g]", pages[p].widthPt, pages[p].heightPt);
        object(std::string("<< /Type /Page /Parent 2 0 R /MediaBox ") + box + " /Resources 3 0 R /Contents " +
               std::to_string(firstPage + 2 * p + 1) + " 0 R >>");
        object(stream("", pages[p].content));
    }
    return WritePdfObjects(path, objects);
}

// `pages` letter-size pages filled with PdfPageColour(n), of which the page tree's
// last entry names an object that is not there.
inline bool WriteTornPdf(const std::string& path, int pages)
{
    std::vector<RawPdfPage> list;
    for (int p = 0; p < pages; ++p) {
        const QColor c = PdfPageColour(p);
        char content[96];
        std::snprintf(content, sizeof content, "%g %g %g rg 0 0 612 792 re f", c.redF(), c.greenF(), c.blueF());
        list.push_back({612, 792, content, p == pages - 1});
    }
    return WriteRawPdf(path, list);
}

// One letter-size page whose content is `saves` nested "q" operators and nothing else:
// a renderer that keeps every saved state grows without end.
inline bool WriteNestedSavesPdf(const std::string& path, int saves)
{
    std::string content;
    content.reserve(static_cast<std::size_t>(saves) * 2);
    for (int i = 0; i < saves; ++i)
        content += "q\n";
    return WriteRawPdf(path, {{612, 792, content}});
}

// `pages` pages of `inches` by `inches` (a few hundred bytes each), the left half of
// each filled red, the right half left white.
inline bool WriteHugePagesPdf(const std::string& path, int pages, double inches)
{
    const double side = inches * 72;
    char content[96];
    std::snprintf(content, sizeof content, "1 0 0 rg 0 0 %g %g re f", side / 2, side);
    return WriteRawPdf(path, std::vector<RawPdfPage>(static_cast<std::size_t>(pages), RawPdfPage{side, side, content}));
}

// One page that draws a small square 2^`depth` times through a chain of forms, each
// drawing the one below it twice: a few KB that take a renderer hours.
inline bool WriteDrawBombPdf(const std::string& path, int depth)
{
    std::vector<std::string> forms{"0 0 1 1 re f"};
    for (int f = 1; f <= depth; ++f)
        forms.push_back("/X" + std::to_string(f - 1) + " Do /X" + std::to_string(f - 1) + " Do");
    return WriteRawPdf(path, {{612, 792, "/X" + std::to_string(depth) + " Do"}}, forms);
}
