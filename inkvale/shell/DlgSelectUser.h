#pragma once
// The instructor selection of a student's login: the tutors of the student's school
// (g_schoolUser.m_tutors) with id and plain name, in load order. OK takes the selected
// tutor's id as the owner id of the settings record and ends with IDOK; without a
// selection it does nothing. The close and cancel buttons end with IDCANCEL; Enter and
// Esc do nothing.
#include <QTreeWidget>

#include <string>

#include "uikit/CommonPopup.h"
#include "uikit/GdipButtonStyle.h"

struct CClientConfig;

// The dialog's three buttons.
struct CSelectUserControl {
    CGdipButtonStyle m_close;   // 4468
    CGdipButtonStyle m_ok;      // 4469
    CGdipButtonStyle m_cancel;  // 4470
};

class CSelectUserDlg : public CCommonPopup, public CSelectUserControl {
public:
    static constexpr UINT kTemplateId = 1229;
    static constexpr int kLayoutRow = 4467;
    enum ControlId : UINT { kList = 1061, kCloseButton = 4468, kOkButton = 4469, kCancelButton = 4470 };

    CSelectUserDlg(CClientConfig& config, QWidget* parent = nullptr);
    ~CSelectUserDlg() override;

    QTreeWidget& List() { return m_list; }
    const std::wstring& SelectedId() const { return m_selectedId; }
    const std::wstring& SelectedName() const { return m_selectedName; }

protected:
    void PreInitDialog() override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;

private:
    void OnConfirm();

    CClientConfig& m_config;
    std::wstring m_selectedId;
    std::wstring m_selectedName;
    QTreeWidget m_list;
};
