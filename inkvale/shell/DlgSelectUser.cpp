#include "inkvale/shell/DlgSelectUser.h"

#include <QHeaderView>

#include "inkvale/shell/ClientConfig.h"
#include "inkvale/shell/DialogPlacement.h"
#include "inkvale/shell/SchoolUser.h"
#include "inkvale/shell/ShellMessageBox.h"
#include "inkvale/shell/SkinButton.h"
#include "inkvale/ui/InkvaleSkinTables.h"
#include "uikit/ChildControl.h"
#include "uikit/Language.h"
#include "uikit/WindowShape.h"

namespace {

// "The member information could not be read.", the web login's refusal of an id.
constexpr UINT kMemberInfoFailedText = 367;

constexpr const wchar_t* kSelectCaption = L"강사님을 선택하세요";
constexpr const wchar_t* kSelectOkText = L"확인";
constexpr const wchar_t* kSelectCancelText = L"취소";
constexpr const wchar_t* kSelectIdColumn = L"아이디";
constexpr const wchar_t* kSelectNameColumn = L"이름";
constexpr UINT kSelectCloseTip = 286;
constexpr int kSelectIdColumnWidth = 150;
constexpr int kSelectNameColumnWidth = 130;
constexpr RECT kSelectListRect{10, 40, 290, 340};
constexpr int kSelectCorner = 6;

}  // namespace

CSelectUserDlg::CSelectUserDlg(CClientConfig& config, QWidget* parent)
    : CCommonPopup(kTemplateId, parent), m_config(config)
{
}

CSelectUserDlg::~CSelectUserDlg() = default;

void CSelectUserDlg::PreInitDialog()
{
    const SkinLayoutItem& row = GetSkinLayout(kLayoutRow);
    SetTitleTextColor(row.captionColour, row.captionColour2);
    setWindowTitle(QString::fromWCharArray(kSelectCaption));
    resize(row.cx, row.cy);
    SetRoundedWindowShape(*this, row.cx + 1, row.cy + 1, kSelectCorner);
    const RECT client{0, 0, row.cx, row.cy};
    CreateSkinButton(m_close, this, kCloseButton, kCloseButton, QString(), client);
    m_close.SetToolTipText(LangQString(kSelectCloseTip));
    CreateSkinButton(m_ok, this, kOkButton, kOkButton, QString::fromWCharArray(kSelectOkText), client);
    CreateSkinButton(m_cancel, this, kCancelButton, kCancelButton, QString::fromWCharArray(kSelectCancelText), client);
    CCommonPopup::PreInitDialog();
}

BOOL CSelectUserDlg::OnInitDialog()
{
    CCommonPopup::OnInitDialog();
    AttachChildControl(m_list, WS_CHILD, kSelectListRect, this, kList);
    m_list.setRootIsDecorated(false);
    m_list.setSelectionMode(QAbstractItemView::SingleSelection);
    m_list.setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list.setHeaderLabels({QString::fromWCharArray(kSelectIdColumn), QString::fromWCharArray(kSelectNameColumn)});
    m_list.header()->setDefaultAlignment(Qt::AlignLeft);
    m_list.setColumnWidth(0, kSelectIdColumnWidth);
    m_list.setColumnWidth(1, kSelectNameColumnWidth);
    m_list.clear();
    for (const stSCHOOL_USERtag& tutor : g_schoolUser.m_tutors)
        m_list.addTopLevelItem(new QTreeWidgetItem(
            QStringList{QString::fromStdWString(tutor.identification), QString::fromStdWString(tutor.name)}));
    for (QWidget* control : std::initializer_list<QWidget*>{&m_list, &m_close, &m_ok, &m_cancel})
        control->show();
    CenterOnParentOrScreen(*this);
    return TRUE;
}

// The selected tutor becomes the owner of the class. An id longer than the owner id
// holds is refused as the web login refuses it: cut, it would name another owner.
void CSelectUserDlg::OnConfirm()
{
    const QList<QTreeWidgetItem*> selected = m_list.selectedItems();
    if (selected.isEmpty())
        return;
    const std::wstring id = selected.front()->text(0).toStdWString();
    if (id.size() > decltype(m_config.m_szOwnerId)::kMaxLength) {
        ShowMessageBox(MB_ICONINFORMATION, m_config.m_szCaption.c_str(), this,
                       LangText(kMemberInfoFailedText).c_str());
        return;
    }
    m_selectedId = id;
    m_selectedName = selected.front()->text(1).toStdWString();
    m_config.m_szOwnerId = m_selectedId;
    EndDialog(IDOK);
}

BOOL CSelectUserDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case kCloseButton:
        case kCancelButton: EndDialog(IDCANCEL); return TRUE;
        case kOkButton: OnConfirm(); return TRUE;
        default: break;
        }
    }
    return CCommonPopup::OnCommand(wParam, lParam);
}

void CSelectUserDlg::OnDestroy()
{
    CCommonPopup::OnDestroy();
    m_list.hide();
    m_close.DestroyWindow();
    m_ok.DestroyWindow();
    m_cancel.DestroyWindow();
}
