#include "uploaders/sendwell/GetFolderDlg.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>

#include "platform/PathText.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/Window.h"
#include "uploaders/common/UploaderSettings.h"
#include "uploaders/sendwell/LocalFiles.h"

CGetFolderDlg::CGetFolderDlg(std::wstring title, std::wstring startText, std::wstring caption, QWidget* parent)
    : CPlainDialog(IDD, parent),
      m_sTitle(std::move(title)),
      m_sStartText(std::move(startText)),
      m_sCaption(std::move(caption))
{
}

void CGetFolderDlg::PreInitDialog()
{
    resize(320, 96);
    setWindowTitle(QString::fromStdWString(m_sTitle));
    m_edit = new QLineEdit(QString::fromStdWString(m_sStartText), this);
    m_edit->setGeometry(14, 14, 292, 24);
    platform::SetDlgCtrlID(m_edit, kEditId);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("확인"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("취소"));
    buttons->setGeometry(14, 54, 292, 30);
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, [this] { OnCancel(); });
    m_edit->selectAll();
    m_edit->setFocus();
    CPlainDialog::PreInitDialog();
}

void CGetFolderDlg::OnOK()
{
    const std::wstring name = TrimBlanks(m_edit ? m_edit->text().toStdWString() : std::wstring());
    const UINT style = MB_ICONINFORMATION | MB_TOPMOST;
    if (name.empty()) {
        platform::MessageBox(this, L"이름을 입력하세요.", m_sCaption, style);
        return;
    }
    // A name is one folder or file of the server: nothing that leads elsewhere.
    if (HasForbiddenNameChar(name) || !platform::IsSafeName(name)) {
        platform::MessageBox(this, L"폴더 이름에는 아래의 문자가 사용될 수 없습니다.\n(' , ~ \\ / : ? * < > |)",
                             m_sCaption, style);
        return;
    }
    m_sName = name;
    EndDialog(IDOK);
}
