#pragma once
// A popup that asks for one name: an edit box, OK, cancel and a close button. OK takes
// the text trimmed at both ends; a name the dialog's rule refuses keeps it open (with
// a message where the dialog has one), so DoModal gives IDOK only with a usable name.
// The new-document title (CGetTitleDlg) and the new-folder name (CDlgGetFolder) are
// the two kinds.
#include <QLineEdit>

#include <string>

#include "uikit/CommonPopup.h"
#include "uikit/GdipButtonStyle.h"

class CNamePromptDlg : public CCommonPopup {
public:
    struct Layout {
        UINT templateId;
        int dialogRow;  // layout row of the popup
        UINT closeId;   // image button; its tooltip is text 286
        UINT okId;      // text 1063
        UINT cancelId;  // text 1064
        UINT editId;
        int maxLength;            // 0: none
        UINT emptyNameText;       // language text shown for an empty name; 0 shows nothing
        bool (*accepts)(std::wstring_view name);  // a name the dialog's caller can use
    };

    CNamePromptDlg(const Layout& layout, std::wstring caption, QWidget* parent);
    ~CNamePromptDlg() override;

    // After IDOK: the name, trimmed.
    const std::wstring& Name() const { return m_name; }
    QLineEdit* Edit() const { return m_edit; }
    CGdipButtonStyle& OkButton() { return m_ok; }
    CGdipButtonStyle& CancelButton() { return m_cancel; }
    CGdipButtonStyle& CloseButton() { return m_close; }

protected:
    void PreInitDialog() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;

private:
    void ShowNote(UINT textId);

    const Layout m_layout;
    const std::wstring m_caption;
    std::wstring m_name;
    QLineEdit* m_edit = nullptr;
    CGdipButtonStyle m_close;
    CGdipButtonStyle m_ok;
    CGdipButtonStyle m_cancel;
};
