#pragma once
// The name dialog of the server folder browser: a title, an edit with a start text,
// OK and Cancel. OK takes the name without blanks at either end; it refuses an empty
// name and a name that could not be one folder or file on the server (a forbidden
// character, "." or ".."), each with its message, and the dialog stays open.
#include <string>

#include "uploaders/common/PlainDialog.h"

class QLineEdit;

class CGetFolderDlg : public CPlainDialog {
public:
    enum { IDD = 131 };
    static constexpr UINT kEditId = 1006;

    // `caption`: the caption of its message boxes.
    CGetFolderDlg(std::wstring title, std::wstring startText, std::wstring caption, QWidget* parent = nullptr);

    // The accepted name (after IDOK).
    const std::wstring& Name() const { return m_sName; }
    QLineEdit* Edit() const { return m_edit; }

protected:
    void PreInitDialog() override;
    void OnOK() override;

private:
    std::wstring m_sTitle;
    std::wstring m_sStartText;
    std::wstring m_sCaption;
    std::wstring m_sName;
    QLineEdit* m_edit = nullptr;
};
