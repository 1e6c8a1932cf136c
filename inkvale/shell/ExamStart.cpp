#include "inkvale/shell/ExamStart.h"

#include <QTimer>

#include <vector>

#include "inkvale/shell/BoardHostPages.h"
#include "inkvale/shell/ClientConfig.h"
#include "inkvale/shell/FTPTransferDlg.h"
#include "inkvale/shell/InkvaleDlg.h"
#include "inkvale/shell/ShellContext.h"
#include "inkvale/shell/ShellHelpers.h"
#include "inkvale/shell/RoadMessageBox.h"
#include "inkvale/ui/WaitDlg.h"
#include "markscan/Markscan.h"
#include "platform/ModuleLog.h"

namespace {

constexpr UINT kEstimateLoadFailed = 1593;
constexpr UINT kEstimateServerSilent = 1924;
constexpr UINT kMemberNotSubmitted = 1594;
constexpr UINT kTeacherPagesFailed = 1595;
constexpr UINT kAlreadySubmitted = 1596;
constexpr UINT kPaperFailed = 1597;
constexpr UINT kPreviousNotSubmitted = 1598;
constexpr UINT kEarlierPagesFailed = 1599;
constexpr UINT kPreparingText = 1579;
constexpr UINT kSubmittingText = 1670;
// "The drawing kept on this computer from an earlier start of this test could not be put
// back on the exam paper (%s): ... Only the drawing was refused: the answers are back ..."
constexpr UINT kKeptInkRefused = 1933;
// Why a page's kept ink was refused: a damaged picture, or one of another size.
constexpr UINT kKeptInkDamaged = 1936;
constexpr UINT kKeptInkOtherSize = 1937;
constexpr int kLocalPathChars = 260;

}  // namespace

CExamStart::CExamStart(ShellContext& context, IBoardHostPages& pages)
    : m_context(context), m_config(context.Config()), m_pages(pages)
{
}

void CExamStart::StartEstimateSession()
{
    const bool teacher = IsOwner(m_config);
    const int task = m_config.m_nTaskNo;
    Markscan_SetEstimateMode(m_context.mainDlg ? m_context.mainDlg->GetSafeHwnd() : HWND(), teacher ? 1 : 0);
    if (!Markscan_GetEstimate(m_config.m_szExamUserId.c_str(), m_config.m_szExamUserName.c_str(), m_config.m_nAcademyId,
                              m_config.m_nEstimateId, task, teacher ? 1 : 0)) {
        FailAndClose(ShellText(Markscan_GetLoadFailure() == 1 ? kEstimateServerSilent : kEstimateLoadFailed));
        return;
    }
    const bool submitted = Markscan_IsSubmitted(task) != 0;
    if (teacher) {
        if (submitted) {
            ShowTaskPages(task, kTeacherPagesFailed);
        } else {
            const wchar_t* name = Markscan_GetEstimateName();
            FailAndClose(FillText(ShellText(kMemberNotSubmitted),
                                  {m_config.m_szExamUserName.str(), name ? name : L"", std::to_wstring(task)}));
        }
        return;
    }
    if (!submitted) {
        StartStudentTask(task);
        return;
    }
    if (ShellMessageBox(m_context, ShellText(kAlreadySubmitted), MB_OKCANCEL | MB_ICONQUESTION) == IDOK)
        ShowSubmittedTask(task);
    else
        m_context.PostCloseToMainWindow();
}

void CExamStart::StartStudentTask(int task)
{
    if (task <= 1) {
        CWaitDlg wait(static_cast<int>(kPreparingText), m_context.mainDlg);
        PumpMessages();
        wchar_t paper[kLocalPathChars] = {};
        if (!Markscan_GetContentFilePath(paper)) {
            wait.Close();
            FailAndClose(ShellText(kPaperFailed));
            return;
        }
        wait.Close();
        SetPageTitle();
        m_pages.OpenFile(paper);
    } else {
        const int previous = task - 1;
        if (!Markscan_IsSubmitted(previous)) {
            const std::wstring p = std::to_wstring(previous);
            FailAndClose(FillText(ShellText(kPreviousNotSubmitted), {p, p, std::to_wstring(task)}));
            return;
        }
        Markscan_GetEstimateMemberResultTask(previous);
        const int count = FetchSubmittedPages(previous);
        if (count < 0) {
            FailAndClose(ShellText(kEarlierPagesFailed));
            return;
        }
        OpenFetchedPages(count);
    }
    m_pages.ShowAnswerSheet();
    PutBackPaperInk();
}

void CExamStart::PutBackPaperInk()
{
    m_context.paperInkWaiting.clear();
    for (int i = 0; i < Markscan_GetPaperInkCount(); ++i) {
        int row = 0;
        const unsigned char* png = nullptr;
        int size = 0;
        if (Markscan_GetPaperInk(i, &row, &png, &size))
            m_context.paperInkWaiting[row].assign(png, png + size);
    }
    m_context.keepPaperInk = true;
    if (!PutWaitingInk())
        platform::LogWriteln(FALSE, L"CExamStart::PutBackPaperInk => ink of %d pages waits for its page",
                             static_cast<int>(m_context.paperInkWaiting.size()));
}

bool CExamStart::PutWaitingInk()
{
    std::vector<std::pair<int, int>> refused;  // the page's row and why (PutPageInk's answer)
    std::erase_if(m_context.paperInkWaiting, [&](const auto& page) {
        const int put = m_pages.PutPageInk(page.first, page.second);
        if (put > 0)
            platform::LogWriteln(FALSE, L"CExamStart::PutWaitingInk => the ink kept of page %d is back on it", page.first);
        if (put < 0) {
            platform::LogWriteln(FALSE, L"CExamStart::PutWaitingInk => the ink kept of page %d cannot be put back on it",
                                 page.first);
            refused.emplace_back(page.first, put);
        }
        return put != 0;
    });
    // Ink that no try puts back waits for nothing: the page keeps what is drawn on it
    // from now on (which takes that ink's place), and the student is told that the
    // drawing, not the answers just said to be back, was refused.
    // Each page is named (as the student counts them, from 1) with why.
    if (!refused.empty()) {
        wchar_t path[MAX_PATH] = {};
        Markscan_GetKeptSheetPath(path);
        std::wstring pages;
        for (const auto& [row, why] : refused) {
            if (!pages.empty())
                pages += L"\n";
            pages += FillText(ShellText(why == -1 ? kKeptInkDamaged : kKeptInkOtherSize), {std::to_wstring(row + 1)});
        }
        ShellMessageBox(m_context, FillText(ShellText(kKeptInkRefused), {path, pages}), MB_ICONWARNING);
    }
    return m_context.paperInkWaiting.empty();
}

void CExamStart::BoardDrawingChanged(ShellContext& context)
{
    if ((!context.keepPaperInk && context.paperInkWaiting.empty()) || context.paperInkDue || !context.mainDlg)
        return;
    context.paperInkDue = true;
    QTimer::singleShot(0, context.mainDlg, [] {
        if (ShellContext* current = ShellContext::Current())
            CExamStart(*current, current->BoardPages()).KeepPaperInk();
    });
}

void CExamStart::KeepPaperInk()
{
    m_context.paperInkDue = false;
    // Ink kept at an earlier start goes back on its page as soon as the page is there,
    // also once the time is over.
    PutWaitingInk();
    if (!m_context.keepPaperInk)
        return;
    int row = -1;
    std::vector<unsigned char> png;
    // The page's own ink is kept only once what was kept of it before is on it.
    if (!m_pages.GetPageInk(row, png) || m_context.paperInkWaiting.contains(row))
        return;
    Markscan_KeepPaperInk(row, png.data(), static_cast<int>(png.size()));
}

void CExamStart::ShowSubmittedTask(int task)
{
    Markscan_SetSubmittedCurTask(1);
    ShowTaskPages(task, kEarlierPagesFailed);
}

void CExamStart::ShowTaskPages(int task, UINT failureText)
{
    Markscan_GetEstimateMemberResultTask(task);
    const int count = FetchSubmittedPages(task);
    if (count < 0) {
        FailAndClose(ShellText(failureText));
        return;
    }
    OpenFetchedPages(count);
    m_pages.ShowAnswerSheet();
}

// A popup that did not end with IDOK reports no pages (0) when the library found none,
// and a failure (-1) when the page query failed or the fetch never ran, so a lost
// query is not taken for a task without pages.
int CExamStart::FetchSubmittedPages(int task)
{
    CFTPTransferDlg dlg(task, m_context.mainDlg);
    const int result = dlg.DoModal();
    const int count = dlg.GetFileCount();
    platform::LogWriteln(FALSE, L"CExamStart::FetchSubmittedPages => task %d : %d pages", task, count);
    if (result == IDOK)
        return count;
    return count < 0 ? -1 : 0;
}

void CExamStart::OpenFetchedPages(int count)
{
    std::vector<std::wstring> pages;
    for (int i = 0; i < count; ++i)
        if (const wchar_t* path = Markscan_GetSubmittedContentFilePath(i))
            pages.emplace_back(path);
    SetPageTitle();
    if (!pages.empty())
        m_pages.OpenLocalFiles(pages);
}

void CExamStart::SetPageTitle()
{
    if (const wchar_t* title = Markscan_GetEstimateTitle(); title && *title)
        m_pages.SetPageTitle(title);
}

void CExamStart::FailAndClose(const std::wstring& text)
{
    ShellMessageBox(m_context, text, MB_ICONINFORMATION);
    m_context.PostCloseToMainWindow();
}

BOOL CExamStart::OnSubmitEstimate()
{
    if (m_context.mainDlg)
        m_context.mainDlg->setFocus();
    CWaitDlg wait(static_cast<int>(kSubmittingText), m_context.mainDlg);
    PumpMessages();
    // The pages go with what was drawn on them at an earlier start.
    if (!PutWaitingInk())
        platform::LogWriteln(FALSE, L"CExamStart::OnSubmitEstimate => ink of %d pages kept before is not on its pages",
                             static_cast<int>(m_context.paperInkWaiting.size()));
    const BOOL saved =
        m_pages.SaveEstimatePages(m_config.m_szExamUserId.str(), m_config.m_nEstimateId, m_config.m_nTaskNo);
    if (saved && Markscan_OMRSubmit())
        m_context.PostCloseToMainWindow();
    wait.Close();
    return saved;
}
