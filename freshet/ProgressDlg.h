#pragma once
// The four progress dialogs of the updater. Each is a small state machine stepped by
// one-shot timers: lookup of the company server, upgrade query, download, install or
// unpack and second stage, verification, and finally the product started, a quiet
// finish, or a failure box with a short failure code after string 210.
//
//   CVarskUpdaterDlg      run type 0: update (install when missing), start the product
//   CVarskJustUpdaterDlg  run type 4: the same without starting the product
//   CVarskSetupDlg        run type 1: install when missing, start the product
//   CVarskSetupExDlg      run type 3: ask the server whether to install, start the product
#include <QPointer>
#include <QProgressBar>
#include <QTimer>

#include <atomic>
#include <map>
#include <string>

#include "freshet/AtlGdip.h"
#include "freshet/DownloaderEx.h"
#include "freshet/Param.h"
#include "freshet/Patcher.h"
#include "freshet/SecondStage.h"
#include "freshet/ServerHandler.h"

class CVarskProgressDlg : public CAtlGdipDlg {
public:
    enum class Family { Update, Setup };

    ~CVarskProgressDlg() override;

    // Runs the dialog modally (launch entry); the result is 2.
    int DoModal(QWidget* owner);
    // Shows the dialog without owner (loader service); it deletes itself at its end.
    void CreateModeless();

    // Open progress dialogs of the process.
    static int OpenDialogs();
    static void ResetOpenDialogs();

    // The program started for the second stage ("/CopyFile"): the running program
    // itself unless set.
    static void SetSecondStageProgram(const std::wstring& program);

    const wchar_t* ClassName() const { return m_className; }
    UINT StatusTextId() const { return m_statusId; }
    std::wstring StatusText() const { return m_status ? m_status->GetText() : std::wstring(); }
    const std::wstring& FailureCode() const { return m_failure; }
    bool Cancelled() const { return m_cancelled; }
    // The run has ended and the window is gone (a modeless dialog is deleted soon after).
    bool Ended() const { return m_destroyed; }
    CAtlGdipButton* CancelButton() const { return m_cancel; }
    QProgressBar* Bar(int id) const { return id == IDC_PROGRESS1 ? m_bar1 : m_bar2; }
    // Shows status text `id` and sets the height and bars of its layout.
    void ShowStatus(UINT id);

protected:
    CVarskProgressDlg(CParam* param, Family family, const wchar_t* className);

    void OnInitDialog() override;
    void OnTimer(int id);
    void SetStepTimer(int id, int ms = 200);
    void KillStepTimer(int id);
    void EndRun();

    // Steps shared by both families.
    void initInfo();
    void startDownload();
    void ExecuteAsync();
    bool IsInstalled() const;
    bool ConnectUpgrade();
    // Whether the product is installed (`exist`), then ConnectUpgrade; both are logged.
    bool ConnectUpgrade(bool& exist);
    UpdateSettings Settings() const;
    void ShowFailureBox(bool lineBreak);
    void ShowProxyRetryBox();
    void OnCancel();

    virtual void getUpgradeInfo() = 0;
    virtual void completeDownload() = 0;
    // After a successful update without a product start, or the "Continue" answer.
    virtual void Finish() { ExecuteAsync(); }

    CParam* m_pParam;
    const Family m_family;
    const wchar_t* m_className;
    CServerHandler m_upgrade;
    CServerHandler m_lookup;
    CDownloaderEx m_downloader;
    CPatcher m_patcher;
    CAtlGdipStatic* m_status = nullptr;
    CAtlGdipButton* m_cancel = nullptr;
    QProgressBar* m_bar1 = nullptr;
    QProgressBar* m_bar2 = nullptr;
    std::wstring m_failure;
    bool m_cancelled = false;
    ListVersions m_update;
    UINT m_statusId = 0;
    bool m_modal = false;
    bool m_destroyed = false;
    std::map<int, QTimer*> m_timers;

private:
    void OnDestroy();
    void OnProgress(ULONGLONG total, ULONGLONG received);
    void OnDownComplete(const std::wstring& path);
    void OnDownError(const std::wstring& text, bool retry);
    void OnUnzip(int kind, std::uint64_t a, std::uint64_t b);
    static void ProgressThunk(ULONGLONG total, ULONGLONG received, void* user);
    static void callbackDownComplete(const wchar_t* filePath, void* user);
    static void callballDownError(const wchar_t* text, BOOL retry, void* user);
    static void UnzipThunk(int kind, std::uint64_t a, std::uint64_t b, const char* name, void* user);
    // The credentials dialog of a download answered 401 or 407, owned by the dialog.
    static CDownloaderEx::CredentialsAnswer CredentialsThunk(HWND owner, long status, std::wstring& name,
                                                             std::wstring& password, void* user);
    void PlaceControls();

    int FailureTimer() const { return m_family == Family::Update ? 107 : 106; }
    int ProxyTimer() const { return m_family == Family::Update ? 108 : 107; }
};

// The update family.
class CVarskUpdateFamilyDlg : public CVarskProgressDlg {
protected:
    CVarskUpdateFamilyDlg(CParam* param, const wchar_t* className)
        : CVarskProgressDlg(param, Family::Update, className)
    {
    }
    void getUpgradeInfo() override;
    void completeDownload() override;
    friend class CVarskProgressDlg;
    void startPatchStep();
    void checkVersionStep();
};

class CVarskUpdaterDlg : public CVarskUpdateFamilyDlg {
public:
    explicit CVarskUpdaterDlg(CParam* param) : CVarskUpdateFamilyDlg(param, L"CVarskUpdaterDlg") {}
};

class CVarskJustUpdaterDlg : public CVarskUpdateFamilyDlg {
public:
    explicit CVarskJustUpdaterDlg(CParam* param) : CVarskUpdateFamilyDlg(param, L"CVarskJustUpdaterDlg") {}

protected:
    // The quiet finish: text 209, then close; the product is not started.
    void Finish() override;
};

// The setup family.
class CVarskSetupFamilyDlg : public CVarskProgressDlg {
protected:
    CVarskSetupFamilyDlg(CParam* param, const wchar_t* className)
        : CVarskProgressDlg(param, Family::Setup, className)
    {
    }
    void completeDownload() override;
    bool BeginSetupInfo(bool& exist);
};

class CVarskSetupDlg : public CVarskSetupFamilyDlg {
public:
    explicit CVarskSetupDlg(CParam* param) : CVarskSetupFamilyDlg(param, L"CVarskSetupDlg") {}

protected:
    void getUpgradeInfo() override;
};

class CVarskSetupExDlg : public CVarskSetupFamilyDlg {
public:
    explicit CVarskSetupExDlg(CParam* param) : CVarskSetupFamilyDlg(param, L"CVarskSetupExDlg") {}

protected:
    void getUpgradeInfo() override;
};

// The proxy-settings component: the settings come from the environment's proxy
// variables; the settings dialog is the program named `ProxySettings` in "freshet.ini".
class CComeExeWareUtil {
public:
    // False when no settings program is configured (the component cannot be created).
    bool Create();
    // Starts the settings program without waiting.
    bool ShowProxySettings();
    // The proxy of the environment (all_proxy, https_proxy, http_proxy, upper or lower
    // case): type 1 HTTP or the SOCKS type of the scheme, host, port, user, password.
    // `enabled` is set when one of them names a proxy.
    static bool GetProxySettings(bool& enabled, WORD& type, std::wstring& host, WORD& port, std::wstring& user,
                                 std::wstring& password);

private:
    std::wstring m_program;
};
