#pragma once
// The kit's renderer program, pdf2image_render in the program folder: the PDF-to-image
// library run in a process of its own, so that a document that needs more memory or
// time than it may have ends that process, never the program that asked for its pages.
//
//     pdf2image_render PDF OUTPUT [BYTES [QUALITY [PAGES [SHARED]]]]
//
// converts the pages of PDF as the board's PDF converter asks for them (100 dots per
// inch, colour, one JPEG file per page named after OUTPUT with four digits) with the
// library loaded by name: the first PAGES pages (all when it is not given), never more
// than kRenderMostPages, which is all four-digit names can number; JPEG quality QUALITY
// (100 when not given); the page files together never more than BYTES (0 or not given:
// no limit). SHARED, when given, is the number of an open descriptor that holds a share
// of the disk's allowance (platform::DiskAllowance::Descriptor()): the allowance of every
// conversion on that disk, which this run's page files take their bytes from as they
// are written, into that share, besides BYTES. It prints what happened on its standard
// output, one line each: "pages N" (the document's page count, less than 1 when the PDF
// cannot be read), "over-limit 1" when the page files reached BYTES or the shared
// allowance (the conversion stopped there), then "written N" after the conversion and
// "held N", the bytes its page files took and still hold; or "load-error E" (the
// system's error number) when the library cannot be loaded. It exits with 0 when every
// page it was to convert was written.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace pdf2image {

constexpr const char* kRenderProgram = "pdf2image_render";

// Page files carry four digits: a run converts at most this many pages.
constexpr int kRenderMostPages = 9999;

// The address space a run may take: the program and poppler, thread stacks and heap
// reserves, and kPdfToImagePagesAtOnce pages at the pixel cap (64 MB each) with
// poppler's own buffers beside them; six poster pages at the cap need 280 MB.
constexpr std::uint64_t kRenderAddressSpaceBytes = std::uint64_t{1} << 30;

struct RenderReport {
    int pages = 0;       // 0 also when the program said nothing
    int written = -1;    // -1: the conversion never finished
    int loadError = 0;   // non-zero: the library could not be loaded
    bool overLimit = false;  // the page files reached the run's byte limit
    std::uint64_t held = 0;  // the bytes its page files took from the allowance and hold
};

// The program's report; lines it does not know are passed over.
inline RenderReport ParseRenderReport(std::string_view text)
{
    RenderReport report;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        const std::string line(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
        int value = 0;
        char extra = 0;
        if (std::sscanf(line.c_str(), "pages %d%c", &value, &extra) == 1)
            report.pages = value;
        else if (std::sscanf(line.c_str(), "written %d%c", &value, &extra) == 1)
            report.written = value;
        else if (std::sscanf(line.c_str(), "load-error %d%c", &value, &extra) == 1)
            report.loadError = value;
        else if (std::sscanf(line.c_str(), "over-limit %d%c", &value, &extra) == 1)
            report.overLimit = value != 0;
        else if (unsigned long long bytes = 0; std::sscanf(line.c_str(), "held %llu%c", &bytes, &extra) == 1)
            report.held = bytes;
    }
    return report;
}

}  // namespace pdf2image
