// The nine converters and the registry that holds them in their fixed order.
#include "slatehall/contents/convert/Converters.h"

#include <QImage>
#include <QImageReader>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "hwp/install/HwpInstall.h"
#include "hwp/wordmill/Wordmill.h"
#include "kits/docrender/BoundedRun.h"
#include "kits/docrender/DocRender.h"
#include "kits/pdf2image/RenderProgram.h"
#include "kits/pdf2image/pdf2image.h"
#include "platform/Format.h"
#include "platform/Module.h"
#include "platform/PathText.h"
#include "platform/Registry.h"
#include "platform/SpecialFolders.h"
#include "platform/Sync.h"
#include "platform/TextCodec.h"
#include "platform/ui/Messages.h"
#include "slatehall/contents/convert/DocPrinter.h"
#include "slatehall/contents/convert/PrintSpooler.h"

namespace {

namespace fs = std::filesystem;

constexpr const wchar_t* kAppPaths = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";

fs::path Local(const std::wstring& path) { return fs::path(platform::ToUtf8(path)); }

bool FileExists(const std::wstring& path)
{
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(Local(path), ec);
}

bool CopyOver(const std::wstring& from, const std::wstring& to)
{
    std::error_code ec;
    return fs::copy_file(Local(from), Local(to), fs::copy_options::overwrite_existing, ec) && !ec;
}

bool MoveOver(const std::wstring& from, const std::wstring& to)
{
    std::error_code ec;
    fs::rename(Local(from), Local(to), ec);
    if (!ec)
        return true;
    if (!CopyOver(from, to))
        return false;
    fs::remove(Local(from), ec);
    return true;
}

bool HasExt(std::wstring_view extension, std::initializer_list<const wchar_t*> list)
{
    for (const wchar_t* e : list)
        if (platform::EqualNoCase(extension, e))
            return true;
    return false;
}

BOOL FindOfficeApp(std::wstring_view extension, std::initializer_list<const wchar_t*> own, const wchar_t* firstKey,
                   std::wstring& program)
{
    if (!HasExt(extension, own))
        return FALSE;
    std::wstring found;
    if (FindAppPath(std::wstring(kAppPaths) + firstKey, found) ||
        FindAppPath(std::wstring(kAppPaths) + L"soffice.exe", found)) {
        program = found;
        return TRUE;
    }
    found = hwp::LibreOfficeProgram();
    if (found.empty())
        return FALSE;
    program = found;
    return TRUE;
}

printstandin::PrintOptions PrintOptionsWith(const std::function<bool()>& cancelled, bool firstSheetOnly = false)
{
    printstandin::PrintOptions options;
    options.cancelled = cancelled;
    options.firstSheetOnly = firstSheetOnly;
    return options;
}

// A text that says which pages of a document were left out ("2, 5").
constexpr UINT kPagesLeftOutText = 1840;

constexpr int kMostPdfPages = 9999;

void PostDone(HWND notify)
{
    if (platform::IsWindow(notify))
        platform::PostMessage(notify, WM_CONV_DONE, 0, 0);
}

// The cancel check of the conversion running on this thread, for the presentation
// module's stand-in (its entry point has no place for one).
thread_local std::function<bool()> t_cancelled;

// The converters, constructed in registry order.
struct Registry {
    CConvTxt txt;
    CConvPpt ppt;
    CConvHwp hwp;
    CConvPdf pdf;
    CConvImg img;
    CConvDoc doc;
    CConvXls xls;
    CConvSym sym;
    CConvSwf swf;
    std::vector<CConvObj*> list{&txt, &ppt, &hwp, &pdf, &img, &doc, &xls, &sym, &swf};
};

}  // namespace

const std::vector<CConvObj*>& ConverterRegistry()
{
    static Registry registry;
    return registry.list;
}

BOOL FindWordApp(std::wstring_view extension, std::wstring& program)
{
    return FindOfficeApp(extension, {L"doc", L"docx"}, L"Winword.exe", program);
}

BOOL FindExcelApp(std::wstring_view extension, std::wstring& program)
{
    return FindOfficeApp(extension, {L"xls", L"xlsx"}, L"excel.exe", program);
}

BOOL FindPowerPointApp(std::wstring_view extension, std::wstring& program)
{
    return FindOfficeApp(extension, {L"ppt", L"pptx"}, L"powerpnt.exe", program);
}

BOOL FindWordPadApp(std::wstring_view extension, std::wstring& program)
{
    return FindOfficeApp(extension, {L"txt"}, L"wordpad.exe", program);
}

BOOL FindAcrobatApp(std::wstring_view extension, std::wstring& program)
{
    if (!platform::EqualNoCase(extension, L"pdf"))
        return FALSE;
    return FindAppPath(std::wstring(kAppPaths) + L"AcroRd32.exe", program) ||
           FindAppPath(std::wstring(kAppPaths) + L"Acrobat.exe", program);
}

BOOL FindHwpApp(std::wstring_view extension, std::wstring& program)
{
    if (!platform::EqualNoCase(extension, L"hwp") && !platform::EqualNoCase(extension, L"gul"))
        return FALSE;
    return CConvHwp::FindHwpInstall(program);
}

// --- text ---------------------------------------------------------------------------

CConvTxt::CConvTxt() : CConvObj({L"txt", L"ini", L"inf", nullptr}) {}

int CConvTxt::ConvertToImage(HWND notify, const std::wstring& source)
{
    const std::wstring working = CommonStart(notify, source);
    if (working.empty())
        return 0;
    std::wstring wordPad;
    if (!FindWordPadApp(GetFileExt(working), wordPad))
        return 0;
    return printstandin::PrintDocument(working, PrintOptionsWith(m_cancelled)) ? 1 : 0;
}

// --- presentations ------------------------------------------------------------------

CConvPpt::CConvPpt() : CConvObj({L"ppt", L"pptx", nullptr}) { m_bUseAutomation = 1; }

int CConvPpt::ConvertToImage(HWND notify, const std::wstring& source)
{
    const std::wstring working = CommonStart(notify, source);
    if (working.empty())
        return 0;
    m_bUseAutomation = 1;
    int count = 0;
    t_cancelled = m_cancelled;
    const int saved = Slidehand_ConvToImage(BoardWorkFolder().c_str(), working.c_str(), 17, &count);
    t_cancelled = {};
    if (saved && GetConvImage()) {
        PostDone(notify);
        return 1;
    }
    std::wstring powerPoint;
    if (FindPowerPointApp(GetFileExt(working), powerPoint))
        return printstandin::PrintDocument(working, PrintOptionsWith(m_cancelled)) ? 1 : 0;
    return 0;
}

BOOL CConvPpt::GetConvImage()
{
    static constexpr const wchar_t* kSlideNames[] = {L"%s/슬라이드%d.jpg", L"%s/Slide%d.jpg", L"%s/スライド%d.jpg",
                                                     L"%s/幻灯片%d.jpg"};
    const std::wstring folder = BoardWorkFolder();
    const std::wstring tick = TickText();
    for (int i = 0; i < 512; ++i) {
        for (const wchar_t* format : kSlideNames) {
            const std::wstring slide = platform::FormatW(format, folder.c_str(), i);
            if (!FileExists(slide))
                continue;
            const std::wstring page = platform::FormatW(L"%s/%s-%04d.jpg", folder.c_str(), tick.c_str(), i);
            MoveOver(slide, page);
            m_pages.push_back(page);
            break;
        }
    }
    return TRUE;
}

int Slidehand_ConvToImage(const wchar_t* folder, const wchar_t* source, int, int* pages)
{
    if (pages)
        *pages = 0;
    if (!folder || !source)
        return 0;
    const fs::path out = Local(folder);
    const fs::path pdf = out / platform::ToUtf8(platform::FormatW(L"slides-%s.pdf", TickText().c_str()));
    docrender::OfficeOptions office;
    office.cancelled = t_cancelled;
    if (!docrender::ConvertDocuments({{platform::ToUtf8(source), pdf.string()}}, office).AllConverted())
        return 0;
    int written = 0;
    docrender::RenderOptions render;
    render.dpiX = render.dpiY = 100;
    const int count = docrender::RenderPdfPages(
        pdf.string(), render,
        [&](int page, const QImage& image) {
            const fs::path file = out / platform::ToUtf8(platform::FormatW(L"Slide%d.jpg", page + 1));
            return !image.isNull() && image.save(QString::fromStdString(file.string()), "JPG", 100);
        },
        [&](int, bool done) { written += done ? 1 : 0; });
    std::error_code ec;
    fs::remove(pdf, ec);
    if (pages)
        *pages = written;
    return count > 0 && written > 0 ? 1 : 0;
}

// --- HWP ----------------------------------------------------------------------------

CConvHwp::CConvHwp() : CConvObj({L"Hwp", L"gul", nullptr}) { m_bUseAutomation = 1; }

int CConvHwp::ConvertToImage(HWND notify, const std::wstring& source)
{
    const std::wstring working = CommonStart(notify, source);
    if (working.empty())
        return 0;
    m_bUseAutomation = 1;
    if (StartWordmill(working))
        return 1;
    std::wstring program;
    FindHwpApp(GetFileExt(working), program);
    // The fallback prints on the virtual printer, made the default printer for this
    // print only: what it gives never depends on the default that earlier
    // conversions or the user left.
    if (!printstandin::PrinterExists(printstandin::kVirtualPrinter) || !CDocPrinter::WriteSettings())
        return 0;
    return printstandin::PrintDocumentOn(printstandin::kVirtualPrinter, working, PrintOptionsWith(m_cancelled)) ? 1 : 0;
}

BOOL CConvHwp::StartWordmill(const std::wstring& workingPath)
{
    std::wstring hwp;
    if (!FindHwpInstall(hwp))
        return FALSE;
    const std::wstring program =
        platform::FormatW(L"%s%S", (platform::SpecialFolderW(platform::Folder::Program) + L"/").c_str(),
                          kWordmillProgram);
    if (!FileExists(program))
        return FALSE;
    const int handle = m_notify.Value();
    // One parameter: the program splits its whole command line at commas.
    const std::wstring parameters = L"\"" +
                                    platform::FormatW(kWordmillParameters, handle, handle, workingPath.c_str(),
                                                      BoardWorkFolder().c_str()) +
                                    L"\"";
    pid_t pid = -1;
    if (!RunHidden(program, parameters, &pid))
        return FALSE;
    m_reportingProgram = pid;
    return TRUE;
}

BOOL CConvHwp::FindHwpInstall(std::wstring& program) { return hwp::FindHwpInstall(program) ? TRUE : FALSE; }

// --- PDF ----------------------------------------------------------------------------

CConvPdf::CConvPdf() : CConvObj({L"pdf", nullptr}) { m_bUseAutomation = 1; }

int CConvPdf::ConvertToImage(HWND notify, const std::wstring& source)
{
    const std::wstring working = CommonStart(notify, source);
    if (working.empty())
        return 0;
    if (m_bUseAutomation) {
        const std::wstring output = platform::FormatW(L"%s/%d.jpg", BoardWorkFolder().c_str(),
                                                      static_cast<int>(platform::GetTickCount()));
        const int count = ConvertPDF2Image(output, working);
        const std::vector<int> leftOut = count > 0 ? MissingPdfPages(count, output) : std::vector<int>{};
        if (count > 0 && CollectPdfPages(count, output, m_pages) && !m_pages.empty()) {
            if (!leftOut.empty()) {
                // The first few numbers say enough.
                constexpr std::size_t kNumbersShown = 20;
                std::wstring numbers;
                for (std::size_t i = 0; i < std::min(leftOut.size(), kNumbersShown); ++i)
                    numbers += (numbers.empty() ? L"" : L", ") + std::to_wstring(leftOut[i]);
                if (leftOut.size() > kNumbersShown)
                    numbers += L", ...";
                ShowWorkerMessage(m_notify, kPagesLeftOutText, numbers, kConverterBoxStyle);
            }
            PostDone(notify);
            return 1;
        }
        m_pages.clear();
        // A conversion that was given up ends here: nothing is printed instead.
        if (m_cancelled && m_cancelled())
            return 0;
    }
    std::wstring acrobat;
    if (FindAcrobatApp(GetFileExt(working), acrobat))
        return printstandin::PrintDocument(working, PrintOptionsWith(m_cancelled)) ? 1 : 0;
    return 0;
}

namespace {

// The page files the library writes for `output` ("<folder>/<title>NNNN.jpg"), also
// those of a run that was killed half way.
void RemovePdfPageFiles(const std::wstring& output)
{
    const fs::path out = Local(output);
    const std::string title = out.stem().string();
    const auto isPage = [&title](const std::string& name) {
        if (name.size() != title.size() + 8 || name.compare(0, title.size(), title) != 0 ||
            name.compare(name.size() - 4, 4, ".jpg") != 0)
            return false;
        for (std::size_t i = title.size(); i < title.size() + 4; ++i)
            if (name[i] < '0' || name[i] > '9')
                return false;
        return true;
    };
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(out.parent_path(), ec))
        if (isPage(entry.path().filename().string()))
            fs::remove(entry.path(), ec);
}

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

struct PdfRenderRun {
    docrender::RunEnd end;
    pdf2image::RenderReport report;
};

// The kit's renderer program on `input`, bounded in memory, processor time and wall
// time (until `deadline`), killed at once when the conversion is given up.
PdfRenderRun RunPdfRenderer(const std::string& input, const std::string& output,
                            std::chrono::steady_clock::time_point deadline, const std::function<bool()>& cancelled)
{
    PdfRenderRun run;
    const std::string reportFile = output + ".report";
    docrender::RunBounds bounds;
    bounds.timeout = std::max(std::chrono::milliseconds(1), std::chrono::duration_cast<std::chrono::milliseconds>(
                                                                deadline - std::chrono::steady_clock::now()));
    bounds.cancelled = cancelled;
    bounds.addressSpaceBytes = pdf2image::kRenderAddressSpaceBytes;
    // Processor time as if every page thread ran the whole time: a backstop for a
    // renderer whose parent is gone; the wall-clock deadline comes first.
    bounds.cpuSeconds = static_cast<unsigned>(
        (std::chrono::duration_cast<std::chrono::seconds>(bounds.timeout).count() + 1) * kPdfToImagePagesAtOnce);
    bounds.outputFile = reportFile;
    run.end = docrender::RunBounded({platform::ProgramFolder() + "/" + pdf2image::kRenderProgram, input, output},
                                    bounds);
    std::string text = ReadReport(reportFile);
    std::error_code ec;
    fs::remove(reportFile, ec);
    run.report = pdf2image::ParseRenderReport(text);
    return run;
}

}  // namespace

// The library runs in the kit's renderer program, one process per conversion: a PDF
// that needs more memory than the process may take, or more time than the conversion
// has, ends that process and is refused, and the conversion given up kills it at once.
int CConvPdf::ConvertPDF2Image(const std::wstring& output, const std::wstring& input)
{
    const auto deadline =
        std::chrono::steady_clock::now() + docrender::TimeLimitFromEnvironment("VARSK_PDF_TIMEOUT_MS", std::chrono::minutes(3));
    const std::string out = platform::ToUtf8(output);
    std::string in = platform::ToUtf8(input);
    PdfRenderRun run = RunPdfRenderer(in, out, deadline, m_cancelled);
    if (run.end.ended && WIFEXITED(run.end.status) && run.report.pages < 1 && run.report.loadError == 0) {
        const std::wstring copy = platform::FormatW(L"%s/%d.pdf", BoardWorkFolder().c_str(),
                                                    static_cast<int>(platform::GetTickCount()));
        CopyOver(input, copy);
        in = platform::ToUtf8(copy);
        run = RunPdfRenderer(in, out, deadline, m_cancelled);
    }
    if (!run.end.started || run.report.loadError != 0) {
        const int error = run.report.loadError ? run.report.loadError : run.end.startError ? run.end.startError : ENOENT;
        const std::string subject = run.report.loadError
                                        ? platform::ProgramFolder() + "/" + platform::Module::FileName("pdf2image")
                                        : platform::ProgramFolder() + "/" + pdf2image::kRenderProgram;
        ShowWorkerMessage(m_notify,
                          platform::FormatW(L"%s failed with error %d: %s", platform::FromUtf8(subject).c_str(), error,
                                            platform::FromUtf8(std::strerror(error)).c_str()),
                          L"Error", 0);
        return -1;
    }
    // Killed at its limits, on the deadline or on cancel, or crashed: nothing of it is kept.
    if (!run.end.ended || !WIFEXITED(run.end.status) || run.report.written < 0) {
        RemovePdfPageFiles(output);
        return -1;
    }
    // Page files carry four digits: a count beyond them is a document's claim, not pages.
    return std::min(run.report.pages, kMostPdfPages);
}

std::vector<int> MissingPdfPages(int count, const std::wstring& output)
{
    const std::wstring folder = GetFileFolder(output);
    std::wstring title(platform::FileNameOf(output));
    if (const auto dot = title.rfind(L'.'); dot != std::wstring::npos)
        title.resize(dot);
    std::vector<int> missing;
    if (FileExists(output))
        return missing;
    for (int n = 1; n <= count; ++n)
        if (!FileExists(platform::FormatW(L"%s%s%04d.jpg", folder.c_str(), title.c_str(), n)))
            missing.push_back(n);
    return missing;
}

BOOL CollectPdfPages(int count, const std::wstring& output, std::vector<std::wstring>& pages)
{
    const std::wstring tick = TickText();
    const std::wstring folder = GetFileFolder(output);
    std::wstring title(platform::FileNameOf(output));
    if (const auto dot = title.rfind(L'.'); dot != std::wstring::npos)
        title.resize(dot);
    for (int n = 1; n <= count; ++n) {
        std::wstring candidate = platform::FormatW(L"%s%s%04d.jpg", folder.c_str(), title.c_str(), n);
        if (!FileExists(candidate))
            candidate = output;
        if (!FileExists(candidate))
            continue;
        const std::wstring page = platform::FormatW(L"%s/%s-%04d.jpg", BoardWorkFolder().c_str(), tick.c_str(), n);
        MoveOver(candidate, page);
        pages.push_back(page);
    }
    return TRUE;
}

// --- images -------------------------------------------------------------------------

CConvImg::CConvImg()
    : CConvObj({L"bmp", L"gif", L"jpg", L"jpeg", L"png", L"ico", L"tif", L"tiff", L"tga", L"pcx", L"wbmp", L"wmf",
                L"emf", L"jp2", L"jpc", L"pnm", L"pgm", L"ppm", nullptr})
{
    m_bUsesPrinter = 0;
}

int CConvImg::ConvertToImage(HWND notify, const std::wstring& source)
{
    const std::wstring working = CommonStart(notify, source);
    if (working.empty())
        return 0;
    // A picture the board cannot show (too large for the image reader's memory limit, a
    // header that promises more than the file holds, a format it cannot read) is
    // refused here, where the person is told, rather than becoming a page with no image.
    // The board reads its pages with a plain QImageReader: so does this check.
    if (QImageReader(QString::fromStdString(platform::ToUtf8(working))).read().isNull())
        return 0;
    std::wstring page = working;
    if (!m_bUseSourceFile) {
        page = platform::FormatW(L"%s/Img_%d.%s", BoardWorkFolder().c_str(),
                                 static_cast<int>(platform::GetTickCount()), GetFileExt(working).c_str());
        CopyOver(working, page);
    }
    m_pages.push_back(page);
    PostDone(notify);
    return 1;
}

// --- Word and RTF -------------------------------------------------------------------

CConvDoc::CConvDoc() : CConvObj({L"doc", L"docx", L"rtf", nullptr}) {}

int CConvDoc::ConvertToImage(HWND notify, const std::wstring& source)
{
    const std::wstring working = CommonStart(notify, source);
    if (working.empty())
        return 0;
    const std::wstring extension = GetFileExt(working);
    const std::wstring copy = platform::FormatW(L"%s/word_%d.%s", BoardWorkFolder().c_str(),
                                                static_cast<int>(platform::GetTickCount()), extension.c_str());
    if (!CopyOver(working, copy))
        return 0;
    std::wstring word;
    if (FindWordApp(extension, word) || platform::EqualNoCase(extension, L"rtf"))
        return printstandin::PrintDocument(copy, PrintOptionsWith(m_cancelled)) ? 1 : 0;
    return 0;
}

// --- Excel --------------------------------------------------------------------------

CConvXls::CConvXls() : CConvObj({L"xls", L"xlsx", nullptr}) {}

int CConvXls::ConvertToImage(HWND notify, const std::wstring& source)
{
    const std::wstring working = CommonStart(notify, source);
    if (working.empty())
        return 0;
    std::wstring excel;
    if (!FindExcelApp(GetFileExt(working), excel))
        return 0;
    return printstandin::PrintDocument(working, PrintOptionsWith(m_cancelled, true)) ? 1 : 0;
}

// --- symbols and Flash --------------------------------------------------------------

CConvSym::CConvSym() : CConvObj({L"sym", L"dnt", nullptr}) { m_bUsesPrinter = 0; }

int CConvSym::ConvertToImage(HWND notify, const std::wstring& source)
{
    CommonStart(notify, source);
    if (platform::IsWindow(notify))
        platform::PostMessage(notify, WM_CONV_NOPAGES, 0, 0);
    return 1;
}

CConvSwf::CConvSwf() : CConvObj({L"swf", nullptr}) {}

int CConvSwf::ConvertToImage(HWND, const std::wstring&) { return 0; }
