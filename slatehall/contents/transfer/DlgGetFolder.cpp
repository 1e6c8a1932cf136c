#include "slatehall/contents/transfer/DlgGetFolder.h"

#include <QLineEdit>

#include "platform/ui/RectConvert.h"
#include "slatehall/contents/transfer/TransferTexts.h"
#include "uikit/Language.h"

namespace {

constexpr int kLayoutDialog = 4119;

void MakeButton(CGdipButtonStyle& button, QWidget* parent, UINT id, const QString& text, bool tooltip)
{
    const RECT client = platform::ToRECT(parent->rect());
    const SkinLayoutItem& row = GetSkinLayout(static_cast<int>(id));
    button.Create(tooltip ? QString() : text, WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CalcAnchoredRect(client, row),
                  parent, id);
    button.SetImage(row.bitmap, row.frames);
    button.SizeToImage();
    if (tooltip)
        button.SetToolTipText(text);
    else if (const auto& font = GetSkinFont(0).font)
        button.setFont(*font);
}

}  // namespace

CDlgGetFolder::CDlgGetFolder(const wchar_t* caption) : CCommonPopup(IDD, nullptr), m_sCaption(caption ? caption : L"")
{
}

CDlgGetFolder::~CDlgGetFolder()
{
    if (IsWindowCreated())
        DestroyWindow();
}

void CDlgGetFolder::PreInitDialog()
{
    const SkinLayoutItem& row = GetSkinLayout(kLayoutDialog);
    resize(row.cx, row.cy);
    SetTitleTextColor(row.captionColour, row.captionColour2);
    MakeButton(m_btnClose, this, kCloseId, LangQString(286), true);
    MakeButton(m_btnOk, this, kOkId, LangQString(1063), false);
    MakeButton(m_btnCancel, this, kCancelId, LangQString(1064), false);
    CCommonPopup::PreInitDialog();
}

BOOL CDlgGetFolder::OnInitDialog()
{
    CCommonPopup::OnInitDialog();
    m_editName = new QLineEdit(this);
    platform::SetDlgCtrlID(m_editName, kEditId);
    m_editName->setMaxLength(kMaxName);
    setWindowTitle(QString::fromStdWString(m_sCaption));
    m_editName->setText(QString::fromStdWString(m_sFolderName));
    m_editName->setGeometry(19, 47, 329, 20);
    m_editName->show();
    m_editName->setFocus();
    return TRUE;
}

void CDlgGetFolder::OnOK()
{
    if (m_editName)
        m_sFolderName = m_editName->text().trimmed().toStdWString();
    if (!m_sFolderName.empty()) {
        EndDialog(IDOK);
        return;
    }
    transfer::ShowBox(this, transfer::Text(1039), transfer::kBoxCaption, MB_ICONINFORMATION | MB_TOPMOST);
}

void CDlgGetFolder::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDlgGetFolder::OnCommand(WPARAM wParam, LPARAM lParam)
{
    switch (LOWORD(wParam)) {
    case kCloseId:
    case kCancelId: OnCancel(); return TRUE;
    case kOkId: OnOK(); return TRUE;
    default: return CCommonPopup::OnCommand(wParam, lParam);
    }
}

void CDlgGetFolder::OnDestroy()
{
    CCommonPopup::OnDestroy();
    m_btnClose.DestroyWindow();
    m_btnOk.DestroyWindow();
    m_btnCancel.DestroyWindow();
    delete m_editName;
    m_editName = nullptr;
}
