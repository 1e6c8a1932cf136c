// The main dialog's exam and question roads: the start-task timer and the answer
// sheet's submission request.
#include "inkvale/shell/ClientConfig.h"
#include "inkvale/shell/ExamStart.h"
#include "inkvale/shell/InkvaleDlg.h"
#include "inkvale/shell/QuestionStart.h"
#include "inkvale/shell/ShellContext.h"
#include "markscan/Markscan.h"
#include "platform/ModuleLog.h"
#include "uikit/Language.h"

void CInkvaleDlg::OnStartTaskTimer()
{
    platform::KillTimer(GetSafeHwnd(), kStartTaskTimer);
    if (IsExamTask(m_context.Config())) {
        if (CGdipButtonStyle* web = GetTitleButton(ID_TITLE_TAB_WEB))
            web->hide();
        CExamStart(m_context, m_context.BoardPages()).StartEstimateSession();
        return;
    }
    CQuestionStart(m_context, m_context.BoardPages()).StartQuestionSession();
    OfferKeptHandIns();
}

namespace {

constexpr UINT kCloseQuestionText = 467;
// "Your answers have not been submitted. They stay kept on this computer ..."
constexpr UINT kCloseKeptAnswersText = 1925;
// "Your answers have not been submitted and could not be kept ...: they will be lost."
constexpr UINT kCloseLosesAnswersText = 1926;

}  // namespace

std::wstring CInkvaleDlg::CloseQuestion()
{
    if (!IsExamTask(m_context.Config()))
        return LangText(kCloseQuestionText);
    switch (Markscan_KeepAnswers(nullptr)) {
    case 1: return LangText(kCloseKeptAnswersText);
    case -1: return LangText(kCloseLosesAnswersText);
    default: return LangText(kCloseQuestionText);
    }
}

// A logout gives the program no time for a submission's uploads and statements (each
// may wait for a server): the sheet is kept on this computer, where the next start of
// the test offers it.
void CInkvaleDlg::KeepAnswerSheetOnSignal()
{
    if (!IsExamTask(m_context.Config()))
        return;
    wchar_t path[MAX_PATH] = {};
    switch (Markscan_KeepAnswers(path)) {
    case 1:
        platform::LogWriteln(FALSE, L"CInkvaleDlg::CloseOnSignal => answers not submitted, kept for the next start : %s",
                             path);
        break;
    case -1:
        platform::LogWriteln(FALSE, L"CInkvaleDlg::CloseOnSignal => answers not submitted and NOT kept : %s", path);
        break;
    default:
        platform::LogWriteln(FALSE, L"CInkvaleDlg::CloseOnSignal => no unsubmitted answers on the answer sheet");
        break;
    }
}

BOOL CInkvaleDlg::OnSubmitEstimate() { return CExamStart(m_context, m_context.BoardPages()).OnSubmitEstimate(); }
