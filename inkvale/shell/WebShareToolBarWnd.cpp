#include "inkvale/shell/WebShareToolBarWnd.h"

#include <QKeyEvent>
#include <QPainter>

#include <string>

#include "inkvale/shell/BoardLayout.h"
#include "inkvale/shell/DocShareToolWnd.h"
#include "inkvale/shell/InkvaleCommands.h"
#include "inkvale/shell/InkvaleDlg.h"
#include "inkvale/shell/ShellContext.h"
#include "inkvale/ui/InkvaleSkinTables.h"
#include "inkvale/ui/MessageBoxes.h"
#include "slatehall/Slatehall.h"
#include "uikit/Language.h"
#include "uikit/SysColors.h"

namespace {

constexpr int kWebBarRow = 4331;
constexpr COLORREF kWebBarFill = 0xF7F5F4;
constexpr int kSharingOnQuestion = 379;
constexpr int kSharingOffQuestion = 380;

constexpr ToolButtonTip kWebButtons[] = {
    {ID_WEBBAR_BACK, 324},  {ID_WEBBAR_FORWARD, 325}, {ID_WEBBAR_STOP, 330},    {ID_WEBBAR_REFRESH, 323},
    {ID_WEBBAR_GO, 331},    {ID_WEBBAR_SHARING, 332}, {ID_WEBBAR_CAPTURE, 333},
};

bool IsEnterKey(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

CWebShareToolBarWnd::CWebShareToolBarWnd(ShellContext& context, QWidget* parent)
    : QWidget(parent), MessageWindow(this), m_context(context)
{
    PlaceInParent();
    CreateControls();
    m_context.webToolBar = this;
}

CWebShareToolBarWnd::~CWebShareToolBarWnd()
{
    if (m_context.webToolBar == this)
        m_context.webToolBar = nullptr;
}

void CWebShareToolBarWnd::PlaceInParent()
{
    const RECT at = CalcAnchoredRect(ClientRectOf(*parentWidget()), GetSkinLayout(kWebBarRow));
    setGeometry(at.left, at.top, at.right - at.left, at.bottom - at.top);
}

void CWebShareToolBarWnd::CreateControls()
{
    for (const ToolButtonTip& entry : kWebButtons) {
        CGdipButtonStyle& button = Button(entry.id);
        CreateRowButton(button, this, entry.id);
        button.SetToolTipText(LangQString(entry.tip));
        button.installEventFilter(this);
    }
    Button(ID_WEBBAR_BACK).setEnabled(false);
    Button(ID_WEBBAR_FORWARD).setEnabled(false);
    ShowSharingImage();

    m_address.setParent(this);
    platform::SetDlgCtrlID(&m_address, ID_WEBBAR_ADDRESS);
    m_address.setFont(GetSkinFont(kInkFontNormal).font.value_or(QFont()));
    m_address.setFrame(true);
    m_address.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const RECT at = CalcAnchoredRect(ClientRectOf(*this), GetSkinLayout(ID_WEBBAR_ADDRESS));
    m_address.setGeometry(at.left, at.top, at.right - at.left, at.bottom - at.top);
    m_address.installEventFilter(this);
}

CGdipButtonStyle& CWebShareToolBarWnd::Button(int id)
{
    return m_buttons.at(static_cast<std::size_t>(id - ID_WEBBAR_BACK));
}

void CWebShareToolBarWnd::UpdateWebStatus(int canGoBack, int canGoForward, const wchar_t* address)
{
    m_canGoBack = canGoBack;
    m_canGoForward = canGoForward;
    Button(ID_WEBBAR_BACK).setEnabled(canGoBack != 0);
    Button(ID_WEBBAR_FORWARD).setEnabled(canGoForward != 0);
    m_address.setText(QString::fromWCharArray(address ? address : L""));
}

void CWebShareToolBarWnd::EnableTools()
{
    Button(ID_WEBBAR_BACK).setEnabled(m_canGoBack != 0);
    Button(ID_WEBBAR_FORWARD).setEnabled(m_canGoForward != 0);
    for (const int id : {ID_WEBBAR_STOP, ID_WEBBAR_REFRESH, ID_WEBBAR_GO, ID_WEBBAR_CAPTURE})
        Button(id).setEnabled(true);
    m_address.setEnabled(true);
}

HWND CWebShareToolBarWnd::MainDialog() const { return m_context.mainDlg ? m_context.mainDlg->GetSafeHwnd() : HWND{}; }

// Enter in any of the toolbar's controls presses go and goes no further.
bool CWebShareToolBarWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (IsEnterKey(event)) {
        platform::SendMessage(GetSafeHwnd(), WM_COMMAND, ID_WEBBAR_GO, 0);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CWebShareToolBarWnd::keyPressEvent(QKeyEvent* event)
{
    if (IsEnterKey(event)) {
        platform::SendMessage(GetSafeHwnd(), WM_COMMAND, ID_WEBBAR_GO, 0);
        return;
    }
    QWidget::keyPressEvent(event);
}

LRESULT CWebShareToolBarWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED && id >= ID_WEBBAR_BACK && id <= ID_WEBBAR_CAPTURE) {
        OnButtonClicked(id);
        return 0;
    }
    return MessageWindow::WindowProc(message, wParam, lParam);
}

void CWebShareToolBarWnd::OnButtonClicked(int id)
{
    switch (id) {
    case ID_WEBBAR_BACK: SLATEHALL_WebControlCommand(WEBTOOL_BACK, nullptr); break;
    case ID_WEBBAR_FORWARD: SLATEHALL_WebControlCommand(WEBTOOL_FORWARD, nullptr); break;
    case ID_WEBBAR_STOP: SLATEHALL_WebControlCommand(WEBTOOL_STOP, nullptr); break;
    case ID_WEBBAR_REFRESH: SLATEHALL_WebControlCommand(WEBTOOL_REFRESH, nullptr); break;
    case ID_WEBBAR_GO: OnGo(); break;
    case ID_WEBBAR_SHARING: OnSharingSwitch(); break;
    case ID_WEBBAR_CAPTURE: OnCapture(); break;
    default: break;
    }
    if (const HWND mainDlg = MainDialog())
        platform::SendMessage(mainDlg, WM_COMMAND, ID_FOCUS_BOARD, 0);
}

void CWebShareToolBarWnd::OnGo()
{
    std::wstring address = m_address.text().toStdWString();
    if (address.empty())
        return;
    SLATEHALL_WebControlCommand(WEBTOOL_NAVIGATE, address.data());
}

// The switch's picture always tells whether the view is shared: a cancelled question
// and a switch the board refused leave both the flag and the picture as they were.
void CWebShareToolBarWnd::OnSharingSwitch()
{
    int wanted = m_context.webSharing != 0 ? 0 : 1;
    if (ShowQuestionBox(wanted != 0 ? kSharingOnQuestion : kSharingOffQuestion, this) != IDOK)
        return;
    if (SLATEHALL_WebControlCommand(WEBTOOL_SYNC, &wanted) != 0)
        m_context.webSharing = wanted;
    ShowSharingImage();
}

void CWebShareToolBarWnd::ShowSharingImage()
{
    m_sharingImage = m_context.webSharing != 0 ? kWebSharingOnImage : kWebSharingOffImage;
    const SkinImage& image = GetSkinImage(m_sharingImage);
    Button(ID_WEBBAR_SHARING).SetImage(image.bitmap, image.frames);
    Button(ID_WEBBAR_SHARING).update();
}

// A captured page becomes board content: the board view shows it.
void CWebShareToolBarWnd::OnCapture()
{
    const HWND mainDlg = MainDialog();
    if (!mainDlg)
        return;
    if (SLATEHALL_WebControlCommand(WEBTOOL_CAPTURE, nullptr) != 0)
        platform::SendMessage(mainDlg, WM_COMMAND, ID_TITLE_TAB_BOARD, 0);
}

void CWebShareToolBarWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ToQColor(kWebBarFill));
}
