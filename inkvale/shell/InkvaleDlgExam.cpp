// The main dialog's exam and question roads: the start-task timer and the answer
// sheet's submission request.
#include "inkvale/shell/ClientConfig.h"
#include "inkvale/shell/ExamStart.h"
#include "inkvale/shell/InkvaleDlg.h"
#include "inkvale/shell/QuestionStart.h"
#include "inkvale/shell/ShellContext.h"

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

BOOL CInkvaleDlg::OnSubmitEstimate() { return CExamStart(m_context, m_context.BoardPages()).OnSubmitEstimate(); }
