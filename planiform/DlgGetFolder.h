#pragma once
// Asks the name of a new folder on the file server: at most 40 characters, one plain
// path component without an apostrophe, a backslash or a double quotation mark.
#include "planiform/NamePromptDlg.h"

class CDlgGetFolder : public CNamePromptDlg {
public:
    static constexpr UINT kTemplateId = 1054;
    static constexpr UINT kEditId = 1135;
    static constexpr UINT kCloseId = 4126;
    static constexpr UINT kOkId = 4127;
    static constexpr UINT kCancelId = 4128;
    static constexpr int kMaxLength = 40;

    CDlgGetFolder(std::wstring caption, QWidget* parent);

    // After IDOK: the folder name, trimmed.
    const std::wstring& FolderName() const { return Name(); }
};
