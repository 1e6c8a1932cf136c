#include "kits/pdf2image/pdf2image.h"

#include <Error.h>
#include <GfxState.h>
#include <GlobalParams.h>
#include <PDFDoc.h>
#include <SplashOutputDev.h>
#include <goo/GooString.h>
#include <splash/SplashBitmap.h>
#include <malloc.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "kits/pdf2image/JpegPageWriter.h"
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

// Poppler's complaints about broken files would go to stderr; an unreadable file is
// reported by the result instead.
void Quiet(ErrorCategory, Goffset, const char*) {}

// Poppler's settings (fonts, encodings) are made once per process, before the first
// document opens, and shared by every thread. So is its colour management, which the
// first drawing state builds into unguarded statics: threads that draw their first
// pages at once would build it together and corrupt the heap, so one state is made
// here first, on one thread.
void StartPoppler()
{
    static std::once_flag once;
    std::call_once(once, [] {
        globalParams = std::make_unique<GlobalParams>();
        setErrorCallback(Quiet);
        const PDFRectangle page(0, 0, 1, 1);
        const GfxState colourSetUp(72, 72, &page, 0, true);
    });
}

// A protected PDF opens with its owner's or its user's password, whichever `password` is.
std::unique_ptr<PDFDoc> OpenPdf(const char* path, const std::string& password = {})
{
    StartPoppler();
    std::optional<GooString> key;
    if (!password.empty())
        key.emplace(password);
    auto document = std::make_unique<PDFDoc>(std::make_unique<GooString>(path), key, key);
    if (!document->isOk())
        return nullptr;
    return document;
}

// The cores this process may run on (its affinity, as set by taskset or a cgroup):
// the converter never runs more threads than that, nor more than
// kPdfToImagePagesAtOnce, so that its memory does not grow with the machine's cores.
int UsableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

// The renderer allocates a fresh bitmap for every page. With malloc's defaults a block
// of page size may be mapped and unmapped for every page, and every page then pays for
// faulting its pages in and clearing them: about a third of the work. Blocks up to
// kHeapPageBytes are kept in the heap instead, where the next page reuses the memory of
// the last one.
constexpr int kHeapPageBytes = 16 << 20;
void KeepPageBuffersInHeap()
{
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, kHeapPageBytes);
        mallopt(M_TRIM_THRESHOLD, 2 * kHeapPageBytes);
    });
}

// The bytes the page files of one conversion may take; 0: no limit.
std::atomic<unsigned long long> g_outputLimit{0};
// The allowance shared with other processes, when one was given.
std::mutex g_sharedMutex;
pdf2image::SharedOutputAllowance g_sharedAllowance;
// What the last conversion's page files hold of its limit.
std::atomic<unsigned long long> g_outputHeld{0};

struct Job {
    const char* input;
    std::string password;
    std::string output;
    bool filePerPage;
    bool grey;
    double dpiX;
    double dpiY;
    int quality;
    int first;  // page indices from 0
    int last;
    pdf2image::OutputAllowance* allowance;  // null: no limit
};

// The resolution at which page `index` fits the pixel cap: the job's own, or both
// scaled down alike until the page holds at most kPdfToImageMaxPagePixels pixels and
// neither side is longer than a JPEG file can be. A page scaled down is drawn whole,
// only coarser, as a viewer shows a poster. The renderer rounds each side to the
// nearest pixel, and so does this check.
std::pair<double, double> CappedResolution(PDFDoc& document, int index, double dpiX, double dpiY)
{
    const double widthPt = document.getPageCropWidth(index + 1);
    const double heightPt = document.getPageCropHeight(index + 1);
    if (!(widthPt > 0) || !(heightPt > 0) || !std::isfinite(widthPt) || !std::isfinite(heightPt))
        return {dpiX, dpiY};
    const auto fits = [&](double scale) {
        // Either way round: the page may be turned by its own rotation.
        const double w = std::floor(widthPt * dpiX * scale / 72 + 0.5);
        const double h = std::floor(heightPt * dpiY * scale / 72 + 0.5);
        const double w2 = std::floor(widthPt * dpiY * scale / 72 + 0.5);
        const double h2 = std::floor(heightPt * dpiX * scale / 72 + 0.5);
        const double side = std::max({w, h, w2, h2});
        return std::max(w * h, w2 * h2) <= double(kPdfToImageMaxPagePixels) && side <= double(JPEG_MAX_DIMENSION);
    };
    if (fits(1))
        return {dpiX, dpiY};
    const double w = widthPt * std::max(dpiX, dpiY) / 72;
    const double h = heightPt * std::max(dpiX, dpiY) / 72;
    double scale = std::min(std::sqrt(double(kPdfToImageMaxPagePixels) / (w * h)),
                            double(JPEG_MAX_DIMENSION) / std::max(w, h));
    while (scale > 0 && !fits(scale))
        scale *= 0.999;
    return {dpiX * scale, dpiY * scale};
}

// Poppler's renderer lays every finished page over its paper colour in a pass of its
// own over the whole bitmap. That pass is left to the JPEG writer instead, which does
// it row by row as it encodes (same arithmetic, same result) and skips the bare paper.
// A page that poppler cannot find or open is never started: the bitmap is then still the
// last page's, and `Started` tells the two apart.
class PageRenderer : public SplashOutputDev {
public:
    using SplashOutputDev::SplashOutputDev;
    void startPage(int pageNum, GfxState* state, XRef* xref) override
    {
        m_started = true;
        SplashOutputDev::startPage(pageNum, state, xref);
    }
    void endPage() override {}
    // Whether a page was started since the last call.
    bool Started() { return std::exchange(m_started, false); }

private:
    bool m_started = false;
};

// One thread's part: its own document (a poppler document serves one thread at a
// time), renderer and JPEG writer, reused for every page it takes from `next`, so fonts
// are loaded and glyphs drawn once per thread, not once per page. The renderer draws
// straight into the JPEG's pixel format (8-bit RGB or grey) on white paper, and the
// encoder reads its bitmap's rows where they are.
void RenderPages(const Job& job, PDFDoc& document, std::atomic<int>& next, std::atomic<int>& written)
{
    SplashColor paper;
    paper[0] = paper[1] = paper[2] = 0xff;
    constexpr int kRowPadding = 4;
    PageRenderer renderer(job.grey ? splashModeMono8 : splashModeRGB8, kRowPadding, false, paper);
    renderer.setFontAntialias(true);
    renderer.setVectorAntialias(true);
    renderer.setFreeTypeHinting(false, false);
    renderer.startDoc(&document);
    pdf2image::JpegPageWriter writer;
    for (int index = next++; index <= job.last; index = next++) {
        // Once the page files have taken all they may, no page is started.
        if (job.allowance && job.allowance->Spent()) {
            next = job.last + 1;
            break;
        }
        // A page that needs more memory than there is stays out; the others go on.
        try {
            const auto [dpiX, dpiY] = CappedResolution(document, index, job.dpiX, job.dpiY);
            // The page's crop box, unrotated beyond its own rotation, as on screen.
            renderer.Started();
            document.displayPageSlice(&renderer, index + 1, dpiX, dpiY, 0, false, true, false, -1, -1, -1, -1);
            const SplashBitmap* bitmap = renderer.getBitmap();
            if (!renderer.Started() || !bitmap || bitmap->getWidth() <= 0 || bitmap->getHeight() <= 0)
                continue;
            // When the page's bitmap cannot be had, poppler draws it into a 1 by 1 bitmap
            // instead: such a page is left out, not written as a dot.
            const double asked = document.getPageCropWidth(index + 1) * dpiX / 72 *
                                 (document.getPageCropHeight(index + 1) * dpiY / 72);
            if (2 * double(bitmap->getWidth()) * double(bitmap->getHeight()) < asked)
                continue;
            const pdf2image::PageRows rows{bitmap->getDataPtr(), bitmap->getWidth(), bitmap->getHeight(),
                                           bitmap->getRowSize(), job.grey, bitmap->getAlphaPtr()};
            const std::string path = job.filePerPage ? PageFileName(job.output, index + 1) : job.output;
            if (writer.Write(rows, path, job.quality, job.allowance))
                ++written;
        } catch (const std::bad_alloc&) {
        }
    }
}

// Another thread's part: a document of its own.
void RenderPagesOwnDocument(const Job& job, std::atomic<int>& next, std::atomic<int>& written)
{
    try {
        if (const auto document = OpenPdf(job.input, job.password))
            RenderPages(job, *document, next, written);
    } catch (const std::bad_alloc&) {
        // The pages this thread did not take are taken by the others.
    }
}

}  // namespace

extern "C" {

void PDFToImageSetOutputLimit(unsigned long long bytes) { g_outputLimit = bytes; }

void PDFToImageShareOutputAllowance(PDFToImageTake take, PDFToImageGiveBack giveBack, void* context)
{
    std::lock_guard lock(g_sharedMutex);
    g_sharedAllowance = take && giveBack ? pdf2image::SharedOutputAllowance{take, giveBack, context}
                                         : pdf2image::SharedOutputAllowance{};
}

unsigned long long PDFToImageOutputHeld() { return g_outputHeld; }

int PDFToImageGetPageCount(const char* pdfPath)
{
    if (!pdfPath || !*pdfPath)
        return -1;
    const auto document = OpenPdf(pdfPath);
    return document ? document->getNumPages() : -1;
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
    g_outputHeld = 0;
    const std::string key = password ? password : "";
    const auto document = OpenPdf(inputPath, key);
    if (!document)
        return -2;
    const int count = document->getNumPages();
    std::optional<pdf2image::OutputAllowance> allowance;
    if (const unsigned long long limit = g_outputLimit; limit > 0) {
        std::lock_guard lock(g_sharedMutex);
        allowance.emplace(limit, g_sharedAllowance);
    }
    Job job{inputPath,
            key,
            outputPath,
            filePerPage != 0,
            bitCount == 8,
            double(xResolution),
            double(yResolution),
            quality,
            firstPage > 0 ? firstPage - 1 : 0,
            lastPage > 0 ? lastPage - 1 : count - 1,
            allowance ? &*allowance : nullptr};
    job.last = std::min(job.last, count - 1);
    if (!job.filePerPage)
        job.last = job.first;
    if (job.first > job.last)
        return 0;
    const int pages = job.last - job.first + 1;
    KeepPageBuffersInHeap();
    std::atomic<int> next{job.first};
    std::atomic<int> written{0};
    const int threads = std::min({pages, UsableCores(), kPdfToImagePagesAtOnce});
    std::vector<std::thread> pool;
    pool.reserve(static_cast<std::size_t>(threads - 1));
    for (int t = 1; t < threads; ++t) {
        try {
            pool.emplace_back(RenderPagesOwnDocument, std::cref(job), std::ref(next), std::ref(written));
        } catch (const std::system_error&) {
            break;  // fewer threads when no more can be made
        }
    }
    try {
        RenderPages(job, *document, next, written);
    } catch (const std::bad_alloc&) {
    }
    for (std::thread& thread : pool)
        thread.join();
    g_outputHeld = allowance ? allowance->Held() : 0;
    if (allowance && allowance->Spent())
        return -4;
    if (written == 0)
        return -3;
    return written;
}

}  // extern "C"
