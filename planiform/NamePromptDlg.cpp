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

CNamePromptDlg::CNamePromptDlg(const Spec& spec, std::wstring caption, QWidget* parent)
    : CCommonPopup(spec.templateId, parent), m_spec(spec), m_caption(std::move(caption))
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
    LayOutPopup(*this, m_spec.dialogRow);
    CreateSkinButton(m_close, this, m_spec.closeId, LangQString(kPromptCloseTip), true);
    CreateSkinButton(m_ok, this, m_spec.okId, LangQString(kPromptOkText));
    CreateSkinButton(m_cancel, this, m_spec.cancelId, LangQString(kPromptCancelText));
    CCommonPopup::PreInitDialog();
}

BOOL CNamePromptDlg::OnInitDialog()
{
    CCommonPopup::OnInitDialog();
    m_edit = new QLineEdit(this);
    platform::SetDlgCtrlID(m_edit, static_cast<int>(m_spec.editId));
    if (m_spec.maxLength > 0)
        m_edit->setMaxLength(m_spec.maxLength);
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
        if (m_spec.emptyNameText)
            ShowNote(m_spec.emptyNameText);
        return;
    }
    // The name becomes part of a path: a file of the board or a folder on the server.
    if (m_spec.accepts && !m_spec.accepts(name)) {
        ShowNote(kPromptBadName);
        return;
    }
    m_name = name;
    EndDialog(IDOK);
}

BOOL CNamePromptDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    if (id == m_spec.okId) {
        OnOK();
        return TRUE;
    }
    if (id == m_spec.closeId || id == m_spec.cancelId) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    return CCommonPopup::OnCommand(wParam, lParam);
}
