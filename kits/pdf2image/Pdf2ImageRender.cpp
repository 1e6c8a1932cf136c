// pdf2image_render PDF OUTPUT: the PDF-to-image library in a process of its own
// (kits/pdf2image/RenderProgram.h). Also the measured process of the library's
// benchmark: it loads the library and nothing else.
#include <cerrno>
#include <cstdio>

#include "kits/pdf2image/RenderProgram.h"
#include "kits/pdf2image/pdf2image.h"
#include "platform/Module.h"

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    using PageCountFn = int (*)(const char*);
    using ConvertFn = int (*)(const char*, const char*, const char*, int, int, int, int, int, int, int, int, int,
                              int);
    errno = 0;
    const auto library = platform::Module::Load("pdf2image");
    const auto count = library ? library->ResolveAs<PageCountFn>("PDFToImageGetPageCount") : nullptr;
    const auto convert = library ? library->ResolveAs<ConvertFn>("PDFToImageConverter2") : nullptr;
    if (!count || !convert) {
        std::printf("load-error %d\n", errno ? errno : ENOENT);
        return 3;
    }
    const int pages = count(argv[1]);
    std::printf("pages %d\n", pages);
    std::fflush(stdout);
    if (pages < 1)
        return 1;
    const int written = convert(argv[1], argv[2], nullptr, 0, 100, 100, 24, kPdfToImageJpeg, 100, 0, 1, -1, -1);
    std::printf("written %d\n", written);
    return written == pages ? 0 : 1;
}
