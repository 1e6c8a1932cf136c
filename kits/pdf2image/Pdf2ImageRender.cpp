// pdf2image_render PDF OUTPUT [BYTES [QUALITY [PAGES [SHARED]]]]: the PDF-to-image library in a process of
// its own (kits/pdf2image/RenderProgram.h). Also the measured process of the library's
// benchmark: it loads the library and nothing else.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "kits/pdf2image/RenderProgram.h"
#include "kits/pdf2image/pdf2image.h"
#include "platform/DiskAllowance.h"
#include "platform/Module.h"

namespace {

int TakeShared(void* share, unsigned long long bytes)
{
    return static_cast<platform::DiskAllowance*>(share)->Take(bytes) ? 1 : 0;
}

void GiveBackShared(void* share, unsigned long long bytes)
{
    static_cast<platform::DiskAllowance*>(share)->GiveBack(bytes);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 7)
        return 2;
    const unsigned long long limit = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 0;
    const int quality = argc > 4 ? std::atoi(argv[4]) : 100;
    const int most = argc > 5 ? std::atoi(argv[5]) : pdf2image::kRenderMostPages;
    if (quality < 1 || quality > 100 || most < 1)
        return 2;
    // The share of the disk's allowance this run writes for, handed over by the program
    // that started it; a run that was given one and cannot reach it writes nothing.
    std::unique_ptr<platform::DiskAllowance> shared;
    if (argc > 6) {
        // It sees the disk where it writes its pages, and measures it as its program does.
        const std::string output = argv[2];
        const std::size_t slash = output.rfind('/');
        const std::string folder =
            slash == std::string::npos ? std::string(".") : output.substr(0, std::max<std::size_t>(slash, 1));
        shared = platform::DiskAllowance::Join(std::atoi(argv[6]), folder);
        if (limit == 0 || !shared)
            return 2;
    }
    using PageCountFn = int (*)(const char*);
    using ConvertFn = int (*)(const char*, const char*, const char*, int, int, int, int, int, int, int, int, int,
                              int);
    using LimitFn = void (*)(unsigned long long);
    using ShareFn = void (*)(PDFToImageTake, PDFToImageGiveBack, void*);
    using HeldFn = unsigned long long (*)();
    errno = 0;
    const auto library = platform::Module::Load("pdf2image");
    const auto count = library ? library->ResolveAs<PageCountFn>("PDFToImageGetPageCount") : nullptr;
    const auto convert = library ? library->ResolveAs<ConvertFn>("PDFToImageConverter2") : nullptr;
    const auto setLimit = library ? library->ResolveAs<LimitFn>("PDFToImageSetOutputLimit") : nullptr;
    const auto share = library ? library->ResolveAs<ShareFn>("PDFToImageShareOutputAllowance") : nullptr;
    const auto held = library ? library->ResolveAs<HeldFn>("PDFToImageOutputHeld") : nullptr;
    if (!count || !convert || (limit > 0 && (!setLimit || !held)) || (shared && !share)) {
        std::printf("load-error %d\n", errno ? errno : ENOENT);
        return 3;
    }
    const int pages = count(argv[1]);
    std::printf("pages %d\n", pages);
    std::fflush(stdout);
    if (pages < 1)
        return 1;
    if (setLimit)
        setLimit(limit);
    if (shared)
        share(&TakeShared, &GiveBackShared, shared.get());
    const int last = std::min({pages, most, pdf2image::kRenderMostPages});
    const int written = convert(argv[1], argv[2], nullptr, 0, 100, 100, 24, kPdfToImageJpeg, quality, 0, 1, 1, last);
    if (written == -4)
        std::printf("over-limit 1\n");
    std::printf("written %d\n", written);
    if (limit > 0)
        std::printf("held %llu\n", held());
    return written == last ? 0 : 1;
}
