#pragma once
// The small popup in which the user types the name of a new server folder. It only
// collects the text: after IDOK, m_sFolderName holds it without white space at either
// end (never empty).
#include <string>

#include "uikit/CommonPopup.h"
#include "uikit/GdipButtonStyle.h"

class QLineEdit;

class CDlgGetFolder : public CCommonPopup {
public:
    enum { IDD = 1054 };
    static constexpr UINT kEditId = 1135;
    static constexpr UINT kCloseId = 4120;
    static constexpr UINT kOkId = 4121;
    static constexpr UINT kCancelId = 4122;
    static constexpr int kMaxName = 40;

    explicit CDlgGetFolder(const wchar_t* caption);
    ~CDlgGetFolder() override;

    std::wstring m_sCaption;
    std::wstring m_sFolderName;

    QLineEdit* Edit() const { return m_editName; }

protected:
    void PreInitDialog() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;

private:
    CGdipButtonStyle m_btnClose;
    CGdipButtonStyle m_btnOk;
    CGdipButtonStyle m_btnCancel;
    QLineEdit* m_editName = nullptr;
};
