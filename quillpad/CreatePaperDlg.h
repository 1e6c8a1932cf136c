#pragma once
// The new-essay dialog: the essay's title and its manuscript paper (200, 400 or 1000
// characters). After IDOK, m_sTitle holds the title without white space at either end
// (never empty) and m_nPaperType the paper type 0, 1 or 2.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <array>
#include <string>

#include "uikit/ResizableDialogEx.h"

// The title edit: taking the focus switches the input method off its Korean mode.
class CEditCommon : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent* event) override;
};

class CCreatePaperDlg : public CResizableDialogEx {
public:
    enum { IDD = 10002 };
    static constexpr UINT kTitleId = 10000;
    static constexpr UINT kPaper200Id = 10001;
    static constexpr UINT kPaper400Id = 10002;
    static constexpr UINT kPaper1000Id = 10003;
    static constexpr UINT kNoBackgroundId = 10004;

    explicit CCreatePaperDlg(QWidget* parent);
    ~CCreatePaperDlg() override;

    std::wstring m_sTitle;
    int m_nPaperType = 0;

    QLineEdit* TitleEdit() const { return m_title; }
    QRadioButton* PaperButton(int type) const { return m_papers.at(static_cast<std::size_t>(type)); }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }

protected:
    void PreInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    CEditCommon* m_title = nullptr;
    std::array<QRadioButton*, 3> m_papers{};
    QCheckBox* m_noBackground = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
