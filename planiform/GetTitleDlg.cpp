#include "planiform/GetTitleDlg.h"

#include "platform/PathText.h"

namespace {

constexpr CNamePromptDlg::Layout kTitlePrompt{CGetTitleDlg::kTemplateId,
                                     4112,
                                     CGetTitleDlg::kCloseId,
                                     CGetTitleDlg::kOkId,
                                     CGetTitleDlg::kCancelId,
                                     CGetTitleDlg::kEditId,
                                     0,
                                     0,
                                     &platform::IsSafeName};

}  // namespace

CGetTitleDlg::CGetTitleDlg(QWidget* parent) : CNamePromptDlg(kTitlePrompt, L"타이틀을 입력하세요", parent) {}
