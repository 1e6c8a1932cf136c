#include "markscan/Markscan.h"

#include <string>

#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QSize>

#include <algorithm>
#include <chrono>
#include <iterator>

#include "markscan/AnswerBackDlg.h"
#include "markscan/EstimateMngr.h"
#include "markscan/LiveWait.h"
#include "markscan/MarkscanApp.h"
#include "markscan/MarkscanState.h"
#include "markscan/OwedRollbacks.h"
#include "platform/Format.h"
#include "platform/SessionTimings.h"
#include "platform/TextCodec.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/RegularQFile.h"
#include "platform/ui/Window.h"
#include "uikit/Language.h"
#include "platform/ui/RectConvert.h"

namespace {

// "The page is too large to show (%d x %d pixels)."
constexpr UINT kPageTooLarge = 1103;

std::wstring Text(const wchar_t* text) { return text ? std::wstring(text) : std::wstring(); }

bool IsBrandSite(const std::wstring& siteCode)
{
    static constexpr std::wstring_view kBrand = L"VELQUOR";
    if (siteCode.size() != kBrand.size())
        return false;
    for (std::size_t i = 0; i < kBrand.size(); ++i) {
        const wchar_t ch = siteCode[i];
        const wchar_t upper = (ch >= L'a' && ch <= L'z') ? static_cast<wchar_t>(ch - L'a' + L'A') : ch;
        if (upper != kBrand[i])
            return false;
    }
    return true;
}

// Whether the paper, when it is a picture, decodes: the board shows a picture it
// cannot decode as nothing at all, without a word. A paper that is no picture (a
// document) is the board's to convert. `size` gets the picture's size where its
// header names one. Runs on any thread.
bool PictureDecodes(const std::wstring& path, QSize& size)
{
    const QString file = QString::fromStdWString(path);
    // Only a regular file is read: a FIFO at the paper's name is no picture that decodes
    // (refused at once, never waited on).
    platform::RegularImageReader reader(file);
    reader->setDecideFormatFromContent(true);
    const bool picture =
        reader->canRead() || QImageReader::supportedImageFormats().contains(QFileInfo(file).suffix().toLower().toLatin1());
    if (!picture)
        return true;
    size = reader->size();
    return !reader->read().isNull();
}

// The paper is refused with a box on the host window saying it cannot be shown
// (text 1103, with its size); the host then ends the exam start as for a paper that
// could not be fetched.
void TellPaperCannotBeShown(const CMarkscanState& state, const QSize& size)
{
    const std::wstring text = platform::FormatW(LangText(kPageTooLarge).c_str(), std::max(0, size.width()),
                                                std::max(0, size.height()));
    platform::MessageBox(platform::FromHandle(state.m_notifyWindow), text, L"", MB_ICONSTOP | MB_TOPMOST);
}

// The answer window; it goes with its parent when the host destroys that first.
QPointer<CAnswerBackDlg> g_answerWindow;

}  // namespace

CMarkscanState& TheMarkscanState()
{
    static CMarkscanState state;
    return state;
}

void Markscan_SetServerInfo(const wchar_t* address, int port)
{
    TheMarkscanState().m_relayHost = Text(address);
    TheMarkscanState().m_relayPort = port;
}

void Markscan_SetSite(const wchar_t* siteCode, const wchar_t* ftpHost, int ftpPort, const wchar_t* webRoot)
{
    CMarkscanState& state = TheMarkscanState();
    state.m_webRoot = Text(webRoot);
    state.m_siteCode = Text(siteCode);
    state.m_ftpHost = Text(ftpHost);
    state.m_ftpPort = ftpPort;
    state.m_brand = IsBrandSite(state.m_siteCode) ? TRUE : FALSE;
}

void Markscan_SetEstimateMode(HWND notifyWindow, int mode)
{
    TheMarkscanState().m_notifyWindow = notifyWindow;
    TheMarkscanState().m_estimateMode = mode;
}

int Markscan_GetEstimate(const wchar_t* memberId, const wchar_t* memberName, int academyId, int estimateId, int task,
                         int mode)
{
    return CEstimateMngr(TheMarkscanState()).LoadEstimate(Text(memberId), Text(memberName), academyId, estimateId, task, mode);
}

int Markscan_GetEstimateMemberResultTask(int task)
{
    const int result = CEstimateMngr(TheMarkscanState()).SelectTaskResults(task);
    if (g_answerWindow) {
        g_answerWindow->SetTeacherCaption();
        g_answerWindow->UpdateTitle();
    }
    return result;
}

int Markscan_IsSubmitted(int task)
{
    // The rows of an attempt that was never confirmed whole do not count.
    if (markscan::IsRollbackOwed(markscan::AttemptOf(TheMarkscanState(), task)))
        return FALSE;
    for (const stESTIMATE_RESULTtag& row : TheMarkscanState().m_allResults) {
        if (row.task == task)
            return TRUE;
    }
    return FALSE;
}

int Markscan_GetLoadFailure() { return TheMarkscanState().m_loadFailure; }

int Markscan_KeepAnswers(wchar_t* path)
{
    if (!g_answerWindow)
        return 0;
    std::string file;
    const int kept = g_answerWindow->KeepAnswers(&file, false);
    if (path)
        platform::CopyToBuffer(path, MAX_PATH, platform::FromUtf8(file));
    return kept;
}

int Markscan_KeepPaperInk(int row, const unsigned char* png, int size)
{
    if (!g_answerWindow || size < 0 || (size > 0 && !png))
        return 0;
    return g_answerWindow->KeepPaperInk(row, std::string(reinterpret_cast<const char*>(png), static_cast<std::size_t>(size)));
}

int Markscan_GetPaperInkCount() { return g_answerWindow ? static_cast<int>(g_answerWindow->PaperInk().size()) : 0; }

int Markscan_GetPaperInk(int index, int* row, const unsigned char** png, int* size)
{
    if (!g_answerWindow || index < 0 || index >= Markscan_GetPaperInkCount() || !row || !png || !size)
        return 0;
    const auto& [page, bytes] = *std::next(g_answerWindow->PaperInk().begin(), index);
    *row = page;
    *png = reinterpret_cast<const unsigned char*>(bytes.data());
    *size = static_cast<int>(bytes.size());
    return 1;
}

int Markscan_GetKeptSheetPath(wchar_t* path)
{
    const CMarkscanState& state = TheMarkscanState();
    const std::string file = markscan::KeptSheetPath(markscan::AttemptOf(state, state.m_task));
    if (!path || file.empty())
        return 0;
    platform::CopyToBuffer(path, MAX_PATH, platform::FromUtf8(file));
    return 1;
}

void Markscan_SetSubmittedCurTask(int flag) { TheMarkscanState().m_submittedCurTask = flag; }

const wchar_t* Markscan_GetEstimateName() { return TheMarkscanState().m_info.title.c_str(); }

const wchar_t* Markscan_GetEstimateTitle() { return Markscan_GetEstimateName(); }

int Markscan_GetContentFilePath(wchar_t* buffer)
{
    CMarkscanState& state = TheMarkscanState();
    if (!buffer || state.m_deadline)  // one exam transfer at a time
        return FALSE;
    const markscan::Deadline deadline(std::chrono::milliseconds(platform::GetSessionTimings().paperFetchDeadlineMs));
    state.m_deadline = &deadline;
    std::wstring path;
    QSize pictureSize;
    bool shown = true;
    const bool fetched = markscan::RunKeepingWindowsLive([&] {
        if (!CEstimateMngr(state).DownloadExamPaper(path))
            return false;
        shown = PictureDecodes(path, pictureSize);
        return true;
    });
    state.m_deadline = nullptr;
    if (!fetched)
        return FALSE;
    if (!shown) {
        TellPaperCannotBeShown(state, pictureSize);
        return FALSE;
    }
    platform::CopyToBuffer(buffer, MAX_PATH, path);
    return TRUE;
}

int Markscan_GetSubmittedContentFileList(int task) { return CEstimateMngr(TheMarkscanState()).LoadSubmittedFiles(task); }

const wchar_t* Markscan_GetSubmittedContentFilePath(int index)
{
    const auto& files = TheMarkscanState().m_submittedFiles;
    if (index < 0 || static_cast<std::size_t>(index) >= files.size())
        return nullptr;
    return files[static_cast<std::size_t>(index)].c_str();
}

void Markscan_AddContentFilePath(const wchar_t* path) { TheMarkscanState().m_contents.Add(Text(path)); }

void Markscan_DeleteContentFilePath() { TheMarkscanState().m_contents.Clear(); }

void Markscan_OMRCreateWindow(QWidget* parent, RECT rect)
{
    if (!g_answerWindow) {
        if (!parent)
            return;
        TheMarkscanApp().InitInstance();
        auto* window = new CAnswerBackDlg(TheMarkscanState(), parent);
        window->Create();
        g_answerWindow = window;
    }
    g_answerWindow->setGeometry(platform::ToQRect(rect));
    g_answerWindow->show();
}

void Markscan_OMRMoveWindow(RECT rect)
{
    if (!g_answerWindow)
        return;
    g_answerWindow->setGeometry(platform::ToQRect(rect));
    g_answerWindow->update();
}

void Markscan_OMRCreateQuestion()
{
    if (g_answerWindow)
        g_answerWindow->CreateQuestions();
}

void Markscan_OMRDeleteWindow()
{
    if (!g_answerWindow)
        return;
    CAnswerBackDlg* window = g_answerWindow;
    g_answerWindow = nullptr;
    window->DestroyWindow();
    delete window;
}

int Markscan_OMRSubmit()
{
    if (!g_answerWindow)
        return FALSE;
    return SubmitAnswers(*g_answerWindow);
}
