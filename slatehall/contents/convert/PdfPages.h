#pragma once
// PDF pages for the board's converters, drawn only by the kit's renderer program
// (kits/pdf2image/RenderProgram.h) in a process of its own: bounded in memory,
// processor time, wall time and the disk its page files take, and killed at once when
// the conversion is given up. A PDF from anyone is never drawn in the board's process.
//
// Each run writes into a folder of its own, made for it inside the folder it is given
// and removed, with whatever is still in it, when the run object goes: a run leaves no
// page file behind but those its caller moved out, and never touches a file it did not
// make.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kits/docrender/ConversionAllowance.h"
#include "kits/docrender/DocRender.h"

class CPdfPages {
public:
    enum class End {
        Drawn,       // the renderer ended by itself: `files` and `leftOut` hold the pages
        Refused,     // unreadable, past its memory or time, cancelled, or crashed: no pages
        OverLimit,   // the page files reached what `limitBytes` left them: no pages
        NoRenderer,  // the renderer could not be started or could not load its library
        NoAllowance, // the disk allowance's ledger cannot be used: `subject` says where and why
    };
    struct Request {
        std::wstring pdf;
        std::wstring parent;  // where the run's own folder is made
        std::chrono::steady_clock::time_point deadline;
        std::function<bool()> cancelled;
        int quality = 100;    // JPEG quality
        int mostPages = 0;    // only the first pages (the others are not left out); 0: all
        // The conversion's share of the disk's allowance (kits/docrender/ConversionAllowance.h),
        // which holds what it wrote already (LibreOffice's PDF): the page files take what
        // is left of it. None: the run takes a share of its own in `parent`.
        std::shared_ptr<docrender::ConversionShare> share;
    };

    explicit CPdfPages(const Request& request);
    ~CPdfPages();
    CPdfPages(const CPdfPages&) = delete;
    CPdfPages& operator=(const CPdfPages&) = delete;

    // Moves page `index`'s file (from 0) to `to`; false when it was left out or cannot
    // be moved.
    bool MovePage(std::size_t index, const std::wstring& to);

    End end = End::Refused;
    int pageCount = 0;                // the document's pages
    std::vector<std::wstring> files;  // one per page drawn or asked for, from the first; empty: left out
    std::vector<int> leftOut;         // numbers (from 1) of the pages not drawn, those past the last file included
    std::uint64_t limitBytes = 0;     // what the conversions at once could write (for text 1841)
    int error = 0;                    // NoRenderer: the system's error number,
    std::wstring subject;             // and the file that could not be run or loaded; NoAllowance: the ledger's trouble

private:
    std::string m_folder;  // the run's own folder; empty when none could be made
    std::shared_ptr<docrender::ConversionShare> m_share;
    std::uint64_t m_held = 0;  // what the renderer's page files took of the allowance
};

// Page numbers as a person reads them: runs of numbers as ranges, the first twenty runs
// ("3, 7-9, 10000-12000"; ", ..." after the twentieth).
std::wstring PageNumbersText(const std::vector<int>& numbers);
