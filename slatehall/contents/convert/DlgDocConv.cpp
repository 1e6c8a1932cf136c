#include "slatehall/contents/convert/DlgDocConv.h"

#include <sys/wait.h>

#include <QColor>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include "hwp/wordmill/Wordmill.h"
#include "platform/FileOps.h"
#include "platform/Format.h"
#include "platform/PathText.h"
#include "platform/Profile.h"
#include "platform/Sync.h"
#include "platform/TextCodec.h"
#include "platform/ui/Messages.h"
#include "slatehall/contents/convert/ConvObj.h"
#include "slatehall/contents/convert/DocPrinter.h"
#include "slatehall/contents/convert/PrintSpooler.h"
#include "uikit/BoardSkinTables.h"
#include "uikit/Language.h"
#include "uikit/SkinTables.h"

namespace fs = std::filesystem;

// What the worker thread shares with its dialog.
struct ConversionWorker {
    CConvObj* converter = nullptr;
    std::wstring source;
    HWND dialog;
    CDocPrinter* printer = nullptr;  // used only before the state is 2
    std::wstring title;
    std::atomic<int> state{0};
    platform::Event stop{true, false};
    platform::Event finished{true, false};
    std::thread thread;
};

namespace {

// The box's bottom row: the bar and the Cancel button, kMargin from the sides and
// kBarBottom above the box's bottom edge.
constexpr int kMargin = 20;
constexpr int kBarBottom = 16;
// The small basic button of the board's skin.
constexpr int kCancelButtonPicture = 3;

RECT LayoutRect(const RECT& bounds, int row)
{
    const SkinLayoutItem& item = GetSkinLayout(row);
    RECT out{item.x, item.y, item.x + item.cx, item.y + item.cy};
    CalcAnchoredRect(bounds, item.Offsets(), out, item.Anchors());
    return out;
}

}  // namespace

CDlgDocConv::CDlgDocConv(CConvObj* converter, const std::wstring& source, QWidget* parent)
    : CCommonPopup(kTemplateId, parent), m_converter(converter), m_source(source)
{
}

CDlgDocConv::~CDlgDocConv() { StopWorker(); }

int CDlgDocConv::GetState() const { return m_worker ? m_worker->state.load() : 0; }

void CDlgDocConv::PreInitDialog()
{
    const SkinLayoutItem& frame = GetSkinLayout(4129);
    resize(frame.cx, frame.cy);
    setWindowTitle(QString::fromStdWString(LangText(1005)));
    CCommonPopup::PreInitDialog();
    const RECT bounds{0, 0, frame.cx, frame.cy};
    // The words say what the box waits for, and two ways out end it at once: the close
    // button of its title (its skin picture, at its picture's size) and a Cancel button
    // beside the bar. A person is never left with only a bar.
    m_message.Create(QString::fromStdWString(LangText(1021)), WS_CHILD | WS_VISIBLE | SS_OWNERDRAW,
                     LayoutRect(bounds, 4130), this, 0xFFFF);
    m_message.SetTextColor(RGB(51, 51, 51));
    m_message.SetBackground(CStaticColorEx::kFrameRect, RGB(244, 245, 247), static_cast<COLORREF>(-1));
    const SkinLayoutItem& close = GetSkinLayout(kCancelCommand);
    m_cancel.Create(QString(), WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, LayoutRect(bounds, kCancelCommand), this,
                    kCancelCommand);
    m_cancel.SetImage(close.bitmap, close.frames);
    m_cancel.SizeToImage();
    m_cancel.SetToolTipText(QString::fromStdWString(LangText(1064)));
    const SkinImage& button = GetSkinImage(kCancelButtonPicture);
    m_cancelButton.Create(QString::fromStdWString(LangText(1064)), WS_CHILD | WS_VISIBLE | BS_OWNERDRAW,
                          RECT{0, 0, 0, 0}, this, IDCANCEL);
    m_cancelButton.SetImage(button.bitmap, button.frames);
    m_cancelButton.SizeToImage();
    if (m_cancelButton.width() == 0)  // no skin picture: a plain button of its text's size
        m_cancelButton.resize(m_cancelButton.fontMetrics().horizontalAdvance(m_cancelButton.text()) + 24, 24);
    if (const auto& font = GetSkinFont(0).font)
        m_cancelButton.setFont(*font);
    m_cancelButton.move(frame.cx - kMargin - m_cancelButton.width(), frame.cy - kBarBottom - m_cancelButton.height());
}

BOOL CDlgDocConv::OnInitDialog()
{
    CCommonPopup::OnInitDialog();
    m_printer = new CDocPrinter(this, GetSafeHwnd());
    platform::SetDlgCtrlID(m_printer, 1);

    const SkinLayoutItem& frame = GetSkinLayout(4129);
    m_progress = new QProgressBar(this);
    platform::SetDlgCtrlID(m_progress, kProgressId);
    // The bar leaves room for the Cancel button at its right.
    m_progress->setGeometry(kMargin, frame.cy - kBarBottom - 20,
                            std::max(40, frame.cx - 3 * kMargin / 2 - kMargin - m_cancelButton.width()), 14);
    m_progress->setTextVisible(false);
    m_progress->setRange(0, 0);  // marquee
    m_progress->show();

    m_ended = false;
    m_hwpResult = false;
    m_reportTaken = false;
    m_leftOut.clear();
    m_worker = std::make_shared<ConversionWorker>();
    m_worker->converter = m_converter;
    m_worker->source = m_source;
    m_worker->dialog = GetSafeHwnd();
    m_worker->printer = m_printer;
    m_worker->title = m_title;
    m_worker->thread = std::thread(&CDlgDocConv::ThreadFileConverter, m_worker);
    return TRUE;
}

void CDlgDocConv::ThreadFileConverter(std::shared_ptr<ConversionWorker> worker)
{
    CConvObj* converter = worker->converter;
    const HWND dialog = worker->dialog;
    const auto cancelled = [worker] { return worker->stop.IsSet(); };
    const auto finish = [&worker] {
        SetWorkerStopCheck({});
        worker->finished.Set();
    };
    SetWorkerStopCheck(cancelled);

    if (converter && converter->m_bUsesPrinter && !converter->m_bUseAutomation) {
        worker->state = 1;
        std::wstring title = worker->title;
        if (!worker->printer->PrintToImages(title, cancelled)) {
            if (!worker->stop.IsSet())
                SendFromWorker(dialog, WM_CONV_PRINTER, 0, 0);
            return finish();
        }
        worker->title = title;
    }
    // A dialog that is already closing waits for this thread: no more sends to it.
    if (worker->stop.IsSet())
        return finish();
    SendFromWorker(dialog, WM_CONV_PRINTER, 0, 1);
    worker->state = 2;

    std::error_code ec;
    if (!converter || !fs::is_regular_file(fs::path(platform::ToUtf8(worker->source)), ec)) {
        ShowWorkerMessage(dialog, 1105, kConverterBoxStyle);
        platform::PostMessage(dialog, WM_CLOSE, 0, 0);
        return finish();
    }
    converter->SetCancelCheck(cancelled);
    const int started = converter->ConvertToImage(dialog, worker->source);
    converter->SetCancelCheck({});
    const pid_t program = converter->TakeReportingProgram();
    if (!started) {
        ReapProgram(program);
        if (worker->stop.IsSet())
            return finish();  // given up by the dialog: nothing more to say
        ShowWorkerMessage(dialog, 1024, kConverterBoxStyle);
        platform::PostMessage(dialog, WM_CLOSE, 0, 0);
        return finish();
    }
    if (program > 0) {
        // The program's packets end the dialog; when it ends without its result, the
        // dialog is told so that it does not wait for ever.
        while (!worker->stop.Wait(50)) {
            int status = 0;
            const pid_t r = waitpid(program, &status, WNOHANG);
            if (r == program || (r < 0 && errno != EINTR)) {
                platform::PostMessage(dialog, WM_CONV_PROGRAM_ENDED, 0, 0);
                return finish();
            }
        }
        ReapProgram(program);
    }
    finish();
}

void CDlgDocConv::StopWorker()
{
    if (!m_worker)
        return;
    // Every long step of the worker asks the stop check every few milliseconds (the
    // renderer and LibreOffice are killed then) and its sends to this dialog give up, so
    // the worker ends soon and is waited for.
    m_worker->stop.Set();
    if (m_worker->thread.joinable())
        m_worker->thread.join();
    m_worker.reset();
}

void CDlgDocConv::OnDestroy()
{
    StopWorker();
    if (m_printer)
        m_printer->RestoreDefaultPrinter(m_printer->TakeSavedDefaultPrinter());
    printstandin::UnregisterPrinterTarget(GetSafeHwnd());
    CCommonPopup::OnDestroy();
}

void CDlgDocConv::EndOnce(int result)
{
    if (m_ended)
        return;
    m_ended = true;
    EndDialog(result);
}

void CDlgDocConv::Fail(UINT textId, const std::wstring& caption)
{
    if (m_ended)
        return;
    platform::MessageBox(this, LangText(textId), caption, kConverterBoxStyle);
    EndOnce(IDCANCEL);
}

void CDlgDocConv::RefuseOverLimit(std::uint64_t limitBytes)
{
    if (m_ended)
        return;
    // The converter program removed the pages it had reported: none is kept.
    m_pages.clear();
    const std::wstring text =
        platform::FormatW(LangText(kOutputLimitText).c_str(), OutputLimitMegabytes(limitBytes).c_str());
    platform::MessageBox(this, text, L"", kConverterBoxStyle);
    EndOnce(IDCANCEL);
}

void CDlgDocConv::RefuseNoAllowance(const std::wstring& trouble)
{
    if (m_ended)
        return;
    m_pages.clear();
    platform::MessageBox(this, platform::FormatW(LangText(kLedgerTroubleText).c_str(), trouble.c_str()), L"",
                         kConverterBoxStyle);
    EndOnce(IDCANCEL);
}

void CDlgDocConv::OnCancel() { OnCommand(IDCANCEL, 0); }

void CDlgDocConv::RefuseWithWords(const std::wstring& words)
{
    if (m_ended)
        return;
    m_pages.clear();
    platform::MessageBox(this, words, L"", kConverterBoxStyle);
    EndOnce(IDCANCEL);
}

BOOL CDlgDocConv::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case IDOK: return TRUE;  // Enter does nothing
    case IDCANCEL:
    case kCancelCommand:
        if (GetState() == 1)
            platform::MessageBox(this, LangText(1053), LangText(1005), kConverterBoxStyle);
        else
            EndOnce(IDCANCEL);
        return TRUE;
    default: return CCommonPopup::OnCommand(wParam, lParam);
    }
}

LRESULT CDlgDocConv::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CONV_DONE:
        if (m_ended)
            return 0;
        m_pages = m_converter->PageList();
        EndOnce(IDOK);
        return 0;
    case WM_CONV_PRINTER:
        if (lParam == 1) {
            const std::wstring title = m_worker && !m_worker->title.empty() ? m_worker->title : std::wstring(kConverterTitle);
            setWindowTitle(QString::fromStdWString(title));
            printstandin::RegisterPrinterTarget(title, GetSafeHwnd());
            m_message.SetWindowText(QString::fromStdWString(LangText(1051)));
        } else {
            Fail(1024, LangText(1005));
        }
        return 0;
    case WM_CONV_NOPAGES:
        if (wParam == 0) {
            EndOnce(IDCANCEL);
        } else {
            m_noPages = TRUE;
            EndOnce(IDOK);
        }
        return 0;
    case WM_COPYDATA: {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (!data)
            return 0;
        if (data->dwData == HWP_PACKET_ID)
            OnConverterMessage(data->lpData, data->cbData);
        else
            OnPrinterReport(data->lpData, data->cbData);
        return 1;
    }
    case WM_CLOSE: OnCommand(IDCANCEL, 0); return 0;
    case WM_CONV_SHOWBOX: {
        const auto* box = reinterpret_cast<const WorkerMessage*>(wParam);
        if (!box || m_ended)
            return 0;
        std::wstring text = box->text;
        if (box->textId)
            text = box->text.empty() ? LangText(box->textId)
                                     : platform::FormatW(LangText(box->textId).c_str(), box->text.c_str());
        return platform::MessageBox(this, text, box->caption, box->style);
    }
    case WM_CONV_PROGRAM_ENDED:
        if (!m_hwpResult)
            Fail(1024, L"");
        return 0;
    default: return CCommonPopup::WindowProc(message, wParam, lParam);
    }
}

void CDlgDocConv::OnConverterMessage(const void* data, std::size_t size)
{
    const auto packet = stHWP_PACKETtag::Parse(data, size);
    if (!packet || m_ended)
        return;
    if (packet->command == stHWP_PACKETtag::kResult) {
        m_hwpResult = true;
        if (std::atoi(packet->text.c_str()) == 1)
            EndOnce(IDOK);
        else if (const std::optional<std::uint64_t> limit = WordmillOverLimit(packet->text))
            RefuseOverLimit(*limit);
        else if (const std::optional<std::string> trouble = WordmillNoAllowance(packet->text))
            RefuseNoAllowance(platform::FromUtf8(*trouble));
        else if (const std::optional<std::string> words = WordmillRefused(packet->text))
            RefuseWithWords(platform::FromUtf8(*words));
        else
            Fail(1024, L"");
    } else if (packet->command == stHWP_PACKETtag::kPage) {
        m_pages.push_back(platform::FromUtf8(packet->text));
    }
}

void CDlgDocConv::OnPrinterReport(const void* data, std::size_t size)
{
    // A report comes once; a copy of it sent again while a box of the first is open is
    // passed over.
    if (m_ended || !data || m_reportTaken)
        return;
    m_reportTaken = true;
    const char* bytes = static_cast<const char*>(data);
    const std::string report(bytes, strnlen(bytes, size));
    if (m_printer)
        m_printer->RestoreDefaultPrinter(m_printer->TakeSavedDefaultPrinter());
    if (!CollectPrinterOutput(platform::FromUtf8(report)))
        return EndOnce(IDCANCEL);
    if (m_leftOut.empty())
        return EndOnce(IDOK);
    // The box is shown once the printer's send has been answered.
    QTimer::singleShot(0, this, [this] {
        if (m_ended)
            return;
        platform::MessageBox(this, platform::FormatW(LangText(1840).c_str(), m_leftOut.c_str()), L"",
                             kConverterBoxStyle);
        EndOnce(IDOK);
    });
}

BOOL CDlgDocConv::CollectPrinterOutput(const std::wstring& reportPath)
{
    std::wstring section = L"Output";
    std::wstring count = platform::ReadProfileString(reportPath, section, L"FileCount");
    if (count.empty()) {
        section = L"JPG";
        count = platform::ReadProfileString(reportPath, section, L"FileCount");
    }
    if (count.empty())
        return FALSE;
    int files = static_cast<int>(platform::GetPrivateProfileIntW(section.c_str(), L"FileCount", 0, reportPath.c_str()));
    if (files <= 0)
        return FALSE;
    // Pages the printer could not draw, and those past the most a document may have
    // here, are named.
    m_leftOut = platform::ReadProfileString(reportPath, section, L"LeftOut");
    if (files > kMostPrintedPages) {
        const std::wstring past = files == kMostPrintedPages + 1
                                      ? std::to_wstring(files)
                                      : platform::FormatW(L"%d-%d", kMostPrintedPages + 1, files);
        m_leftOut += (m_leftOut.empty() ? L"" : L", ") + past;
        files = kMostPrintedPages;
    }
    const int tick = static_cast<int>(platform::GetTickCount());
    const std::wstring folder = BoardWorkFolder();
    for (int n = 0; n < files; ++n) {
        const std::wstring file =
            platform::ReadProfileString(reportPath, section, platform::FormatW(L"File%d", n));
        if (file.empty())
            continue;
        const std::wstring page = platform::FormatW(L"%s/%d-%03d.%s", folder.c_str(), tick, n + 1, GetFileExt(file).c_str());
        // The page goes into the room folder as the person's alone (0600): the printer
        // made it with the mode its folder gives.
        std::error_code ec;
        fs::rename(fs::path(platform::ToUtf8(file)), fs::path(platform::ToUtf8(page)), ec);
        if (!ec)
            platform::MakeFilePrivate(platform::ToUtf8(page));
        else if (platform::CopyFilePrivate(platform::ToUtf8(file), platform::ToUtf8(page), true))
            fs::remove(fs::path(platform::ToUtf8(file)), ec);
        m_pages.push_back(page);
    }
    std::error_code ec;
    fs::remove(fs::path(platform::ToUtf8(reportPath)), ec);
    return TRUE;
}

BOOL ProjectAllowsExtension(const ProjectFilter& filter, std::wstring_view extension)
{
    if (filter.projectId != 2000)
        return TRUE;
    const bool pdfOnly = filter.subId == 2001 || filter.subId == 2002;
    const bool pdf = platform::EqualNoCase(extension, L"pdf");
    const bool sym = platform::EqualNoCase(extension, L"sym");
    if (filter.userType != 0)
        return pdfOnly ? pdf : !sym;
    return pdfOnly ? (pdf || sym) : TRUE;
}

int RunDocConversion(const std::wstring& path, const ProjectFilter& filter, DocConversion& out)
{
    out = {};
    const std::wstring extension = GetFileExt(path);
    CConvObj* converter = FindConverter(extension);
    if (!converter || !ProjectAllowsExtension(filter, extension)) {
        platform::MessageBox(nullptr, LangText(1003), LangText(1005), kConverterBoxStyle);
        return 0;
    }
    converter->m_bUseSourceFile = 0;
    CDlgDocConv dialog(converter, path);
    out.result = dialog.DoModal();
    out.pages = dialog.GetPageList();
    out.noPages = dialog.HasNoPages();
    return 1;
}
