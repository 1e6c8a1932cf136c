#pragma once
// Documents to page images: LibreOffice headless turns documents into PDF files, and
// poppler renders PDF pages to images on several threads. Shared by the suite's
// document converters (the board's Office converters, the HWP converter program and
// the PDF-to-image library).
//
// LibreOffice runs as `soffice --headless --convert-to <target> --outdir ...` with a
// profile folder of its own for each run (so runs never share or lock a profile;
// after the first good run of a process each run's folder starts as a copy of that
// run's profile, which spares LibreOffice its first-start set-up),
// in a process group of its own that is killed whole when the time-out passes or the
// caller's process ends, however it ends, inside a box that can read only the run's own
// folder and the system's and reach no network (OfficeBox.h). All
// the documents of one batch go through one start (a start costs seconds).
// The program is "soffice" from the PATH unless VARSK_SOFFICE names another one;
// VARSK_OFFICE_TIMEOUT_MS sets the default time-out (3 minutes).
#include <QImage>

#include "platform/HeldFolder.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace docrender {

struct OfficeOptions {
    // After this the whole LibreOffice process group is killed and the batch fails;
    // 0: $VARSK_OFFICE_TIMEOUT_MS, else 3 minutes.
    std::chrono::milliseconds timeout{0};
    // The --convert-to argument: "pdf", or a filter with options.
    std::string target = "pdf";
    // Empty: $VARSK_SOFFICE, else "soffice".
    std::string program;
    // Asked while LibreOffice runs; true kills the run's process group and fails the
    // batch (a conversion that its caller gave up).
    std::function<bool()> cancelled;
    // What LibreOffice's output may take on disk: the run is killed once its files hold
    // more (BatchResult::overLimit), within tens of milliseconds. 0: no bound.
    std::uint64_t outputBytes = 0;
    // With outputBytes: asked with the bytes the output holds each time it is looked at,
    // and at the end; false kills the run as over its bound (an allowance shared with
    // other work, which may have less left than outputBytes).
    std::function<bool(std::uint64_t)> outputFits;
    // Told, in words for the person, why a document is not converted when that is known
    // before LibreOffice runs: what it holds is not what its name asks for ("this .doc
    // holds a web page"), or LibreOffice's box cannot be made here (OfficeBox.h).
    std::function<void(const std::string& words)> refused;
};

struct ConvertJob {
    std::string input;   // the document
    std::string output;  // where the converted file goes (replaced when it exists)
};

struct BatchResult {
    bool started = false;    // LibreOffice could be started
    bool timedOut = false;   // it was killed at the time-out
    bool overLimit = false;  // it was killed when its output passed `outputBytes`
    std::vector<bool> converted;  // one per job: its output was written
    // One per job: why it was not given to LibreOffice, in words for the person (empty
    // when it was given, or when nothing could be).
    std::vector<std::string> refusals;
    // Why LibreOffice was not started at all: its box cannot be made here and the
    // install does not allow it to run without (words for the person).
    std::string boxRefusal;
    bool AllConverted() const;
};

// Converts every job with one LibreOffice run (to PDF unless the options' target
// names another format). The inputs are copied under private names into the run's
// folder, so inputs with the same name in different folders do not collide; a document
// that is known to hold HTML, under any name but .txt (read as plain text), is not
// converted, and an RTF document is given without its linking fields (OfficeInput.h).
BatchResult ConvertDocuments(const std::vector<ConvertJob>& jobs, const OfficeOptions& options = {});

// The folders of the offices the HWP tool drives (their profiles and the copies of the
// documents they work on), in the temporary folder, each held while its office runs.
const platform::HeldFolderKind& OfficeControlFolders();

// Clears what LibreOffice runs of this user's that were killed left in the temporary
// folder (the conversions' folders, with the documents' copies and LibreOffice's
// temporary files, and their offices' sockets; the HWP tool's offices' folders): only
// folders of this user's, not links, that no live run holds. The first ConvertDocuments
// of a process calls it, and the board when it starts.
void ClearLeftOfficeRuns();

// The number of pages of a PDF file; 0 or less when it cannot be read.
int PdfPageCount(const std::string& pdf);

// Renders pages first..last (from 0; last < 0 means the last page) at the given
// resolution. `work` runs on up to `threads` worker threads (0: one per core) with
// each page's image (a null image when the page failed) and returns whether the page
// is done; `report` then runs on the calling thread for every page, in page order,
// with that result. Returns the number of pages in the range, or -1 when the file
// cannot be read (nothing is called then).
struct RenderOptions {
    double dpiX = 96;
    double dpiY = 96;
    int first = 0;
    int last = -1;
    int threads = 0;
    bool grey = false;
    // Opens a PDF that needs a password: tried as the owner's and as the user's.
    std::string password;
};
using PageWork = std::function<bool(int page, const QImage& image)>;
using PageReport = std::function<void(int page, bool done)>;
int RenderPdfPages(const std::string& pdf, const RenderOptions& options, const PageWork& work,
                   const PageReport& report = {});

}  // namespace docrender
