#include "inkvale/shell/BoardBackPanel.h"

#include "inkvale/ui/InkvaleSkinTables.h"

const RECT kBoardBackCells[9] = {
    {0, 0, 100, 100},   {100, 0, 380, 100},   {380, 0, 490, 100},
    {0, 100, 100, 210}, {100, 100, 380, 210}, {380, 100, 490, 210},
    {0, 210, 100, 375}, {100, 210, 380, 375}, {380, 210, 490, 375},
};

namespace {

constexpr COLORREF kBackColourKey = 0xFF00FF;
constexpr int kBackImageCount = 4;
constexpr int kIconFromRight = 200;
constexpr int kIconFromBottom = 35;
constexpr int kIconWidth = 40;
constexpr int kIconHeight = 20;

bool HasBackImage(int type) { return type >= 0 && type < kBackImageCount; }

}  // namespace

CRecEraserIconDlg::CRecEraserIconDlg(QWidget* owner) : CResizableDialogEx(kTemplateId, owner)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
}

CNoteBoardBackDlg::CNoteBoardBackDlg(QWidget* host, std::function<int()> backImageType)
    : CResizableDialogEx(kTemplateId, host), m_backImageType(std::move(backImageType))
{
    setWindowFlags(Qt::Widget);
}

CNoteBoardBackDlg::~CNoteBoardBackDlg()
{
    if (IsWindowCreated())
        DestroyWindow();
}

void CNoteBoardBackDlg::PreInitDialog()
{
    SetNineGridRects(kBoardBackCells);
    m_iconDlg = std::make_unique<CRecEraserIconDlg>(this);
    m_iconDlg->SetNineGridRects(kBoardBackCells);
    UpdateBackImage();
    EnableResize(FALSE);
    CResizableDialogEx::PreInitDialog();
}

BOOL CNoteBoardBackDlg::OnInitDialog()
{
    CResizableDialogEx::OnInitDialog();
    RepositionIconDlg();
    return TRUE;
}

void CNoteBoardBackDlg::UpdateBackImage()
{
    const int type = m_backImageType ? m_backImageType() : -1;
    if (!HasBackImage(type)) {
        SetBackgroundBitmap(nullptr, kBackColourKey);
    } else {
        SetBackgroundBitmap(GetSkinImage(kInkSkinRecordBackImage1 + type).bitmap, kBackColourKey);
        if (m_iconDlg) {
            m_iconDlg->SetBackgroundBitmap(GetSkinImage(kInkSkinRecordBackIcon1 + type).bitmap, kBackColourKey);
            m_iconDlg->SetBackgroundMode(kModeNineGrid);
        }
    }
    SetBackgroundMode(kModeNineGrid);
    EnableResize(TRUE);
    update();
}

void CNoteBoardBackDlg::RepositionIconDlg()
{
    if (!m_iconDlg)
        return;
    if (!isVisible()) {
        m_iconDlg->hide();
        return;
    }
    const QPoint bottomRight = mapToGlobal(QPoint(width(), height()));
    m_iconDlg->setGeometry(bottomRight.x() - kIconFromRight, bottomRight.y() - kIconFromBottom, kIconWidth,
                           kIconHeight);
    m_iconDlg->raise();
}

LRESULT CNoteBoardBackDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SIZE)
        RepositionIconDlg();
    return CResizableDialogEx::WindowProc(message, wParam, lParam);
}

void CNoteBoardBackDlg::hideEvent(QHideEvent* event)
{
    CResizableDialogEx::hideEvent(event);
    RepositionIconDlg();
}

void CNoteBoardBackDlg::OnDestroy()
{
    CResizableDialogEx::OnDestroy();
    if (m_iconDlg) {
        m_iconDlg->DestroyWindow();
        m_iconDlg.reset();
    }
}
