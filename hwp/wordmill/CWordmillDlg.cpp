#include "hwp/wordmill/CWordmillDlg.h"

#include <sys/stat.h>

#include <QBuffer>
#include <QFile>
#include <QImageWriter>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

#include "hwp/wordmill/Wordmill.h"
#include "kits/docrender/ConversionAllowance.h"
#include "kits/docrender/DocRender.h"
#include "platform/FieldLine.h"
#include "platform/FileOps.h"
#include "platform/Format.h"
#include "platform/HeldFolder.h"
#include "platform/SpecialFolders.h"
#include "platform/Sync.h"
#include "platform/TextCodec.h"
#include "platform/ui/Messages.h"

namespace {

// The conversions' private folders in the temporary folder, held while in use: a
// conversion that is killed leaves its folder unheld, and the next one clears it.
const platform::HeldFolderKind& WorkFolders()
{
    static const platform::HeldFolderKind kind{
        [] { return std::filesystem::path(platform::SpecialFolder(platform::Folder::Temp)); }, "wordmill-",
        platform::FolderHold::Exclusive, L"Wordmill's conversion", {}};
    return kind;
}

// Pages are rendered at 122 dots per inch with 24 bits per pixel.
constexpr double kPageDpi = 122;
constexpr int kJpegQuality = 100;
constexpr int kFolderAttempts = 10;

// A listener that does not answer a report within this time is given up, so a hung
// notify window never keeps the program alive. VARSK_WORDMILL_REPORT_TIMEOUT_MS
// changes it.
UINT ReportTimeoutMs()
{
    if (const char* v = std::getenv("VARSK_WORDMILL_REPORT_TIMEOUT_MS"); v && *v) {
        const long ms = std::atol(v);
        if (ms > 0)
            return static_cast<UINT>(ms);
    }
    return 30000;
}

// The bitmap's folder and its name without extension, with ".jpg".
std::string JpegPathOf(const std::string& bitmap)
{
    const std::size_t slash = bitmap.rfind('/');
    const std::size_t dot = bitmap.rfind('.');
    const std::string folder = slash == std::string::npos ? std::string() : bitmap.substr(0, slash);
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t nameEnd = dot == std::string::npos || dot < nameStart ? bitmap.size() : dot;
    return platform::FormatA("%s/%s.jpg", folder.c_str(), bitmap.substr(nameStart, nameEnd - nameStart).c_str());
}

std::string BitmapPath(const std::string& folder, const std::string& base, int pageNumber)
{
    return platform::FormatA("%s/%s-%04d.bmp", folder.c_str(), base.c_str(), pageNumber);
}

// The image as a file of `format` would hold it (quality -1: the format's default);
// empty when it cannot be encoded.
QByteArray Encoded(const QImage& image, const char* format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return {};
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    return writer.write(image) ? bytes : QByteArray();
}

// A new file of exactly these bytes (replacing one of that name).
bool WriteFile(const std::string& path, const QByteArray& bytes)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    return file.error() == QFileDevice::NoError;
}

}  // namespace

int CreateFolderLevels(const std::string& folder, int maxAttempts)
{
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    if (path.empty())
        return 0;
    std::string current = path;
    int attempts = 0;
    while (attempts < maxAttempts) {
        ++attempts;
        if (mkdir(current.c_str(), platform::FolderModeIn(current, 0755)) == 0 || errno == EEXIST) {
            if (current.size() >= path.size())
                break;
            const std::size_t next = path.find('/', current.size() + 1);
            current = path.substr(0, next == std::string::npos ? path.size() : next);
        } else if (errno == ENOENT) {
            const std::size_t cut = current.rfind('/');
            if (cut == std::string::npos || cut == 0)
                break;
            current.resize(cut);
        } else {
            break;
        }
    }
    return attempts;
}

bool CWordmillDlg::ParseCommandLine(std::string_view commandLine)
{
    // "<window>,<window>,<document>,<folder>,": exactly these fields (the closing comma
    // may be missing), a line with more is refused whole, as a document or folder
    // named with a comma would arrive as fields that mean something else. The pages go
    // only into an absolute folder of the boards' own data folders.
    std::string line(commandLine);
    if (line.empty() || line.back() != ',')
        line += ',';
    const auto fields = platform::SplitFieldLine(std::string_view(line), 4, true);
    if (!fields)
        return false;
    const std::string& source = (*fields)[2];
    const std::string& folder = (*fields)[3];
    if (source.empty() || source.front() != '/' ||
        !platform::IsInProductFolder(platform::FromUtf8(folder), {L"Slatehall", L"Quillpad"}))
        return false;
    m_notify = HWND::FromNumber(std::atoi((*fields)[1].c_str()));
    m_source = source;
    m_folder = folder;
    return true;
}

void CWordmillDlg::CreateOutputFolder() const { CreateFolderLevels(m_folder, kFolderAttempts); }

void CWordmillDlg::Report(int command, const std::string& text)
{
    if (m_listenerGone)
        return;
    stHWP_PACKETtag packet;
    packet.command = static_cast<std::uint8_t>(command);
    packet.text = text;
    auto block = packet.Build();
    if (!block)
        return;
    COPYDATASTRUCT data;
    data.dwData = HWP_PACKET_ID;
    data.cbData = static_cast<DWORD>(block->size());
    data.lpData = block->data();
    DWORD_PTR result = 0;
    if (!platform::SendMessageTimeout(m_notify, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL,
                                      ReportTimeoutMs(), &result))
        m_listenerGone = true;
}

int CWordmillDlg::ConvertDocument()
{
    m_overLimitBytes = 0;
    m_ledgerTrouble.clear();
    m_refusal.clear();
    const std::string base = std::to_string(platform::GetTickCount());
    // The document becomes a PDF in a private folder first, so the output folder only
    // ever receives page images.
    static std::once_flag cleared;
    std::call_once(cleared, [] { platform::ClearUnheldFolders(WorkFolders()); });
    platform::HeldFolder held(WorkFolders());
    if (held.Path().empty())
        return 0;
    const std::string work = held.Path().string();
    const std::string pdf = work + "/document.pdf";
    docrender::OfficeOptions office;
    office.refused = [this](const std::string& words) { m_refusal = words; };
    const docrender::OfficePdf made = docrender::ConvertToPdfWithin(m_source, pdf, work, office);
    if (made.overLimit)
        m_overLimitBytes = made.limitBytes;
    m_ledgerTrouble = made.ledgerTrouble;
    const bool converted = made.written && ConvertPdf(pdf, base);
    // The PDF goes before its share does.
    held.Remove();
    return converted ? 1 : 0;
}

std::string CWordmillDlg::ResultText(int result) const
{
    if (result != 1 && !m_ledgerTrouble.empty())
        return WordmillNoAllowanceResult(m_ledgerTrouble);
    if (result != 1 && m_overLimitBytes > 0)
        return WordmillOverLimitResult(m_overLimitBytes);
    if (result != 1 && !m_refusal.empty())
        return WordmillRefusedResult(m_refusal);
    return platform::FormatA("%d", result);
}

bool CWordmillDlg::ConvertPdf(const std::string& pdf, const std::string& base)
{
    // A readable document always has a page; none means LibreOffice did not read it.
    const int count = docrender::PdfPageCount(pdf);
    if (count < 1)
        return false;
    // The pages take their bytes from the allowance of their folder's disk before they
    // are written; once one does not fit, no more are written and those written go.
    docrender::ConversionShare share(m_folder);
    if (!share.Open()) {
        m_ledgerTrouble = share.LedgerTrouble();
        return false;
    }
    std::atomic<bool> overLimit{false};
    std::mutex writtenMutex;
    std::vector<std::string> written;
    std::uint64_t writtenBytes = 0;
    std::vector<std::string> jpegs(static_cast<std::size_t>(count));
    docrender::RenderOptions options;
    options.dpiX = options.dpiY = kPageDpi;
    const int pages = docrender::RenderPdfPages(
        pdf, options,
        [&](int page, const QImage& image) {
            if (image.isNull() || overLimit)
                return false;
            const QByteArray bitmap = Encoded(image, "BMP", -1);
            const QByteArray jpeg = Encoded(image, "jpeg", kJpegQuality);
            if (bitmap.isEmpty() || jpeg.isEmpty())
                return false;
            const std::uint64_t bytes = std::uint64_t(bitmap.size()) + std::uint64_t(jpeg.size());
            if (!share.Take(bytes)) {
                overLimit = true;
                return false;
            }
            const std::string bitmapPath = BitmapPath(m_folder, base, page + 1);
            const std::string jpegPath = JpegPathOf(bitmapPath);
            if (!WriteFile(bitmapPath, bitmap) || !WriteFile(jpegPath, jpeg)) {
                std::error_code ec;
                std::filesystem::remove(bitmapPath, ec);
                std::filesystem::remove(jpegPath, ec);
                share.GiveBack(bytes);
                return false;
            }
            {
                std::lock_guard lock(writtenMutex);
                written.push_back(bitmapPath);
                written.push_back(jpegPath);
                writtenBytes += bytes;
            }
            jpegs[static_cast<std::size_t>(page)] = jpegPath;
            return true;
        },
        [&](int page, bool done) {
            if (done && !overLimit)
                Report(stHWP_PACKETtag::kPage, platform::FormatA("%s", jpegs[static_cast<std::size_t>(page)].c_str()));
        });
    if (overLimit) {
        std::error_code ec;
        for (const std::string& file : written)
            std::filesystem::remove(file, ec);
        share.GiveBack(writtenBytes);
        m_ledgerTrouble = share.LedgerTrouble();
        if (m_ledgerTrouble.empty())
            m_overLimitBytes = share.Bound();
        return false;
    }
    return pages > 0;
}
