// The nine converters and the registry that holds them in their fixed order.
#include "slatehall/contents/convert/Converters.h"

#include <QImage>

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
#include "platform/FileOps.h"
#include "platform/CommandLine.h"
#include "platform/FieldLine.h"
#include "platform/Format.h"
#include "platform/Module.h"
#include "platform/PathText.h"
#include "platform/Registry.h"
#include "platform/SpecialFolders.h"
#include "platform/Sync.h"
#include "platform/TextCodec.h"
#include "platform/ui/Messages.h"
#include "platform/ui/RegularQFile.h"
#include "slatehall/contents/convert/DocPrinter.h"
#include "slatehall/contents/convert/PdfPages.h"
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

// Pages and working copies go into the room folder: the person's alone (0600) there, as
// the file they come from may be open to every account.
bool CopyOver(const std::wstring& from, const std::wstring& to)
{
    return platform::CopyFilePrivate(platform::ToUtf8(from), platform::ToUtf8(to), true);
}

bool MoveOver(const std::wstring& from, const std::wstring& to)
{
    std::error_code ec;
    fs::rename(Local(from), Local(to), ec);
    if (!ec)
        return platform::MakeFilePrivate(platform::ToUtf8(to));  // a rename keeps the mode it was made with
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

// A print's options; a print past what the conversion may write notes the allowance in
// `overLimitBytes`, one whose allowance's ledger cannot be used notes why in `ledgerTrouble`,
// one refused before LibreOffice ran notes why in `refusal`.
printstandin::PrintOptions PrintOptionsWith(const std::function<bool()>& cancelled, std::uint64_t& overLimitBytes,
                                            std::wstring& ledgerTrouble, std::wstring& refusal,
                                            bool firstSheetOnly = false)
{
    printstandin::PrintOptions options;
    options.cancelled = cancelled;
    options.firstSheetOnly = firstSheetOnly;
    options.overLimit = [&overLimitBytes](std::uint64_t bytes) { overLimitBytes = bytes; };
    options.noAllowance = [&ledgerTrouble](const std::wstring& trouble) { ledgerTrouble = trouble; };
    options.refused = [&refusal](const std::wstring& words) { refusal = words; };
    return options;
}

// A text that says which pages of a document were left out ("2, 5").
constexpr UINT kPagesLeftOutText = 1840;
// A document whose path cannot be named to its converter ("'%s' cannot be turned ...").
constexpr UINT kUnpassableNameText = 1983;

void PostDone(HWND notify)
{
    if (platform::IsWindow(notify))
        platform::PostMessage(notify, WM_CONV_DONE, 0, 0);
}

// The cancel check of the conversion running on this thread, for the presentation
// module's stand-in (its entry point has no place for one).
thread_local std::function<bool()> t_cancelled;
// The slides the presentation module's stand-in could not draw (numbers from 1).
thread_local std::vector<int> t_leftOut;
// What the presentation module's stand-in could write, when its conversion reached it.
thread_local std::uint64_t t_overLimitBytes = 0;
// Why the presentation module's stand-in could not use the allowance's ledger.
thread_local std::wstring t_ledgerTrouble;
// Why the presentation module's stand-in's document was refused before LibreOffice ran.
thread_local std::wstring t_refusal;

// The slide images GetConvImage looks for.
constexpr int kMostSlides = 512;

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
    return EndOfPrint(notify, printstandin::PrintDocument(working, PrintOptionsWith(m_cancelled, m_overLimitBytes, m_ledgerTrouble, m_refusal)));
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
    t_overLimitBytes = 0;
    t_ledgerTrouble.clear();
    t_refusal.clear();
    const int saved = Slidehand_ConvToImage(BoardWorkFolder().c_str(), working.c_str(), 17, &count);
    t_cancelled = {};
    if (!t_ledgerTrouble.empty())
        return RefuseNoAllowance(notify, t_ledgerTrouble);
    if (!t_refusal.empty())
        return RefuseWithWords(notify, t_refusal);
    if (t_overLimitBytes)
        return RefuseOverLimit(notify, t_overLimitBytes);
    if (saved && GetConvImage()) {
        // Slides that could not be drawn, and those past the most a presentation may
        // have, are named.
        std::vector<int> leftOut;
        for (const int n : t_leftOut)
            if (n < kMostSlides)
                leftOut.push_back(n);
        for (int n = kMostSlides; n <= count + static_cast<int>(t_leftOut.size()); ++n)
            leftOut.push_back(n);
        if (!leftOut.empty())
            ShowWorkerMessage(m_notify, kPagesLeftOutText, PageNumbersText(leftOut), kConverterBoxStyle);
        PostDone(notify);
        return 1;
    }
    std::wstring powerPoint;
    if (FindPowerPointApp(GetFileExt(working), powerPoint))
        return EndOfPrint(notify,
                          printstandin::PrintDocument(working, PrintOptionsWith(m_cancelled, m_overLimitBytes, m_ledgerTrouble, m_refusal)));
    return 0;
}

BOOL CConvPpt::GetConvImage()
{
    static constexpr const wchar_t* kSlideNames[] = {L"%s/슬라이드%d.jpg", L"%s/Slide%d.jpg", L"%s/スライド%d.jpg",
                                                     L"%s/幻灯片%d.jpg"};
    const std::wstring folder = BoardWorkFolder();
    const std::wstring tick = TickText();
    for (int i = 0; i < kMostSlides; ++i) {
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
    t_leftOut.clear();
    if (!folder || !source)
        return 0;
    const fs::path out = Local(folder);
    const fs::path pdf = out / platform::ToUtf8(platform::FormatW(L"slides-%s.pdf", TickText().c_str()));
    // LibreOffice's PDF counts against what the conversion may write, with the pages.
    docrender::OfficeOptions office;
    office.cancelled = t_cancelled;
    office.refused = [](const std::string& words) { t_refusal = platform::FromUtf8(words); };
    const docrender::OfficePdf made =
        docrender::ConvertToPdfWithin(platform::ToUtf8(source), pdf.string(), out.string(), office);
    if (made.overLimit)
        t_overLimitBytes = made.limitBytes;
    if (!made.ledgerTrouble.empty())
        t_ledgerTrouble = platform::FromUtf8(made.ledgerTrouble);
    if (!made.written)
        return 0;
    // LibreOffice's PDF is drawn by the renderer program, as any PDF is.
    CPdfPages::Request request;
    request.pdf = platform::FromUtf8(pdf.string());
    request.parent = folder;
    request.deadline = std::chrono::steady_clock::now() +
                       docrender::TimeLimitFromEnvironment("VARSK_PDF_TIMEOUT_MS", std::chrono::minutes(3));
    request.cancelled = t_cancelled;
    request.share = made.share;
    CPdfPages drawn(request);
    std::error_code ec;
    fs::remove(pdf, ec);
    if (drawn.end == CPdfPages::End::OverLimit)
        t_overLimitBytes = drawn.limitBytes;
    if (drawn.end == CPdfPages::End::NoAllowance)
        t_ledgerTrouble = drawn.subject;
    if (drawn.end != CPdfPages::End::Drawn)
        return 0;
    int written = 0;
    t_leftOut = drawn.leftOut;
    for (std::size_t i = 0; i < drawn.files.size(); ++i) {
        const fs::path file = out / platform::ToUtf8(platform::FormatW(L"Slide%d.jpg", static_cast<int>(i) + 1));
        if (drawn.MovePage(i, platform::FromUtf8(file.string())))
            ++written;
        else if (std::find(t_leftOut.begin(), t_leftOut.end(), static_cast<int>(i) + 1) == t_leftOut.end())
            t_leftOut.push_back(static_cast<int>(i) + 1);
    }
    std::sort(t_leftOut.begin(), t_leftOut.end());
    if (pages)
        *pages = written;
    return written > 0 ? 1 : 0;
}

// --- HWP ----------------------------------------------------------------------------

CConvHwp::CConvHwp() : CConvObj({L"Hwp", L"gul", nullptr}) { m_bUseAutomation = 1; }

int CConvHwp::ConvertToImage(HWND notify, const std::wstring& source)
{
    const std::wstring working = CommonStart(notify, source);
    if (working.empty())
        return 0;
    m_bUseAutomation = 1;
    // The converter takes the document and the folder as fields of one comma-separated
    // line: a path holding a comma would name another document or folder to it.
    // The box says why; the dialog then ends without the general one.
    if (!platform::IsFieldText(working) || !platform::IsFieldText(BoardWorkFolder())) {
        if (working != source) {
            std::error_code ignored;
            fs::remove(platform::ToUtf8(working), ignored);
        }
        ShowWorkerMessage(m_notify, kUnpassableNameText, std::wstring(platform::FileNameOf(working)),
                          kConverterBoxStyle);
        if (platform::IsWindow(notify))
            platform::PostMessage(notify, WM_CONV_NOPAGES, 0, 0);
        return 1;
    }
    if (StartWordmill(working))
        return 1;
    std::wstring program;
    FindHwpApp(GetFileExt(working), program);
    // The fallback prints on the virtual printer, made the default printer for this
    // print only: what it gives never depends on the default that earlier
    // conversions or the user left.
    if (!printstandin::PrinterExists(printstandin::kVirtualPrinter) || !CDocPrinter::WriteSettings())
        return 0;
    return EndOfPrint(notify, printstandin::PrintDocumentOn(printstandin::kVirtualPrinter, working,
                                                            PrintOptionsWith(m_cancelled, m_overLimitBytes, m_ledgerTrouble, m_refusal)));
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
    const std::wstring handle = std::to_wstring(m_notify.Value());
    // One parameter: the program splits its whole command line at commas.
    std::wstring line;
    std::wstring parameters;
    if (!platform::JoinFieldLine({handle, handle, workingPath, BoardWorkFolder()}, true, line) ||
        !platform::JoinCommandLine({line}, parameters))
        return FALSE;
    pid_t pid = -1;
    if (!RunHidden(program, parameters, &pid))
        return FALSE;
    m_reportingProgram = pid;
    return TRUE;
}

BOOL CConvHwp::FindHwpInstall(std::wstring& program) { return hwp::FindHwpInstall(program) ? TRUE : FALSE; }

// --- PDF ----------------------------------------------------------------------------

CConvPdf::CConvPdf() : CConvObj({L"pdf", nullptr}) { m_bUseAutomation = 1; }

// The PDF goes to the kit's renderer program alone, one process per conversion: a PDF
// that needs more memory, time or disk than a conversion may take ends that process
// and is refused, and the conversion given up kills it at once. Nothing else draws it,
// whatever readers are installed.
int CConvPdf::ConvertToImage(HWND notify, const std::wstring& source)
{
    const std::wstring working = CommonStart(notify, source);
    if (working.empty())
        return 0;
    CPdfPages::Request request;
    request.pdf = working;
    request.parent = BoardWorkFolder();
    request.deadline = std::chrono::steady_clock::now() +
                       docrender::TimeLimitFromEnvironment("VARSK_PDF_TIMEOUT_MS", std::chrono::minutes(3));
    request.cancelled = m_cancelled;
    CPdfPages drawn(request);
    switch (drawn.end) {
    case CPdfPages::End::Drawn: break;
    case CPdfPages::End::NoRenderer:
        ShowWorkerMessage(m_notify,
                          platform::FormatW(L"%s failed with error %d: %s", drawn.subject.c_str(), drawn.error,
                                            platform::FromUtf8(std::strerror(drawn.error)).c_str()),
                          L"Error", 0);
        return 0;
    case CPdfPages::End::OverLimit: return RefuseOverLimit(notify, drawn.limitBytes);
    case CPdfPages::End::NoAllowance: return RefuseNoAllowance(notify, drawn.subject);
    case CPdfPages::End::Refused: return 0;
    }
    const std::wstring tick = TickText();
    std::vector<int> leftOut;
    for (std::size_t i = 0; i < drawn.files.size(); ++i) {
        const std::wstring page =
            platform::FormatW(L"%s/%s-%04d.jpg", BoardWorkFolder().c_str(), tick.c_str(), static_cast<int>(i) + 1);
        if (drawn.MovePage(i, page))
            m_pages.push_back(page);
        else
            leftOut.push_back(static_cast<int>(i) + 1);
    }
    for (const int n : drawn.leftOut)
        if (n > static_cast<int>(drawn.files.size()))
            leftOut.push_back(n);
    if (m_pages.empty())
        return 0;
    if (!leftOut.empty())
        ShowWorkerMessage(m_notify, kPagesLeftOutText, PageNumbersText(leftOut), kConverterBoxStyle);
    PostDone(notify);
    return 1;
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
    // The board reads its pages as a regular file's picture: so does this check, and a
    // FIFO at the name is no picture (refused at once, never waited on).
    if (platform::ReadRegularImage(QString::fromStdString(platform::ToUtf8(working))).isNull())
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
        return EndOfPrint(notify, printstandin::PrintDocument(copy, PrintOptionsWith(m_cancelled, m_overLimitBytes, m_ledgerTrouble, m_refusal)));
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
    return EndOfPrint(notify,
                      printstandin::PrintDocument(working, PrintOptionsWith(m_cancelled, m_overLimitBytes, m_ledgerTrouble, m_refusal, true)));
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
