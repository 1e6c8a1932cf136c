#pragma once
// pdf2image: PDF pages to image files, loaded by name ("pdf2image") by the board's PDF
// converter. Paths are narrow texts (UTF-8).
#include "platform/WinTypes.h"

extern "C" {

// The number of pages of the PDF file; less than 1 when it cannot be read (also when it
// needs a password to open).
SUITE_EXPORT int PDFToImageGetPageCount(const char* pdfPath);

// Writes the pages firstPage..lastPage (from 1; -1 means the first or the last page)
// of `inputPath` as images. With `filePerPage` non-zero page n goes to the output
// name's folder and title followed by n in four digits and the format's extension
// ("/work/123.jpg" gives "/work/1230001.jpg", ...); with 0 only the first page of the
// range is written, to `outputPath` itself.
// `xResolution`, `yResolution`: dots per inch. `bitCount`: 24 or 32 for colour, 8 for
// grey. `format`: kPdfToImageJpeg. `quality`: JPEG quality 1 to 100. `password`: the
// owner's or the user's password of a PDF that needs one to open (null or empty for
// none; a PDF that only restricts printing or copying opens without). `reserved1`,
// `reserved2`: not used (0, 0).
// A page larger than kPdfToImageMaxPagePixels at the resolution asked for is drawn at a
// lower resolution that fits (both directions scaled alike); a page that cannot be drawn
// in the memory there is, cannot be opened or cannot be written is left out and the
// others are written. At most
// kPdfToImagePagesAtOnce pages are drawn at once, whatever the number of cores.
// Returns the number of pages written, or a negative code: -1 bad arguments, -2 the
// PDF cannot be read, -3 no page could be written, -4 the page files reached the output
// limit (the pages written until then stay; the caller removes them).
SUITE_EXPORT int PDFToImageConverter2(const char* inputPath, const char* outputPath, const char* password,
                                      int reserved1, int xResolution, int yResolution, int bitCount, int format,
                                      int quality, int reserved2, int filePerPage, int firstPage, int lastPage);

// The most bytes the page files of each later conversion of this process may take
// together (0: no limit). The files never hold more: bytes are counted as they are
// written, and once a page would pass the limit it is not written, no further page is
// started and the conversion returns -4.
SUITE_EXPORT void PDFToImageSetOutputLimit(unsigned long long bytes);

// An allowance shared with other processes that the page files of each later conversion
// with an output limit also take their bytes from, as they are written, and give back
// when a page is not kept: `take` returns 1 when `bytes` more fit and takes them, 0 (and
// takes nothing) when they do not. Both may be called from several threads at once.
// Null functions: none.
typedef int (*PDFToImageTake)(void* context, unsigned long long bytes);
typedef void (*PDFToImageGiveBack)(void* context, unsigned long long bytes);
SUITE_EXPORT void PDFToImageShareOutputAllowance(PDFToImageTake take, PDFToImageGiveBack giveBack, void* context);

// The bytes the page files of the last conversion took from its limit and still hold.
SUITE_EXPORT unsigned long long PDFToImageOutputHeld();
}

constexpr int kPdfToImageJpeg = 0x8005;
// 4096 by 4096: a poster page at 100 dots per inch; its bitmap takes 64 MB.
constexpr long kPdfToImageMaxPagePixels = 4096L * 4096L;
constexpr int kPdfToImagePagesAtOnce = 4;
