#include "inkvale/shell/DlgLogin.h"

#include <QAbstractItemView>
#include <QMoveEvent>

#include "inkvale/shell/ClientConfig.h"
#include "inkvale/shell/DialogPlacement.h"
#include "inkvale/shell/InstallSettings.h"
#include "inkvale/shell/ConfigFile.h"
#include "inkvale/shell/LoginSecrets.h"
#include "inkvale/shell/MonitorList.h"
#include "inkvale/shell/RoadMessageBox.h"
#include "inkvale/shell/SchoolUser.h"
#include "inkvale/shell/ShellContext.h"
#include "inkvale/shell/ShellMessageBox.h"
#include "inkvale/shell/ShellText.h"
#include "inkvale/shell/SkinButton.h"
#include "uikit/ForceForegroundWindow.h"
#include "inkvale/ui/InkvaleSkinTables.h"
#include "platform/ModuleLog.h"
#include "platform/ui/Messages.h"
#include "platform/ui/RectConvert.h"
#include "uikit/ChildControl.h"
#include "uikit/Language.h"
#include "uikit/WindowShape.h"

namespace {

// Language texts.
constexpr UINT kLoginText = 364;
constexpr UINT kIdLabelText = 365;
constexpr UINT kWebLoginText = 366;
constexpr UINT kPasswordLabelText = 260;
constexpr UINT kLoginCancelText = 254;
constexpr UINT kLoginCloseTip = 286;
constexpr UINT kNoIdText = 368;
constexpr UINT kNoPasswordText = 264;
constexpr UINT kLoginFailedText = 520;
constexpr UINT kServerSilentText = 1928;

constexpr const wchar_t* kNoAccountText = L"로그인 계정을 사용하지 않습니다.";

constexpr COLORREF kLabelColour = RGB(0x15, 0x15, 0x15);
constexpr COLORREF kButtonText = RGB(255, 255, 255);
constexpr COLORREF kButtonTextDisabled = RGB(0xC0, 0xC0, 0xC0);
constexpr int kDropDownExtra = 100;
constexpr int kLoginCorner = 6;
constexpr int kLoginDragBand = 32;
constexpr int kLoginAlignRight = 2;
// The web login button sits centred under the check box, apart from the other two.
constexpr int kWebLoginTop = 228;

std::wstring TextOf(const QString& text) { return text.toStdWString(); }

}  // namespace

CLoginDlg::CLoginDlg(CClientConfig& config, QWidget* parent) : CBaseDlg(kTemplateId, parent), m_config(config)
{
    setWindowFlag(Qt::FramelessWindowHint);
}

CLoginDlg::~CLoginDlg() = default;

CGdipButtonStyle& CLoginDlg::Button(UINT id)
{
    switch (id) {
    case kCloseButton: return m_close;
    case kWebLoginButton: return m_webLogin;
    case kCancelButton: return m_cancel;
    default: return m_ok;
    }
}

void CLoginDlg::PreInitDialog()
{
    m_rcCaption = RECT{-100, -100, -100, -100};
    const SkinLayoutItem& row = GetSkinLayout(kLayoutRow);
    SetBackgroundBitmap(row.bitmap, row.colour);
    SetBackgroundMode(kModeCentre);
    SetTitleFont(GetSkinFont(kInkFontBold).font);
    SetTitleTextColor(row.captionColour, row.captionColour2);
    setWindowTitle(LangQString(kLoginText));
    resize(row.cx, row.cy);
    SetRoundedWindowShape(*this, row.cx + 1, row.cy + 1, kLoginCorner);
    CreateControls();
    m_idCombo.setFocus();
    CBaseDlg::PreInitDialog();
}

void CLoginDlg::CreateControls()
{
    const RECT client{0, 0, width(), height()};
    const std::optional<QFont>& small = GetSkinFont(kInkFontSmall).font;
    const std::optional<QFont>& normal = GetSkinFont(kInkFontNormal).font;
    const auto label = [&](CStaticColorEx& control, UINT id, UINT textId) {
        control.Create(LangQString(textId), WS_CHILD | SS_OWNERDRAW, CalcAnchoredRect(client, GetSkinLayout(id)),
                       this, id);
        control.SetTextAlign(kLoginAlignRight);
        control.SetTextColor(kLabelColour);
        if (normal)
            control.setFont(*normal);
    };

    label(m_idLabel, kIdLabel, kIdLabelText);
    AttachChildControl(m_idCombo, WS_CHILD, CalcAnchoredRect(client, GetSkinLayout(kIdCombo)), this, kIdCombo);
    m_idCombo.setEditable(true);
    m_idCombo.setInsertPolicy(QComboBox::NoInsert);
    m_idCombo.lineEdit()->setMaxLength(kMaxIdChars);
    m_idCombo.setMaxVisibleItems(static_cast<int>(kMaxLoginIds));
    m_idCombo.view()->setMinimumHeight(kDropDownExtra);
    if (small)
        m_idCombo.setFont(*small);
    connect(&m_idCombo, &QComboBox::activated, this, [this](int index) { ShowPasswordOf(m_idCombo.itemText(index)); });

    label(m_passwordLabel, kPasswordLabel, kPasswordLabelText);
    AttachChildControl(m_password, WS_CHILD, CalcAnchoredRect(client, GetSkinLayout(kPasswordEdit)), this,
                       kPasswordEdit);
    m_password.setEchoMode(QLineEdit::Password);
    m_password.setMaxLength(kMaxPasswordChars);
    if (normal)
        m_password.setFont(*normal);
    // Enter in either field reaches the dialog, which takes it as the OK button: the
    // fields pass the key on, so a handler of their own would log in a second time.

    CreateSkinButton(m_close, this, kCloseButton, kCloseButton, QString(), client);
    m_close.SetToolTipText(LangQString(kLoginCloseTip));

    CreateImageButton(m_ok, kOkButton, LangQString(kLoginText), client);
    CreateImageButton(m_cancel, kCancelButton, LangQString(kLoginCancelText), client);
    if (!WebLoginAddress().empty()) {
        CreateImageButton(m_webLogin, kWebLoginButton, LangQString(kWebLoginText), client);
        m_webLogin.move((client.right - m_webLogin.width()) / 2, kWebLoginTop);
    }

    AttachChildButton(m_noAccount, QString::fromWCharArray(kNoAccountText), WS_CHILD | WS_TABSTOP | BS_AUTOCHECKBOX,
                      CalcAnchoredRect(client, GetSkinLayout(kNoAccountCheck)), this, kNoAccountCheck);
    if (normal)
        m_noAccount.setFont(*normal);
    connect(&m_noAccount, &QCheckBox::clicked, this, [this] { NotifyParentCommand(&m_noAccount, BN_CLICKED); });
}

// The login and cancel buttons (and the web login button) share the blue button picture.
void CLoginDlg::CreateImageButton(CGdipButtonStyle& button, UINT id, const QString& text, const RECT& client)
{
    CreateSkinButton(button, this, id, id == kWebLoginButton ? kOkButton : id, text, client);
    button.SetTextColors(kButtonText, kButtonTextDisabled);
}

BOOL CLoginDlg::OnInitDialog()
{
    CBaseDlg::OnInitDialog();
    for (const std::wstring& id : m_config.m_loginIds)
        m_idCombo.addItem(QString::fromStdWString(id));
    if (!m_config.m_loginIds.empty())
        m_idCombo.setCurrentIndex(m_idCombo.findText(QString::fromStdWString(m_config.m_loginIds.front())));
    if (!m_config.m_szPassword.empty())
        m_password.setText(QString::fromStdWString(m_config.m_szPassword.str()));
    else if (!m_config.m_loginIds.empty())
        FillKeptPassword(QString::fromStdWString(m_config.m_loginIds.front()));
    m_noAccount.setChecked(m_config.m_bAutoLogin != FALSE);
    SyncNoAccountState();
    for (QWidget* control : std::initializer_list<QWidget*>{&m_idLabel, &m_idCombo, &m_passwordLabel, &m_password,
                                                            &m_close, &m_ok, &m_cancel, &m_noAccount})
        control->show();
    if (m_webLogin.IsWindowCreated())
        m_webLogin.show();
    CenterOnParentOrScreen(*this);
    ForceForegroundWindow(this);
    m_idCombo.setFocus();
    return TRUE;
}

void CLoginDlg::FillKeptPassword(const QString& loginId)
{
    // The secret service is asked off the UI thread: its unlock prompt may wait for the
    // user, and the dialog stays usable. The answer fills the field only while the same
    // id is shown and nothing was typed into the field since the question.
    const unsigned request = ++m_keptPasswordRequest;
    const QString typedBefore = m_password.text();
    m_keptPasswordPending = true;
    KeptPasswordLater(m_config.m_szProductId.str(), TextOf(loginId), this,
                      [this, request, loginId, typedBefore](const std::wstring& password) {
                          if (request != m_keptPasswordRequest)
                              return;
                          m_keptPasswordPending = false;
                          if (m_idCombo.currentText() != loginId ||
                              m_password.text() != typedBefore)
                              return;
                          m_password.setText(QString::fromStdWString(password));
                      });
}

// Only the last login's password is kept, and shown only with its id: another id picked
// from the list gets an empty field (and the secret service is not asked for it).
void CLoginDlg::ShowPasswordOf(const QString& loginId)
{
    const bool last = !m_config.m_loginIds.empty() &&
                      loginId.compare(QString::fromStdWString(m_config.m_loginIds.front()), Qt::CaseInsensitive) == 0;
    if (last) {
        FillKeptPassword(loginId);
        return;
    }
    ++m_keptPasswordRequest;  // an answer still on its way for the id before is dropped
    m_keptPasswordPending = false;
    m_password.clear();
}

// The flag follows the box; the id and the password are typed only while it is clear.
void CLoginDlg::SyncNoAccountState()
{
    m_config.m_bAutoLogin = m_noAccount.isChecked() ? TRUE : FALSE;
    m_idCombo.setEnabled(!m_config.m_bAutoLogin);
    m_password.setEnabled(!m_config.m_bAutoLogin);
}

void CLoginDlg::OnOK()
{
    if (m_config.m_bAutoLogin) {
        SaveConfig(m_config);
        EndDialog(IDOK);
        return;
    }
    const std::wstring typedId = TextOf(m_idCombo.currentText());
    if (typedId.empty()) {
        m_idCombo.setFocus();
        ShowText(LangText(kNoIdText));
        return;
    }
    const std::wstring password = TextOf(m_password.text());
    if (password.empty()) {
        m_password.setFocus();
        ShowText(LangText(kNoPasswordText));
        return;
    }
    LogIn(typedId, password);
}

void CLoginDlg::LogIn(const std::wstring& typedId, const std::wstring& password)
{
    const std::wstring upperId = QString::fromStdWString(typedId).toUpper().toStdWString();
    // A refused id or password is the person's to correct; a server that did not answer
    // checked neither, and is named so that the person asks about the server, not for a
    // new password.
    switch (CSchoolUser::LoadUserInfo(password, upperId, g_schoolUser.m_user)) {
    case CSchoolUser::Lookup::Found: break;
    case CSchoolUser::Lookup::NoSuchUser:
        platform::LogWriteln(FALSE, L"CLoginDlg : the classroom server refused the id or password of %s",
                             upperId.c_str());
        ShowText(LangText(kLoginFailedText));
        return;
    case CSchoolUser::Lookup::NoAnswer: {
        const std::wstring server = m_config.m_szServerAddr.str() + L":" + std::to_wstring(m_config.m_nServerPort);
        platform::LogWriteln(FALSE, L"CLoginDlg : the classroom server %s did not answer the login of %s",
                             server.c_str(), upperId.c_str());
        ShowText(FillText(LangText(kServerSilentText), {server}));
        return;
    }
    }
    m_config.m_szUserId = upperId;
    m_config.m_szPassword = password;
    // The display name is cut to the width of the user name.
    m_config.m_szUserName = g_schoolUser.m_user.name;
    AddLoginIdToHistory(typedId, m_config);
    // Kept off the UI thread: an unlock prompt of the secret service may wait for the
    // user, and the program goes on meanwhile.
    KeepPasswordLater(m_config.m_szProductId.str(), typedId, password, m_passwordKept);
    SaveConfig(m_config);
    EndDialog(IDOK);
}

void CLoginDlg::OnWebLogin()
{
    if (m_runWebLogin && m_runWebLogin(this) != IDCANCEL) {
        m_usedWebLogin = true;
        EndDialog(IDOK);
    }
}

void CLoginDlg::ShowText(const std::wstring& text)
{
    ShowMessageBox(MB_ICONINFORMATION, m_config.m_szCaption.c_str(), this, text.c_str());
}

void CLoginDlg::OnCancel() { EndDialog(IDCANCEL); }

BOOL CLoginDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case kNoAccountCheck: SyncNoAccountState(); return TRUE;
        case kCloseButton:
        case kCancelButton: OnCancel(); return TRUE;
        case kOkButton: OnOK(); return TRUE;
        case kWebLoginButton: OnWebLogin(); return TRUE;
        default: break;
        }
    }
    return CBaseDlg::OnCommand(wParam, lParam);
}

LRESULT CLoginDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = CBaseDlg::WindowProc(message, wParam, lParam);
    if (message == WM_LBUTTONDOWN && GET_Y_LPARAM(lParam) >= 0 && GET_Y_LPARAM(lParam) <= kLoginDragBand)
        platform::PostMessage(GetSafeHwnd(), WM_NCLBUTTONDOWN, static_cast<WPARAM>(HTCAPTION), lParam);
    return result;
}

// Labels draw straight on the skin.
std::optional<QColor> CLoginDlg::OnCtlColor(QWidget* child, UINT ctlColor)
{
    if (ctlColor == CTLCOLOR_STATIC && (child == &m_idLabel || child == &m_passwordLabel))
        return std::nullopt;
    return CBaseDlg::OnCtlColor(child, ctlColor);
}

// The hidden owner window follows to the centre of the screen that holds the dialog's
// centre, so that message boxes placed by it show on the dialog's screen.
void CLoginDlg::moveEvent(QMoveEvent* event)
{
    CBaseDlg::moveEvent(event);
    ShellContext* context = ShellContext::Current();
    QWidget* owner = context ? platform::FromHandle(context->mainWindow) : nullptr;
    if (!owner)
        return;
    const QPoint centre = frameGeometry().center();
    RECT monitor{};
    GetMonitorRectAt(POINT{centre.x(), centre.y()}, monitor);
    owner->move((monitor.left + monitor.right) / 2, (monitor.top + monitor.bottom) / 2);
}

void CLoginDlg::OnDestroy()
{
    CBaseDlg::OnDestroy();
    m_idLabel.DestroyWindow();
    m_passwordLabel.DestroyWindow();
    m_close.DestroyWindow();
    m_ok.DestroyWindow();
    m_webLogin.DestroyWindow();
    m_cancel.DestroyWindow();
    m_idCombo.hide();
    m_password.hide();
    m_noAccount.hide();
}
