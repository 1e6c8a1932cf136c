// The stand-in spooler and virtual image printer (see PrintSpooler.h).
#include "slatehall/contents/convert/PrintSpooler.h"

#include <QImage>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <map>
#include <mutex>

#include "kits/docrender/BoundedRun.h"
#include "kits/docrender/DocRender.h"
#include "platform/AccountFolders.h"
#include "platform/FileOps.h"
#include "platform/Format.h"
#include "platform/HeldFolder.h"
#include "platform/ModuleLog.h"
#include "platform/PathText.h"
#include "platform/Profile.h"
#include "platform/Registry.h"
#include "platform/SpecialFolders.h"
#include "platform/Sync.h"
#include "platform/TextCodec.h"
#include "platform/ui/Messages.h"
#include "slatehall/contents/convert/PdfPages.h"

namespace printstandin {
namespace {

namespace fs = std::filesystem;

// Calc puts every worksheet on one page of its own, so the first page is the first
// worksheet, whole: only that page is printed.
constexpr const char* kFirstSheetTarget =
    R"(pdf:calc_pdf_Export:{"SinglePageSheets":{"type":"boolean","value":"true"}})";

constexpr UINT kReportSliceMs = 1000;

std::mutex g_targetsMutex;
std::map<std::wstring, HWND> g_targets;

HWND FindTarget(const std::wstring& title)
{
    std::lock_guard lock(g_targetsMutex);
    const auto it = g_targets.find(title);
    return it == g_targets.end() ? HWND() : it->second;
}

std::wstring Setting(const std::wstring& name, const std::wstring& fallback)
{
    const auto key = platform::RegistryKey::Open(platform::RegistryHive::LocalMachine, kPrinterSettingsKey);
    if (!key)
        return fallback;
    return key->ReadString(name).value_or(fallback);
}

// A name no other print job of this process or another one takes.
std::wstring JobName()
{
    static std::atomic<unsigned> counter{0};
    return platform::FormatW(L"job%u-%u-%u", static_cast<unsigned>(getpid()), platform::GetTickCount(),
                             counter.fetch_add(1));
}

bool EqualsExt(const fs::path& path, const char* ext)
{
    return platform::EqualNoCase(platform::FromUtf8(path.extension().string()), platform::FromUtf8(ext));
}

// Sends the report's path to `target` in slices of kReportSliceMs: a window busy for
// longer only delays it. It ends undelivered (with a log line) only when the window
// is gone or the print was cancelled.
bool DeliverReport(HWND target, const std::wstring& report, const PrintOptions& options)
{
    std::string bytes = platform::ToUtf8(report);
    COPYDATASTRUCT data;
    data.dwData = 0;
    data.cbData = static_cast<DWORD>(bytes.size() + 1);
    data.lpData = bytes.data();
    while (target) {
        DWORD_PTR answer = 0;
        if (platform::SendMessageTimeout(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL,
                                         kReportSliceMs, &answer) != 0)
            return true;
        if (!platform::IsWindow(target) || (options.cancelled && options.cancelled()))
            break;
    }
    platform::LogWriteln(TRUE, L"[Slatehall] the virtual printer's report %s was not delivered: its window is gone",
                         report.c_str());
    return false;
}

// Each job's files (the document's PDF, its pages, the report) show the person's
// document: they are made in a folder of the job's own (".job-XXXXXX", 0700) that only
// this account can enter. The job holds a shared lock on it for as long as it lives and
// removes it once the report was taken; a job that was killed leaves its folder unlocked,
// and the next print of the same account removes it.
constexpr const char* kJobPrefix = ".job-";

// The folder the jobs' folders go in. The output folder is the computer's, shared by every
// account: a shared sticky folder where each account makes its job folders and none can
// move or remove another's, used where no other account can move it and this account may
// write in it; else the person's own "<local data>/LumoraPlusTemp" (0700) serves
// (platform/AccountFolders.h holds the rule). Empty where neither can be had.
fs::path JobParent(const fs::path& shared, const fs::path& own)
{
    const platform::SharedOrOwn use = platform::SharedOrOwnFolder(shared.string(), own.string());
    if (use.folder.empty()) {
        platform::LogWriteln(TRUE, L"[Slatehall] the virtual printer has no folder for its job: %hs", use.why.c_str());
        return {};
    }
    if (!use.shared)
        platform::LogWriteln(FALSE, L"[Slatehall] the virtual printer's jobs go in %hs: %hs", use.folder.c_str(),
                             use.why.c_str());
    return use.folder;
}

// The jobs' folders, in the folder each print picks, each locked for as long as its job
// lives and removed with it. The lock is shared: a clearing, which takes it exclusively,
// still finds it held.
const platform::HeldFolderKind& JobFolders()
{
    static const platform::HeldFolderKind kind{nullptr, kJobPrefix, platform::FolderHold::Shared,
                                               L"[Slatehall] the virtual printer's job", {}};
    return kind;
}

// Removes the job folders of this account in `parent` that no live job holds: what a job
// that was killed left. Other accounts' entries and other names stay; nothing is followed.
void ClearLeftJobs(const fs::path& parent) { platform::ClearUnheldFolders(JobFolders(), parent); }

}  // namespace

std::wstring SpoolerFile()
{
    return platform::SpecialFolderW(platform::Folder::LocalAppData) + L"/print-spooler.ini";
}

bool PrinterExists(const std::wstring& name)
{
    if (name.empty())
        return false;
    return !platform::ReadProfileString(SpoolerFile(), L"Printers", name).empty();
}

bool AddPrinter(const std::wstring& name)
{
    std::error_code ec;
    platform::CreateFolderChain(fs::path(SpoolerFile()).parent_path().string());
    return platform::WritePrivateProfileStringW(L"Printers", name.c_str(), L"installed", SpoolerFile().c_str());
}

bool RemovePrinter(const std::wstring& name)
{
    return platform::WritePrivateProfileStringW(L"Printers", name.c_str(), nullptr, SpoolerFile().c_str());
}

std::wstring GetDefaultPrinter() { return platform::ReadProfileString(SpoolerFile(), L"Default", L"Printer"); }

bool SetDefaultPrinter(const std::wstring& name)
{
    if (!PrinterExists(name))
        return false;
    return platform::WritePrivateProfileStringW(L"Default", L"Printer", name.c_str(), SpoolerFile().c_str());
}

void RegisterPrinterTarget(const std::wstring& title, HWND window)
{
    std::lock_guard lock(g_targetsMutex);
    g_targets[title] = window;
}

void UnregisterPrinterTarget(HWND window)
{
    std::lock_guard lock(g_targetsMutex);
    for (auto it = g_targets.begin(); it != g_targets.end();)
        it = it->second == window ? g_targets.erase(it) : std::next(it);
}

bool PrintDocument(const std::wstring& document, const PrintOptions& options)
{
    if (GetDefaultPrinter() != kVirtualPrinter || !PrinterExists(kVirtualPrinter))
        return false;
    const fs::path outFolder = platform::ToUtf8(
        Setting(L"OutputFolder", platform::SpecialFolderW(platform::Folder::CommonAppData) + L"/LumoraPlusTemp"));
    const std::wstring local = platform::SpecialFolderW(platform::Folder::LocalAppData);
    const fs::path ownFolder = local.empty() ? fs::path() : fs::path(platform::ToUtf8(local)) / "LumoraPlusTemp";
    const fs::path parent = JobParent(outFolder, ownFolder);
    if (parent.empty())
        return false;
    ClearLeftJobs(outFolder);
    if (!ownFolder.empty())
        ClearLeftJobs(ownFolder);
    const platform::HeldFolder jobFolder(JobFolders(), {}, parent);
    if (jobFolder.Path().empty())
        return false;
    std::error_code ec;
    const std::string job = platform::ToUtf8(JobName());
    const fs::path source = platform::ToUtf8(document);

    // The printer receives PDF pages: documents go through LibreOffice first. Its PDF
    // counts against what the conversion may write, with the pages drawn from it.
    fs::path pdf = source;
    const fs::path spool = jobFolder.Path() / (job + ".pdf");
    std::shared_ptr<docrender::ConversionShare> share;
    if (!EqualsExt(source, ".pdf")) {
        docrender::OfficeOptions office;
        office.cancelled = options.cancelled;
        if (options.firstSheetOnly)
            office.target = kFirstSheetTarget;
        if (options.refused)
            office.refused = [&options](const std::string& words) { options.refused(platform::FromUtf8(words)); };
        const docrender::OfficePdf made =
            docrender::ConvertToPdfWithin(source.string(), spool.string(), jobFolder.Path().string(), office);
        if (made.overLimit && options.overLimit)
            options.overLimit(made.limitBytes);
        if (!made.ledgerTrouble.empty() && options.noAllowance)
            options.noAllowance(platform::FromUtf8(made.ledgerTrouble));
        if (!made.written)
            return false;
        pdf = spool;
        share = made.share;
    }
    const int quality = std::clamp(static_cast<int>(std::wcstol(Setting(L"JPEGQuality", L"70").c_str(), nullptr, 10)), 1, 100);
    // The pages are drawn by the renderer program, as any PDF is: bounded, and never in
    // this process.
    CPdfPages::Request request;
    request.pdf = platform::FromUtf8(pdf.string());
    request.parent = platform::FromUtf8(jobFolder.Path().string());
    request.deadline = std::chrono::steady_clock::now() +
                       docrender::TimeLimitFromEnvironment("VARSK_PDF_TIMEOUT_MS", std::chrono::minutes(3));
    request.cancelled = options.cancelled;
    request.quality = quality;
    request.mostPages = options.firstSheetOnly ? 1 : 0;
    request.share = share;
    CPdfPages drawn(request);
    fs::remove(spool, ec);
    if (drawn.end == CPdfPages::End::OverLimit && options.overLimit)
        options.overLimit(drawn.limitBytes);
    if (drawn.end == CPdfPages::End::NoAllowance && options.noAllowance)
        options.noAllowance(drawn.subject);
    std::vector<std::string> files;
    std::vector<int> leftOut = drawn.leftOut;
    for (std::size_t i = 0; i < drawn.files.size(); ++i) {
        const fs::path file = jobFolder.Path() / (job + "-" + std::to_string(i + 1) + ".jpg");
        if (drawn.MovePage(i, platform::FromUtf8(file.string())))
            files.push_back(file.string());
        else if (!drawn.files[i].empty())
            leftOut.push_back(static_cast<int>(i) + 1);
    }
    std::sort(leftOut.begin(), leftOut.end());
    if (drawn.end != CPdfPages::End::Drawn || files.empty())
        return false;

    const std::wstring report = platform::FromUtf8((jobFolder.Path() / (job + ".ini")).string());
    platform::WritePrivateProfileStringW(L"Output", L"FileCount", std::to_wstring(files.size()).c_str(),
                                         report.c_str());
    for (std::size_t i = 0; i < files.size(); ++i)
        platform::WritePrivateProfileStringW(L"Output", platform::FormatW(L"File%d", static_cast<int>(i)).c_str(),
                                             platform::FromUtf8(files[i]).c_str(), report.c_str());
    if (!leftOut.empty())
        platform::WritePrivateProfileStringW(L"Output", L"LeftOut", PageNumbersText(leftOut).c_str(), report.c_str());

    return DeliverReport(FindTarget(Setting(L"TagWndTitle", L"")), report, options);
}

bool PrintDocumentOn(const std::wstring& printer, const std::wstring& document, const PrintOptions& options)
{
    const std::wstring previous = GetDefaultPrinter();
    if (!SetDefaultPrinter(printer))
        return false;
    const bool printed = PrintDocument(document, options);
    if (previous.empty())
        platform::WritePrivateProfileStringW(L"Default", L"Printer", nullptr, SpoolerFile().c_str());
    else
        SetDefaultPrinter(previous);
    return printed;
}

}  // namespace printstandin
