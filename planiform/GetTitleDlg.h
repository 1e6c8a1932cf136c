#pragma once
// Asks the title of a new geometry document. The title becomes the document's file
// name, so only a name that is one plain path component is taken.
#include "planiform/NamePromptDlg.h"

class CGetTitleDlg : public CNamePromptDlg {
public:
    static constexpr UINT kTemplateId = 22003;
    static constexpr UINT kEditId = 22000;
    static constexpr UINT kCloseId = 4113;
    static constexpr UINT kOkId = 4114;
    static constexpr UINT kCancelId = 4115;

    explicit CGetTitleDlg(QWidget* parent);

    // After IDOK: the title, trimmed.
    const std::wstring& Title() const { return Name(); }
};
