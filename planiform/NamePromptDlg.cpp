#include "planiform/NamePromptDlg.h"

#include "planiform/PlaniformModule.h"
#include "planiform/PlaniformSkin.h"
#include "planiform/PopupLayout.h"
#include "platform/ui/ModalService.h"
#include "uikit/Language.h"

namespace {

constexpr QRect kPromptEditPlace{19, 47, 329, 20};
constexpr UINT kPromptCloseTip = 286;
constexpr UINT kPromptOkText = 1063;
constexpr UINT kPromptCancelText = 1064;
// "The name holds a character that cannot be used".
constexpr UINT kPromptBadName = 1032;

}  // namespace

CNamePromptDlg::CNamePromptDlg(const Layout& layout, std::wstring caption, QWidget* parent)
    : CCommonPopup(layout.templateId, parent), m_layout(layout), m_caption(std::move(caption))
{
    m_frameSkin = kGgbPopupSkin;
}

CNamePromptDlg::~CNamePromptDlg()
{
    if (IsWindowCreated())
        DestroyWindow();
}

void CNamePromptDlg::PreInitDialog()
{
    LayOutPopup(*this, m_layout.dialogRow);
    CreateSkinButton(m_close, this, m_layout.closeId, LangQString(kPromptCloseTip), true);
    CreateSkinButton(m_ok, this, m_layout.okId, LangQString(kPromptOkText));
    CreateSkinButton(m_cancel, this, m_layout.cancelId, LangQString(kPromptCancelText));
    CCommonPopup::PreInitDialog();
}

BOOL CNamePromptDlg::OnInitDialog()
{
    CCommonPopup::OnInitDialog();
    m_edit = new QLineEdit(this);
    platform::SetDlgCtrlID(m_edit, static_cast<int>(m_layout.editId));
    if (m_layout.maxLength > 0)
        m_edit->setMaxLength(m_layout.maxLength);
    setWindowTitle(QString::fromStdWString(m_caption));
    m_edit->setText(QString::fromStdWString(m_name));
    m_edit->setGeometry(kPromptEditPlace);
    m_edit->show();
    m_edit->setFocus();
    return TRUE;
}

void CNamePromptDlg::OnDestroy()
{
    m_close.DestroyWindow();
    m_ok.DestroyWindow();
    m_cancel.DestroyWindow();
    delete m_edit;
    m_edit = nullptr;
    CCommonPopup::OnDestroy();
}

void CNamePromptDlg::ShowNote(UINT textId)
{
    platform::MessageBox(this, LangText(textId), kGgbTitle, MB_ICONINFORMATION | MB_TOPMOST);
}

void CNamePromptDlg::OnOK()
{
    if (!m_edit)
        return;
    const std::wstring name = m_edit->text().trimmed().toStdWString();
    if (name.empty()) {
        if (m_layout.emptyNameText)
            ShowNote(m_layout.emptyNameText);
        return;
    }
    // The name becomes part of a path: a file of the board or a folder on the server.
    if (m_layout.accepts && !m_layout.accepts(name)) {
        ShowNote(kPromptBadName);
        return;
    }
    m_name = name;
    EndDialog(IDOK);
}

BOOL CNamePromptDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if (id == m_layout.okId) {
        OnOK();
        return TRUE;
    }
    if (id == m_layout.closeId || id == m_layout.cancelId) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    return CCommonPopup::OnCommand(wParam, lParam);
}
