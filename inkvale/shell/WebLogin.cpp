#include "inkvale/shell/WebLogin.h"

#include <QKeyEvent>
#include <QUrl>

#include "inkvale/shell/ClientConfig.h"
#include "inkvale/shell/DialogPlacement.h"
#include "inkvale/shell/InstallSettings.h"
#include "inkvale/shell/ConfigFile.h"
#include "inkvale/shell/LoginSecrets.h"
#include "inkvale/shell/ReplyRecords.h"
#include "inkvale/shell/ShellMessageBox.h"
#include "inkvale/shell/ShellText.h"
#include "inkvale/shell/SkinButton.h"
#include "inkvale/ui/InkvaleSkinTables.h"
#include "net/portreeve/Portreeve.h"
#include "platform/ModuleLog.h"
#include "platform/ui/Messages.h"
#include "uikit/Language.h"

namespace {

CSocialLoginExDlg* g_socialLogin = nullptr;

constexpr UINT kWebMemberFailedText = 367;
constexpr UINT kWebCloseTip = 286;
constexpr const wchar_t* kNoTeacherText = L"등록된 강사 정보가 없습니다.";
constexpr int kWebTitleHeight = 34;
constexpr int kWebBorder = 1;
// The member record: e-mail (member id), name, status, sequence, administrator index.
constexpr std::size_t kMemberFields = 5;
constexpr std::size_t kMemberName = 1;
constexpr std::size_t kMemberStatus = 2;
constexpr int kTeacherMember = 1;

// Hears the page's login element in a script world of its own and hands the page's two
// values to the program.
constexpr const char* kLoginScript = R"(
new QWebChannel(qt.webChannelTransport, function (channel) {
  var bridge = channel.objects.varskLogin;
  bridge.channelReady();
  document.addEventListener("click", function (event) {
    if (!event.target || event.target.id !== "varsk_qvlogin")
      return;
    var id = document.getElementById("varsk_qvid");
    var status = document.getElementById("varsk_qvstat");
    bridge.loginComplete(id ? String(id.value) : "", status ? String(status.value) : "");
  }, true);
});
)";

QUrl Origin(const QUrl& url)
{
    return url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
}

}  // namespace

void CSocialLoginBridge::channelReady() { m_owner.OnChannelReady(); }

void CSocialLoginBridge::loginComplete(const QString& memberId, const QString& status)
{
    m_owner.OnLoginComplete(memberId, status);
}

CSocialLoginDlg::CSocialLoginDlg(std::wstring loginUrl, QWidget* parent)
    : CHtmlURLView(parent), m_loginUrl(std::move(loginUrl)), m_bridge(*this)
{
    Browser()->ShareObject(QStringLiteral("varskLogin"), &m_bridge);
    const QString channelScript = Browser()->ChannelScript();
    if (!channelScript.isEmpty()) {
        Browser()->AddScript(QStringLiteral("varsk-login"), channelScript + QString::fromUtf8(kLoginScript),
                             uikit::WebScriptStart::DocumentReady);
    } else {
        platform::LogWriteln(FALSE, L"CSocialLoginDlg => the web channel script is missing");
    }
    // Script errors of the page open no boxes.
    SetSilent(TRUE);
    Navigate2(m_loginUrl);
}

// The page outlives the members (the base owns the browser): it lets go of the bridge
// before it goes.
CSocialLoginDlg::~CSocialLoginDlg()
{
    if (m_keySource)
        m_keySource->removeEventFilter(this);
    Browser()->ClearScripts();
    Browser()->StopSharing();
}

bool CSocialLoginDlg::FromLoginOrigin() const
{
    const QUrl login(QString::fromStdWString(m_loginUrl));
    const QUrl shown = Browser()->Url();
    return login.isValid() && shown.isValid() && Origin(login) == Origin(shown);
}

void CSocialLoginDlg::OnLoginComplete(const QString& memberId, const QString& status)
{
    if (!FromLoginOrigin()) {
        ++m_refused;
        platform::LogWriteln(FALSE, L"CSocialLoginDlg::OnLoginComplete => refused from %s",
                             Browser()->Url().toString().toStdWString().c_str());
        return;
    }
    m_memberId = memberId.toStdWString();
    m_status = status.toStdWString();
    platform::LogWriteln(FALSE, L"CSocialLoginDlg::OnLoginComplete => ID : %s, Result : %s", m_memberId.c_str(),
                         m_status.c_str());
    const int result = status.compare(QStringLiteral("0"), Qt::CaseInsensitive) != 0 ? 1 : 0;
    if (CSocialLoginExDlg* frame = CSocialLoginExDlg::Current())
        platform::PostMessage(frame->GetSafeHwnd(), CSocialLoginExDlg::kLoginMessage, 0, result);
}

void CSocialLoginDlg::CallValidateLogin()
{
    Browser()->RunJavaScript(
        QStringLiteral("if (typeof validate_login === 'function') validate_login('');"));
}

// Enter reaches the page's view through its focus proxy, made with the first page.
void CSocialLoginDlg::OnDocumentComplete(const std::wstring& address)
{
    CHtmlURLView::OnDocumentComplete(address);
    QWidget* proxy = Browser()->Widget()->focusProxy();
    if (proxy && proxy != m_keySource) {
        if (m_keySource)
            m_keySource->removeEventFilter(this);
        m_keySource = proxy;
        proxy->installEventFilter(this);
    }
}

bool CSocialLoginDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_keySource && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            CallValidateLogin();
            return true;
        }
    }
    return CHtmlURLView::eventFilter(watched, event);
}

CSocialLogingBackDlg::CSocialLogingBackDlg(std::wstring loginUrl, QWidget* parent)
    : QWidget(parent), m_html(std::make_unique<CSocialLoginDlg>(std::move(loginUrl), this))
{
    m_html->show();
}

void CSocialLogingBackDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_html->setGeometry(0, 0, width(), height());
}

CSocialLoginExDlg::CSocialLoginExDlg(CClientConfig& config, QWidget* parent)
    : CCommonPopup(kTemplateId, parent), m_config(config)
{
    g_socialLogin = this;
}

CSocialLoginExDlg::~CSocialLoginExDlg()
{
    if (g_socialLogin == this)
        g_socialLogin = nullptr;
}

CSocialLoginExDlg* CSocialLoginExDlg::Current() { return g_socialLogin; }

void CSocialLoginExDlg::PreInitDialog()
{
    resize(kWidth, kHeight);
    CreateSkinButton(m_close, this, kCloseButton, kCloseButton, QString(), RECT{0, 0, kWidth, kHeight});
    m_close.SetToolTipText(LangQString(kWebCloseTip));
    m_back = std::make_unique<CSocialLogingBackDlg>(WebLoginAddress(), this);
    m_back->show();
    CCommonPopup::PreInitDialog();
}

BOOL CSocialLoginExDlg::OnInitDialog()
{
    CCommonPopup::OnInitDialog();
    resize(kWidth, kHeight);
    CenterOnParentOrScreen(*this);
    setWindowTitle(QString::fromStdWString(m_config.m_szCaption.str()));
    PlaceChildren();
    m_close.show();
    return TRUE;
}

// A 1-pixel border around the page and the title area above it.
void CSocialLoginExDlg::PlaceChildren()
{
    if (m_back)
        m_back->setGeometry(kWebBorder, kWebTitleHeight, width() - 2 * kWebBorder,
                            height() - kWebTitleHeight - kWebBorder);
    const RECT at = CalcAnchoredRect(RECT{0, 0, width(), height()}, GetSkinLayout(kCloseButton));
    m_close.move(at.left, at.top);
}

BOOL CSocialLoginExDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == kCloseButton && HIWORD(wParam) == BN_CLICKED) {
        EndDialog(IDCANCEL);
        return TRUE;
    }
    return CCommonPopup::OnCommand(wParam, lParam);
}

LRESULT CSocialLoginExDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kLoginMessage)
        return OnSocialLogin(static_cast<int>(lParam));
    const LRESULT result = CCommonPopup::WindowProc(message, wParam, lParam);
    if (message == WM_SIZE)
        PlaceChildren();
    return result;
}

void CSocialLoginExDlg::ShowText(const std::wstring& text)
{
    ShowMessageBox(MB_ICONINFORMATION, m_config.m_szCaption.c_str(), this, text.c_str());
}

LRESULT CSocialLoginExDlg::OnSocialLogin(int result)
{
    m_result = result;
    if (result != 1) {
        EndDialog(IDCANCEL);
        platform::LogWriteln(FALSE, L"CSocialLoginDlg::OnSocialLogin => Result : %d", result);
        return 1;
    }
    const std::wstring memberId = HtmlDlg() ? HtmlDlg()->MemberId() : std::wstring();
    // An id that does not fit the user id would become another id when cut.
    if (memberId.empty() || memberId.size() > decltype(m_config.m_szUserId)::kMaxLength) {
        ShowText(LangText(kWebMemberFailedText));
        return 0;
    }
    m_memberId = memberId;
    m_config.m_szUserId = memberId;
    // The form without a password check: the page of the login origin vouched for the member.
    const std::optional<std::wstring> reply =
        GateReply([&](wchar_t* out) { return Portreeve_GetQVUserInfo(memberId.c_str(), L"", out, 0); });
    if (!reply) {
        ShowText(LangText(kWebMemberFailedText));
        return 0;
    }
    const std::vector<std::wstring_view> records = ReplyRecords(*reply);
    const std::vector<std::wstring_view> fields =
        records.empty() ? std::vector<std::wstring_view>() : RecordFields(records.front());
    if (fields.size() < kMemberFields) {
        ShowText(LangText(kWebMemberFailedText));
        return 0;
    }
    if (Wtol(fields[kMemberStatus]) == kTeacherMember) {
        m_config.m_szOwnerId.clear();
        if (!m_teachers.LoadTeacherList(memberId) || m_teachers.GetCount() == 0) {
            ShowText(kNoTeacherText);
            return 0;
        }
    } else {
        m_config.m_szOwnerId = memberId;
    }
    m_config.m_szUserName = fields[kMemberName];
    m_config.m_szPassword = memberId;
    KeepPasswordLater(m_config.m_szProductId.str(), memberId, memberId);
    AddLoginIdToHistory(memberId, m_config);
    SaveConfig(m_config);
    EndDialog(IDOK);
    platform::LogWriteln(FALSE, L"CSocialLoginDlg::OnSocialLogin => ID : %s, Result : %d", memberId.c_str(), m_result);
    return 1;
}

void CSocialLoginExDlg::OnDestroy()
{
    CCommonPopup::OnDestroy();
    m_back.reset();
    m_close.DestroyWindow();
}
