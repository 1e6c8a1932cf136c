// PDF pages to images through poppler: the module libDocRenderPdf.so, which
// docrender::PdfPageCount and docrender::RenderPdfPages load on first use, so that a
// program maps poppler only once it reads a PDF file. A poppler document is used by one
// thread at a time, so every worker opens the file for itself and takes the next page
// number from a shared counter; results are reported on the calling thread in page order.
#include <poppler-qt6.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "kits/docrender/pdf/PdfPages.h"
#include "platform/RegularFile.h"

namespace docrender {
namespace {

// Poppler's complaints about broken files would go to stderr; an unreadable file is
// reported by the result instead.
void Quiet(const QString&, const QVariant&) {}

std::unique_ptr<Poppler::Document> Open(const std::string& pdf, const std::string& password = {})
{
    static std::once_flag quiet;
    std::call_once(quiet, [] { Poppler::setDebugErrorFunction(Quiet, QVariant()); });
    const QByteArray key = QByteArray::fromStdString(password);
    // The document is whatever the person named: only a regular file is read (a FIFO at
    // its name is refused at once), and poppler opens that very file by its descriptor.
    const int fd = platform::OpenRegularFile(pdf, true);
    if (fd < 0)
        return nullptr;
    auto document = Poppler::Document::load(QString::fromStdString("/proc/self/fd/" + std::to_string(fd)), key, key);
    ::close(fd);
    if (!document || document->isLocked())
        return nullptr;
    document->setRenderHint(Poppler::Document::Antialiasing);
    document->setRenderHint(Poppler::Document::TextAntialiasing);
    return document;
}

QImage RenderPage(Poppler::Document& document, int index, const RenderOptions& options)
{
    const std::unique_ptr<Poppler::Page> page(document.page(index));
    if (!page)
        return {};
    QImage image = page->renderToImage(options.dpiX, options.dpiY);
    if (image.isNull())
        return {};
    return image.convertToFormat(options.grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
}

}  // namespace
}  // namespace docrender

int DocRenderPdfPageCount(const std::string& pdf)
{
    using namespace docrender;
    const auto document = Open(pdf);
    return document ? document->numPages() : -1;
}

int DocRenderPdfPages(const std::string& pdf, const docrender::RenderOptions& options,
                      const docrender::PageWork& work, const docrender::PageReport& report)
{
    using namespace docrender;
    const auto document = Open(pdf, options.password);
    if (!document)
        return -1;
    const int count = document->numPages();
    const int first = std::max(0, options.first);
    const int last = options.last < 0 ? count - 1 : std::min(options.last, count - 1);
    if (first > last)
        return 0;
    const int pages = last - first + 1;
    int threads = options.threads > 0 ? options.threads : static_cast<int>(std::thread::hardware_concurrency());
    threads = std::clamp(threads, 1, pages);
    // Workers stay at most this many pages ahead of the report, so memory stays bounded.
    const int window = 2 * threads;

    enum State : char { Waiting, Done, Failed };
    std::vector<State> state(pages, Waiting);
    std::mutex mutex;
    std::condition_variable changed;
    int reported = 0;
    int next = 0;

    auto worker = [&](std::unique_ptr<Poppler::Document> own) {
        while (true) {
            int claimed;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return next >= pages || next < reported + window; });
                if (next >= pages)
                    return;
                claimed = next++;
            }
            bool done = false;
            if (own)
                done = work(first + claimed, RenderPage(*own, first + claimed, options));
            else
                done = work(first + claimed, QImage());
            {
                std::lock_guard lock(mutex);
                state[claimed] = done ? Done : Failed;
            }
            changed.notify_all();
        }
    };

    std::vector<std::thread> pool;
    pool.reserve(threads);
    for (int t = 0; t < threads; ++t)
        pool.emplace_back(worker, Open(pdf, options.password));

    for (int p = 0; p < pages; ++p) {
        State result;
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return state[p] != Waiting; });
            result = state[p];
        }
        if (report)
            report(first + p, result == Done);
        {
            std::lock_guard lock(mutex);
            reported = p + 1;
        }
        changed.notify_all();
    }
    for (auto& t : pool)
        t.join();
    return pages;
}
