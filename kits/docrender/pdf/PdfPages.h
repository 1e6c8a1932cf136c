#pragma once
// The exports of libDocRenderPdf.so (poppler), loaded by docrender on first use: the
// page count and the page rendering of kits/docrender/DocRender.h, as described there.
#include "kits/docrender/DocRender.h"
#include "platform/WinTypes.h"

extern "C" {
SUITE_EXPORT int DocRenderPdfPageCount(const std::string& pdf);
SUITE_EXPORT int DocRenderPdfPages(const std::string& pdf, const docrender::RenderOptions& options,
                                   const docrender::PageWork& work, const docrender::PageReport& report);
}
