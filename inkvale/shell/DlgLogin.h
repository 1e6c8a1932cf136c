#pragma once
// The login window of the main program: an id (with the recent ids to pick from), a
// password, and a box for working without a login account. OK checks the id and the
// password against the classroom database through the server gate; on success the
// user's id (upper case), name and password are in the settings record, the user's
// record in g_schoolUser, the id as typed at the front of the login history, and the
// configuration is saved. The password is kept only in the desktop's secret service
// (LoginSecrets.h). Cancel, Esc and the close button end the dialog with IDCANCEL.
//
// With a web login address in the settings a third button opens the web login
// (WebLogin.h); when that ends other than cancelled the dialog ends with IDOK.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <functional>

#include "uikit/BaseDlg.h"
#include "uikit/GdipButtonStyle.h"
#include "uikit/StaticColorEx.h"

struct CClientConfig;

class CLoginDlg : public CBaseDlg {
public:
    static constexpr UINT kTemplateId = 139;
    static constexpr int kLayoutRow = 4097;
    enum ControlId : UINT {
        kIdLabel = 4137,
        kIdCombo = 4138,
        kPasswordLabel = 4139,
        kPasswordEdit = 4140,
        kNoAccountCheck = 4141,
        kCloseButton = 4142,
        kOkButton = 4143,
        kWebLoginButton = 4144,
        kCancelButton = 4145,
    };
    // The longest id and password the settings record holds.
    static constexpr int kMaxIdChars = 39;
    static constexpr int kMaxPasswordChars = 59;

    // Runs the web login over the dialog; its result (IDCANCEL when given up).
    using WebLoginRunner = std::function<int(QWidget* parent)>;

    CLoginDlg(CClientConfig& config, QWidget* parent);
    ~CLoginDlg() override;

    void SetWebLoginRunner(WebLoginRunner runner) { m_runWebLogin = std::move(runner); }
    // The dialog ended through the web login.
    bool UsedWebLogin() const { return m_usedWebLogin; }
    // Whether the secret service has yet to answer for the kept password of the id shown.
    bool KeptPasswordPending() const { return m_keptPasswordPending; }
    // Runs on the UI thread once the secret service has answered the store of a login's
    // password, with whether it took it; the dialog has usually ended by then.
    void SetPasswordKeptHandler(std::function<void(bool kept)> handler) { m_passwordKept = std::move(handler); }

    QComboBox& IdCombo() { return m_idCombo; }
    QLineEdit& PasswordEdit() { return m_password; }
    QCheckBox& NoAccountCheck() { return m_noAccount; }
    CGdipButtonStyle& Button(UINT id);

protected:
    void PreInitDialog() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    std::optional<QColor> OnCtlColor(QWidget* child, UINT ctlColor) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void CreateControls();
    void CreateImageButton(CGdipButtonStyle& button, UINT id, const QString& text, const RECT& client);
    void SyncNoAccountState();
    void FillKeptPassword(const QString& loginId);
    void ShowPasswordOf(const QString& loginId);
    void LogIn(const std::wstring& typedId, const std::wstring& password);
    void OnWebLogin();
    void ShowText(const std::wstring& text);

    CClientConfig& m_config;
    WebLoginRunner m_runWebLogin;
    std::function<void(bool kept)> m_passwordKept;
    bool m_usedWebLogin = false;
    unsigned m_keptPasswordRequest = 0;
    bool m_keptPasswordPending = false;
    CStaticColorEx m_idLabel;
    QComboBox m_idCombo;
    CStaticColorEx m_passwordLabel;
    QLineEdit m_password;
    CGdipButtonStyle m_close;
    CGdipButtonStyle m_ok;
    CGdipButtonStyle m_webLogin;
    CGdipButtonStyle m_cancel;
    QCheckBox m_noAccount;
};
