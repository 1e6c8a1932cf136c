#include "kits/pdf2image/pdf2image.h"

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>
#include <malloc.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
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
void Quiet(const std::string&, void*) {}

// A protected PDF opens with its owner's or its user's password, whichever `password` is.
std::unique_ptr<poppler::document> OpenPdf(const char* path, const std::string& password = {})
{
    static std::once_flag quiet;
    std::call_once(quiet, [] { poppler::set_debug_error_function(Quiet, nullptr); });
    std::unique_ptr<poppler::document> document(poppler::document::load_from_file(path, password, password));
    if (!document || document->is_locked())
        return nullptr;
    return document;
}

// The cores this process may run on (its affinity, as set by taskset or a cgroup):
// the converter never runs more threads than that.
int UsableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

// Each page is rendered into a fresh bitmap and copied once (the renderer's interface
// gives no way to hand it a buffer). With malloc's defaults a block of page size is
// mapped and unmapped for every page, and every page then pays for faulting its pages
// in and clearing them: about a third of the work. Blocks up to kHeapPageBytes are kept
// in the heap instead, where the next page reuses the memory of the last one.
constexpr int kHeapPageBytes = 16 << 20;
void KeepPageBuffersInHeap()
{
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, kHeapPageBytes);
        mallopt(M_TRIM_THRESHOLD, 2 * kHeapPageBytes);
    });
}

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
};

// One thread's part: its own document (a poppler document serves one thread at a
// time), renderer and JPEG writer, reused for every page it takes from `next`. The
// renderer draws straight into the JPEG's pixel format (8-bit RGB or grey), so a
// page's rows go to the encoder as they are.
void RenderPages(const Job& job, std::atomic<int>& next, std::atomic<int>& written)
{
    const auto document = OpenPdf(job.input, job.password);
    if (!document)
        return;
    poppler::page_renderer renderer;
    renderer.set_image_format(job.grey ? poppler::image::format_gray8 : poppler::image::format_rgb24);
    renderer.set_render_hints(poppler::page_renderer::antialiasing | poppler::page_renderer::text_antialiasing);
    pdf2image::JpegPageWriter writer;
    for (int index = next++; index <= job.last; index = next++) {
        const std::unique_ptr<poppler::page> page(document->create_page(index));
        if (!page)
            continue;
        const poppler::image image = renderer.render_page(page.get(), job.dpiX, job.dpiY);
        if (!image.is_valid())
            continue;
        const pdf2image::PageRows rows{reinterpret_cast<const unsigned char*>(image.const_data()), image.width(),
                                       image.height(), image.bytes_per_row(), job.grey};
        const std::string path = job.filePerPage ? PageFileName(job.output, index + 1) : job.output;
        if (writer.Write(rows, path, job.quality))
            ++written;
    }
}

}  // namespace

extern "C" {

int PDFToImageGetPageCount(const char* pdfPath)
{
    if (!pdfPath || !*pdfPath)
        return -1;
    const auto document = OpenPdf(pdfPath);
    return document ? document->pages() : -1;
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
    const std::string key = password ? password : "";
    const auto document = OpenPdf(inputPath, key);
    if (!document)
        return -2;
    const int count = document->pages();
    Job job{inputPath, key, outputPath, filePerPage != 0, bitCount == 8, double(xResolution), double(yResolution),
            quality, firstPage > 0 ? firstPage - 1 : 0, lastPage > 0 ? lastPage - 1 : count - 1};
    job.last = std::min(job.last, count - 1);
    if (!job.filePerPage)
        job.last = job.first;
    if (job.first > job.last)
        return 0;
    const int pages = job.last - job.first + 1;
    KeepPageBuffersInHeap();
    std::atomic<int> next{job.first};
    std::atomic<int> written{0};
    const int threads = std::min(pages, UsableCores());
    std::vector<std::thread> pool;
    pool.reserve(static_cast<std::size_t>(threads - 1));
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(RenderPages, std::cref(job), std::ref(next), std::ref(written));
    RenderPages(job, next, written);
    for (std::thread& thread : pool)
        thread.join();
    if (written == 0)
        return -3;
    return written;
}

}  // extern "C"
