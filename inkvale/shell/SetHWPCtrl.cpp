#include "inkvale/shell/SetHWPCtrl.h"

#include <array>

#include "inkvale/shell/ClientConfig.h"
#include "inkvale/shell/ConfigFile.h"
#include "inkvale/shell/ShellContext.h"
#include "inkvale/shell/ShellMessageBox.h"
#include "quillpad/Quillpad.h"
#include "uikit/Language.h"

namespace {

// The dialog's 193 x 226 dialog units in pixels of its font.
constexpr int kHwpDialogWidth = 290;
constexpr int kHwpDialogHeight = 368;
constexpr int kHwpMargin = 14;
constexpr int kHwpBoxHeight = 22;
constexpr int kHwpButtonWidth = 80;
constexpr int kHwpButtonHeight = 26;
constexpr int kWritingBoardHwp = 0;
constexpr int kWritingBoardPaper = 1;
constexpr UINT kSettingsNotSavedText = 1747;

struct HwpOptionBox {
    int id;
    const wchar_t* label;
    int CClientConfig::*value;
};
// In the dialog's order; the first box says the control is not used (checked = 0).
constexpr HwpOptionBox kHwpBoxes[kHwpOptionBoxes] = {
    {IDC_HWP_NOT_USED, L"한글 컨트롤을 사용하지 않습니다.", &CClientConfig::m_nHwpUse},
    {IDC_HWP_MENU, L"메뉴 보이기", &CClientConfig::m_nHwpMenu},
    {IDC_HWP_STANDARD, L"기본 툴바 보이기", &CClientConfig::m_nHwpStandard},
    {IDC_HWP_FORMAT, L"포맷 툴바 보이기", &CClientConfig::m_nHwpFormat},
    {IDC_HWP_IMAGE, L"이미지 툴바 보이기", &CClientConfig::m_nHwpImage},
    {IDC_HWP_DRAW, L"그리기 툴바 보이기", &CClientConfig::m_nHwpDraw},
    {IDC_HWP_TABLE, L"표 툴바 보이기", &CClientConfig::m_nHwpTable},
    {IDC_HWP_NUMBER_BULLET, L"정렬 툴바 보이기", &CClientConfig::m_nHwpNumberBullet},
    {IDC_HWP_HEADER_FOOTER, L"편집용지 툴바 보이기", &CClientConfig::m_nHwpHeaderFooter},
    {IDC_HWP_MASTER_PAGE, L"구역 툴바 보이기", &CClientConfig::m_nHwpMasterPage},
    {IDC_HWP_NOTE, L"주석 툴바 보이기", &CClientConfig::m_nHwpNote},
};

}  // namespace

CSetHWPCtrl::CSetHWPCtrl(CClientConfig& config, QWidget* parent) : CResizableDialogEx(kTemplateId, parent), m_config(config)
{
}

QCheckBox& CSetHWPCtrl::Box(int id)
{
    for (std::size_t i = 0; i < m_boxes.size(); ++i) {
        if (kHwpBoxes[i].id == id)
            return m_boxes[i];
    }
    return m_boxes.front();
}

void CSetHWPCtrl::PreInitDialog()
{
    // A plain dialog: the title stays in the window frame, not drawn over the controls.
    setWindowTitle(QStringLiteral("한글 툴바 옵션"));
    m_rcCaption = RECT{0, 0, 0, 0};
    resize(kHwpDialogWidth, kHwpDialogHeight);
    int y = kHwpMargin;
    for (std::size_t i = 0; i < m_boxes.size(); ++i) {
        QCheckBox& box = m_boxes[i];
        box.setParent(this);
        box.setText(QString::fromWCharArray(kHwpBoxes[i].label));
        platform::SetDlgCtrlID(&box, kHwpBoxes[i].id);
        box.setGeometry(kHwpMargin, y, kHwpDialogWidth - 2 * kHwpMargin, kHwpBoxHeight);
        y += kHwpBoxHeight + (i == 0 ? kHwpMargin : 0);
    }
    m_note.setParent(this);
    m_note.setText(QStringLiteral("이 옵션은 프로그램 재 시작 후 적용됩니다."));
    m_note.setWordWrap(true);
    m_note.setGeometry(kHwpMargin, y + kHwpMargin / 2, kHwpDialogWidth - 2 * kHwpMargin, 2 * kHwpBoxHeight);
    const int buttonsTop = kHwpDialogHeight - kHwpMargin - kHwpButtonHeight;
    m_ok.setParent(this);
    m_ok.setText(QStringLiteral("확인"));
    m_ok.setDefault(true);
    m_ok.setGeometry(kHwpDialogWidth - 2 * (kHwpButtonWidth + kHwpMargin), buttonsTop, kHwpButtonWidth, kHwpButtonHeight);
    platform::SetDlgCtrlID(&m_ok, IDOK);
    QObject::connect(&m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    m_cancel.setParent(this);
    m_cancel.setText(QStringLiteral("취소"));
    m_cancel.setGeometry(kHwpDialogWidth - kHwpButtonWidth - kHwpMargin, buttonsTop, kHwpButtonWidth, kHwpButtonHeight);
    platform::SetDlgCtrlID(&m_cancel, IDCANCEL);
    QObject::connect(&m_cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    CResizableDialogEx::PreInitDialog();
}

BOOL CSetHWPCtrl::OnInitDialog()
{
    CResizableDialogEx::OnInitDialog();
    for (std::size_t i = 0; i < m_boxes.size(); ++i) {
        const int value = m_config.*kHwpBoxes[i].value;
        m_boxes[i].setChecked(kHwpBoxes[i].id == IDC_HWP_NOT_USED ? value == 0 : value != 0);
    }
    return TRUE;
}

void CSetHWPCtrl::OnOK()
{
    std::array<int, kHwpOptionBoxes> before{};
    for (std::size_t i = 0; i < m_boxes.size(); ++i) {
        before[i] = m_config.*kHwpBoxes[i].value;
        const bool checked = m_boxes[i].isChecked();
        m_config.*kHwpBoxes[i].value = kHwpBoxes[i].id == IDC_HWP_NOT_USED ? (checked ? 0 : 1) : (checked ? 1 : 0);
    }
    if (!SaveConfig(m_config)) {
        // Nothing was stored: the run keeps the settings it had, and the user hears it
        // instead of a dialog that closes as if it had worked.
        for (std::size_t i = 0; i < m_boxes.size(); ++i)
            m_config.*kHwpBoxes[i].value = before[i];
        ShowMessageBox(MB_ICONWARNING, m_config.m_szCaption.c_str(), this,
                       LangQString(kSettingsNotSavedText).toStdWString().c_str());
        return;
    }
    EndDialog(IDOK);
}

int RunHwpOptions(ShellContext& context, QWidget* parent)
{
    CSetHWPCtrl dialog(context.Config(), parent);
    const int result = dialog.DoModal();
    if (result == IDOK)
        QUILLPAD_SetWtringBoardType(context.Config().m_nHwpUse == 0 ? kWritingBoardPaper : kWritingBoardHwp);
    return result;
}
