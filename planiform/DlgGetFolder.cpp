#include "planiform/DlgGetFolder.h"

#include "planiform/ServerNames.h"

namespace {

// "Enter a folder name."
constexpr UINT kTextEmptyName = 1039;

constexpr CNamePromptDlg::Layout kFolderPrompt{CDlgGetFolder::kTemplateId,
                                     4125,
                                     CDlgGetFolder::kCloseId,
                                     CDlgGetFolder::kOkId,
                                     CDlgGetFolder::kCancelId,
                                     CDlgGetFolder::kEditId,
                                     CDlgGetFolder::kMaxLength,
                                     kTextEmptyName,
                                     &IsServerName};

}  // namespace

CDlgGetFolder::CDlgGetFolder(std::wstring caption, QWidget* parent)
    : CNamePromptDlg(kFolderPrompt, std::move(caption), parent)
{
}
