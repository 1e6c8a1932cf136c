#include "inkvale/record/GetTitleDlg.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "platform/ui/ModalService.h"
#include "uikit/CustMessageBox.h"

namespace {

constexpr const wchar_t* kCaption = L"단원 제목을 입력하세요";
constexpr const wchar_t* kEmptyTitleText = L"단원 제목을 입력하세요.";

std::wstring Trimmed(const QString& text) { return text.trimmed().toStdWString(); }

}  // namespace

CGetTitleDlg::CGetTitleDlg(QWidget* parent)
    : CResizableDialogEx(kTemplateId, parent),
      m_label(QStringLiteral("단원 제목"), this),
      m_edit(this),
      m_ok(QStringLiteral("확인"), this),
      m_cancel(QStringLiteral("취소"), this)
{
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(&m_ok);
    buttons->addWidget(&m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(&m_label);
    layout->addWidget(&m_edit);
    layout->addLayout(buttons);
    m_ok.setDefault(true);
    connect(&m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(&m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

BOOL CGetTitleDlg::OnInitDialog()
{
    CResizableDialogEx::OnInitDialog();
    setWindowTitle(QString::fromWCharArray(kCaption));
    resize(320, 120);
    m_edit.setFocus();
    return TRUE;
}

void CGetTitleDlg::OnOK()
{
    const std::wstring title = Trimmed(m_edit.text());
    if (title.empty()) {
        CCustMessageBox box(this, kEmptyTitleText, L"", MB_ICONINFORMATION | MB_TOPMOST);
        box.DoModal();
        return;
    }
    m_strTitle = title;
    EndDialog(IDOK);
}
