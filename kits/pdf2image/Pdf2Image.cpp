#include "kits/pdf2image/pdf2image.h"

#include <QImageWriter>

#include <atomic>
#include <filesystem>
#include <string>

#include "kits/docrender/DocRender.h"
#include "platform/Format.h"

namespace {

// The output name's folder (with its separator) and title, the page number from 1.
std::string PageFileName(const std::string& outputPath, int pageNumber)
{
    const std::filesystem::path output(outputPath);
    std::string folder = output.parent_path().string();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return platform::FormatA("%s%s%04d.jpg", folder.c_str(), output.stem().string().c_str(), pageNumber);
}

bool WriteJpeg(const QImage& image, const std::string& path, int quality)
{
    if (image.isNull())
        return false;
    QImageWriter writer(QString::fromStdString(path), "jpeg");
    writer.setQuality(quality);
    return writer.write(image);
}

}  // namespace

extern "C" {

int PDFToImageGetPageCount(const char* pdfPath)
{
    if (!pdfPath || !*pdfPath)
        return -1;
    return docrender::PdfPageCount(pdfPath);
}

int PDFToImageConverter2(const char* inputPath, const char* outputPath, const char* password, int reserved1,
                         int xResolution, int yResolution, int bitCount, int format, int quality, int reserved2,
                         int filePerPage, int firstPage, int lastPage)
{
    if (!inputPath || !*inputPath || !outputPath || !*outputPath || format != kPdfToImageJpeg ||
        xResolution <= 0 || yResolution <= 0 || quality < 1 || quality > 100 ||
        (bitCount != 8 && bitCount != 24 && bitCount != 32) || firstPage == 0 || lastPage == 0 ||
        (firstPage > 0 && lastPage > 0 && lastPage < firstPage))
        return -1;
    docrender::RenderOptions options;
    if (password)
        options.password = password;
    options.dpiX = xResolution;
    options.dpiY = yResolution;
    options.grey = bitCount == 8;
    options.first = firstPage > 0 ? firstPage - 1 : 0;
    options.last = lastPage > 0 ? lastPage - 1 : -1;
    if (!filePerPage)
        options.last = options.first;
    const std::string output = outputPath;
    std::atomic<int> written{0};
    const int pages = docrender::RenderPdfPages(inputPath, options, [&](int page, const QImage& image) {
        const std::string path = filePerPage ? PageFileName(output, page + 1) : output;
        const bool ok = WriteJpeg(image, path, quality);
        written += ok;
        return ok;
    });
    if (pages < 0)
        return -2;
    if (pages > 0 && written == 0)
        return -3;
    return written;
}

}  // extern "C"
