// PDF pages through the kit's renderer program (see PdfPages.h).
#include "slatehall/contents/convert/PdfPages.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "kits/docrender/BoundedRun.h"
#include "kits/pdf2image/RenderProgram.h"
#include "kits/pdf2image/pdf2image.h"
#include "platform/FileOps.h"
#include "platform/Format.h"
#include "platform/Module.h"
#include "platform/ModuleLog.h"
#include "platform/SpecialFolders.h"
#include "platform/TextCodec.h"

namespace {

namespace fs = std::filesystem;

// The first few KB of a file that a child wrote; empty when there is none.
std::string ReadReport(const fs::path& file)
{
    constexpr std::size_t kMostBytes = 4096;
    std::ifstream in(file, std::ios::binary);
    std::string text(kMostBytes, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return text;
}

// A folder made for this run alone inside `parent`; empty when none can be made.
std::string OwnFolder(const std::wstring& parent)
{
    static std::atomic<unsigned> counter{0};
    const fs::path base = platform::ToUtf8(parent);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path folder =
            base / platform::FormatA("pdfpages-%d-%u", static_cast<int>(::getpid()), counter.fetch_add(1));
        if (::mkdir(folder.c_str(), platform::FolderModeIn(folder.string(), 0755)) == 0)
            return folder.string();
        if (errno != EEXIST)
            return {};
    }
    return {};
}

struct RenderRun {
    docrender::RunEnd end;
    pdf2image::RenderReport report;
};

// The renderer on `input`, bounded in memory, processor time, wall time (until the
// deadline) and output, killed at once when the conversion is given up.
RenderRun Render(const std::string& input, const std::string& output, const CPdfPages::Request& request,
                 std::uint64_t limit, int shared)
{
    RenderRun run;
    const std::string reportFile = output + ".report";
    docrender::RunBounds bounds;
    bounds.timeout = std::max(std::chrono::milliseconds(1), std::chrono::duration_cast<std::chrono::milliseconds>(
                                                                request.deadline - std::chrono::steady_clock::now()));
    bounds.cancelled = request.cancelled;
    bounds.addressSpaceBytes = pdf2image::kRenderAddressSpaceBytes;
    // Processor time as if every page thread ran the whole time: a backstop for a
    // renderer whose parent is gone; the wall-clock deadline comes first.
    bounds.cpuSeconds = static_cast<unsigned>(
        (std::chrono::duration_cast<std::chrono::seconds>(bounds.timeout).count() + 1) * kPdfToImagePagesAtOnce);
    // No one file can take more than all of them may.
    bounds.fileBytes = limit;
    bounds.outputFile = reportFile;
    std::vector<std::string> args{platform::MovableProgramFolder() + "/" + pdf2image::kRenderProgram, input, output,
                                  std::to_string(limit), std::to_string(request.quality)};
    if (request.mostPages > 0 || shared >= 0)
        args.push_back(std::to_string(request.mostPages > 0 ? request.mostPages : pdf2image::kRenderMostPages));
    if (shared >= 0) {
        args.push_back(std::to_string(shared));
        bounds.descriptors.push_back(shared);
    }
    run.end = docrender::RunBounded(args, bounds);
    run.report = pdf2image::ParseRenderReport(ReadReport(reportFile));
    std::error_code ec;
    fs::remove(reportFile, ec);
    return run;
}

}  // namespace

CPdfPages::CPdfPages(const Request& request) : m_folder(OwnFolder(request.parent)), m_share(request.share)
{
    if (m_folder.empty())
        return;
    if (!m_share)
        m_share = std::make_shared<docrender::ConversionShare>(m_folder);
    // Without a share of the disk's allowance nothing is written, and the person is told
    // what keeps the allowance's ledger from use.
    const auto refused = [this](End otherwise) {
        const std::string trouble = m_share->LedgerTrouble();
        end = trouble.empty() ? otherwise : End::NoAllowance;
        subject = platform::FromUtf8(trouble);
    };
    if (!m_share->Open()) {
        refused(End::Refused);
        return;
    }
    limitBytes = m_share->Bound();
    std::uint64_t left = m_share->Left();
    if (left == 0) {
        refused(End::OverLimit);
        return;
    }
    const std::string output = m_folder + "/page.jpg";
    std::string input = platform::ToUtf8(request.pdf);
    RenderRun run = Render(input, output, request, left, m_share->Descriptor());
    // A file the renderer could not read under its own name is tried once more as a copy
    // with a plain one; the copy counts against the allowance while it is there.
    if (run.end.ended && WIFEXITED(run.end.status) && run.report.pages < 1 && run.report.loadError == 0) {
        std::error_code ec;
        const std::string copy = m_folder + "/source.pdf";
        const std::uint64_t held = m_share->Held();
        const std::uintmax_t size = fs::file_size(input, ec);
        if (!ec && !m_share->Hold(held + size)) {
            refused(End::OverLimit);
            return;
        }
        if (!ec && platform::CopyFilePrivate(input, copy, false)) {
            input = copy;
            left = m_share->Left();
            run = Render(input, output, request, left, m_share->Descriptor());
            fs::remove(copy, ec);
        }
        m_share->Hold(held);
    }
    m_held = run.report.held;
    if (!run.end.started || run.report.loadError != 0) {
        end = End::NoRenderer;
        error = run.report.loadError ? run.report.loadError : run.end.startError ? run.end.startError : ENOENT;
        subject = platform::FromUtf8(run.report.loadError
                                         ? platform::MovableProgramFolder() + "/" + platform::Module::FileName("pdf2image")
                                         : platform::MovableProgramFolder() + "/" + pdf2image::kRenderProgram);
        return;
    }
    if (run.report.overLimit) {
        // The renderer's own share could not have reached the ledger either: asked again.
        m_share->Left();
        refused(End::OverLimit);
        return;
    }
    // Killed at its limits, on the deadline or on cancel, or crashed: nothing of it is kept.
    if (!run.end.ended || !WIFEXITED(run.end.status) || run.report.written < 0 || run.report.pages < 1)
        return;
    pageCount = run.report.pages;
    const int asked = request.mostPages > 0 ? std::min(request.mostPages, pageCount) : pageCount;
    const int drawn = std::min(asked, pdf2image::kRenderMostPages);
    const fs::path title = fs::path(output).stem();
    std::uint64_t bytes = 0;
    for (int n = 1; n <= drawn; ++n) {
        const fs::path file = fs::path(m_folder) / platform::FormatA("%s%04d.jpg", title.c_str(), n);
        std::error_code ec;
        if (fs::is_regular_file(file, ec)) {
            files.push_back(platform::FromUtf8(file.string()));
            bytes += fs::file_size(file, ec);
        } else {
            files.emplace_back();
            leftOut.push_back(n);
        }
    }
    // The files are counted as the renderer left them: more than it was allowed (a
    // renderer that did not keep to its allowance) is refused like its own report.
    if (bytes > left) {
        files.clear();
        leftOut.clear();
        pageCount = 0;
        end = End::OverLimit;
        return;
    }
    end = End::Drawn;
    for (int n = drawn + 1; n <= asked; ++n)
        leftOut.push_back(n);
}

CPdfPages::~CPdfPages()
{
    if (m_folder.empty())
        return;
    // What the renderer took for the files still here comes back to the allowance once
    // they are gone, never before: bytes given back while the files still stand may be
    // taken and written at once by another conversion on that disk, which would then
    // hold both. The pages moved out stay counted while it is open.
    std::uint64_t bytes = std::min(m_held, docrender::FolderBytes(m_folder));
    std::error_code ec;
    fs::remove_all(m_folder, ec);
    if (ec) {
        // What could not be removed stays counted.
        const std::uint64_t left = docrender::FolderBytes(m_folder);
        platform::LogWriteln(TRUE, L"CPdfPages: %hs could not be removed (%hs); %llu bytes stay counted",
                             m_folder.c_str(), ec.message().c_str(), static_cast<unsigned long long>(left));
        bytes -= std::min(bytes, left);
    }
    m_share->GiveBack(bytes);
}

bool CPdfPages::MovePage(std::size_t index, const std::wstring& to)
{
    if (index >= files.size() || files[index].empty())
        return false;
    std::error_code ec;
    fs::rename(platform::ToUtf8(files[index]), platform::ToUtf8(to), ec);
    if (ec)
        return false;
    files[index].clear();
    // The page shows the person's document: theirs alone where it goes, whatever mode the
    // renderer made it with. One that cannot be made so is not kept.
    if (platform::MakeFilePrivate(platform::ToUtf8(to)))
        return true;
    fs::remove(platform::ToUtf8(to), ec);
    return false;
}

std::wstring PageNumbersText(const std::vector<int>& numbers)
{
    constexpr int kRunsShown = 20;
    std::wstring text;
    int runs = 0;
    for (std::size_t i = 0; i < numbers.size();) {
        std::size_t j = i;
        while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1)
            ++j;
        if (++runs > kRunsShown) {
            text += L", ...";
            break;
        }
        text += (text.empty() ? L"" : L", ") + std::to_wstring(numbers[i]);
        if (j > i)
            text += L"-" + std::to_wstring(numbers[j]);
        i = j + 1;
    }
    return text;
}
