#pragma once
// The web login: members of the service's web site log in with their web account. A
// frame (CSocialLoginExDlg, 470 x 800, a close button) holds a plain child panel
// (CSocialLogingBackDlg) that holds the browser (CSocialLoginDlg) on the site's login
// page, whose address is the install's (WebLoginAddress, never a person's own setting).
//
// The page reports its login in the elements "varsk_qvid" (member id) and "varsk_qvstat"
// (status, "0" for no login) and clicks the element "varsk_qvlogin". The click is
// heard by a script of the program's own, in a script world the page cannot reach,
// which hands both values over a web channel; a report from a page of any other origin
// than the install's address is refused. Enter in the page calls the page's validate_login('').
//
// On a login the frame looks the member up through the server gate (without a password:
// the page of the configured origin vouches for the member), loads a teacher member's
// teachers, and takes the member as the user: owner of the class unless a teacher
// member (status 1), whose owner id stays empty. The frame then ends with IDOK; a
// status "0" ends it with IDCANCEL; a failed lookup leaves it open for another try.
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <string>

#include "inkvale/shell/QVTeacherMngr.h"
#include "uikit/CommonPopup.h"
#include "uikit/GdipButtonStyle.h"
#include "uikit/web/HtmlURLView.h"

struct CClientConfig;
class CSocialLoginDlg;

// What the login script of the page's isolated world calls.
class CSocialLoginBridge : public QObject {
    Q_OBJECT
public:
    explicit CSocialLoginBridge(CSocialLoginDlg& owner) : m_owner(owner) {}
    Q_INVOKABLE void loginComplete(const QString& memberId, const QString& status);
    // The script of a page has its channel.
    Q_INVOKABLE void channelReady();

private:
    CSocialLoginDlg& m_owner;
};

// The browser on the login page.
class CSocialLoginDlg : public CHtmlURLView {
public:
    CSocialLoginDlg(std::wstring loginUrl, QWidget* parent);
    ~CSocialLoginDlg() override;

    const std::wstring& MemberId() const { return m_memberId; }
    const std::wstring& Status() const { return m_status; }
    // Runs the page's validate_login('') (what Enter does); nothing when the page has none.
    void CallValidateLogin();
    // A report of the login element, from the page shown now.
    void OnLoginComplete(const QString& memberId, const QString& status);
    void OnChannelReady() { ++m_readyPages; }
    // How many pages have had their channel, and how many reports came from a page of
    // another origin (refused).
    int ReadyPages() const { return m_readyPages; }
    int RefusedReports() const { return m_refused; }

protected:
    void OnDocumentComplete(const std::wstring& address) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool FromLoginOrigin() const;

    std::wstring m_loginUrl;
    std::wstring m_memberId;
    std::wstring m_status = L"0";
    CSocialLoginBridge m_bridge;
    // The view's focus proxy; the browser makes a new one when a page changes process.
    QPointer<QObject> m_keySource;
    int m_readyPages = 0;
    int m_refused = 0;
};

// The plain child panel that fills the frame below its title area.
class CSocialLogingBackDlg : public QWidget {
public:
    CSocialLogingBackDlg(std::wstring loginUrl, QWidget* parent);
    CSocialLoginDlg* HtmlDlg() { return m_html.get(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::unique_ptr<CSocialLoginDlg> m_html;
};

class CSocialLoginExDlg : public CCommonPopup {
public:
    static constexpr UINT kTemplateId = 140;
    static constexpr UINT kCloseButton = 4471;
    static constexpr UINT kLoginMessage = WM_USER + 3;
    static constexpr int kWidth = 470;
    static constexpr int kHeight = 800;

    CSocialLoginExDlg(CClientConfig& config, QWidget* parent = nullptr);
    ~CSocialLoginExDlg() override;

    // The frame while it exists; the browser posts its result there.
    static CSocialLoginExDlg* Current();

    CSocialLogingBackDlg* BackDlg() { return m_back.get(); }
    CSocialLoginDlg* HtmlDlg() { return m_back ? m_back->HtmlDlg() : nullptr; }
    CGdipButtonStyle& CloseButton() { return m_close; }
    const std::wstring& MemberId() const { return m_memberId; }
    int LoginResult() const { return m_result; }
    const CQVTeacherMngr& Teachers() const { return m_teachers; }

protected:
    void PreInitDialog() override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;

private:
    LRESULT OnSocialLogin(int result);
    void PlaceChildren();
    void ShowText(const std::wstring& text);

    CClientConfig& m_config;
    std::wstring m_memberId;
    int m_result = 0;
    std::unique_ptr<CSocialLogingBackDlg> m_back;
    CGdipButtonStyle m_close;
    CQVTeacherMngr m_teachers;
};
