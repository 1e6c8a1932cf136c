// The PDF half of docrender: poppler lives in libDocRenderPdf.so (pdf/), loaded the first
// time a program counts or renders PDF pages and kept for the life of the process.
// Without the module both calls fail as for an unreadable file, and the reason is
// logged once.
#include <mutex>

#include "kits/docrender/DocRender.h"
#include "platform/Module.h"
#include "platform/ModuleLog.h"

namespace docrender {
namespace {

using PageCountFn = int (*)(const std::string&);
using RenderPagesFn = int (*)(const std::string&, const RenderOptions&, const PageWork&, const PageReport&);

struct PdfModule {
    std::unique_ptr<platform::Module> module;
    PageCountFn pageCount = nullptr;
    RenderPagesFn renderPages = nullptr;
};

const PdfModule& Renderer()
{
    static PdfModule loaded;
    static std::once_flag once;
    std::call_once(once, [] {
        loaded.module = platform::Module::Load("DocRenderPdf");
        if (loaded.module) {
            loaded.pageCount = loaded.module->ResolveAs<PageCountFn>("DocRenderPdfPageCount");
            loaded.renderPages = loaded.module->ResolveAs<RenderPagesFn>("DocRenderPdfPages");
        }
        if (!loaded.pageCount || !loaded.renderPages)
            platform::LogWriteln(TRUE, L"PDF files cannot be read: the module libDocRenderPdf.so is missing or "
                                       L"incomplete");
    });
    return loaded;
}

}  // namespace

int PdfPageCount(const std::string& pdf)
{
    const PdfModule& renderer = Renderer();
    return renderer.pageCount ? renderer.pageCount(pdf) : -1;
}

int RenderPdfPages(const std::string& pdf, const RenderOptions& options, const PageWork& work,
                   const PageReport& report)
{
    const PdfModule& renderer = Renderer();
    return renderer.renderPages ? renderer.renderPages(pdf, options, work, report) : -1;
}

}  // namespace docrender
