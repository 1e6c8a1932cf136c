#pragma once
// The prompt for the unit title of a site lecture recording. OK takes the text
// trimmed of white space; an empty title is refused with a box and the prompt stays.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <string>

#include "uikit/ResizableDialogEx.h"

class CGetTitleDlg : public CResizableDialogEx {
public:
    static constexpr UINT kTemplateId = 142;
    static constexpr UINT kEditId = 1012;

    explicit CGetTitleDlg(QWidget* parent = nullptr);

    // The unit title after IDOK.
    const std::wstring& Title() const { return m_strTitle; }
    QLineEdit& Edit() { return m_edit; }
    QPushButton& OkButton() { return m_ok; }

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    QLabel m_label;
    QLineEdit m_edit;
    QPushButton m_ok;
    QPushButton m_cancel;
    std::wstring m_strTitle;
};
