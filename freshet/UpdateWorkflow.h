#pragma once
// The steps of one updater run, without widgets: lookup of the company server, upgrade
// query, download, install or unpack and second stage, verification, and finally the
// product started, a quiet finish, or a failure box with a short failure code after
// string 210. The steps follow each other through one-shot step timers; the host (the
// progress dialog, or a test) runs those timers, shows the status and the bars, asks
// the user and ends the run.
//
//   Update      update (install when missing), start the product
//   JustUpdate  the same without starting the product
//   Setup       install when missing, start the product
//   SetupEx     ask the server whether to install, start the product
#include <cstdint>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "freshet/DownloaderEx.h"
#include "freshet/Freshet.h"
#include "freshet/Param.h"
#include "freshet/Patcher.h"
#include "freshet/SecondStage.h"
#include "freshet/ServerHandler.h"
#include "platform/WinTypes.h"
#include "platform/ui/ModalService.h"  // the MB_* styles and ID* answers of Ask
#include "platform/ui/WindowHandle.h"

enum class UpdateRun { Update, JustUpdate, Setup, SetupEx };

// What a run needs of the one who shows it.
class IUpdateWorkflowHost {
public:
    virtual ~IUpdateWorkflowHost() = default;

    // Shows status text `id` with the bars of its layout.
    virtual void ShowStatus(UINT id) = 0;
    // Bar 1 shows the download (0 to 100) or the unpacked files, bar 2 the unpacking
    // (0 to 100).
    virtual void SetBarRange(int bar, int maximum) = 0;
    virtual void SetBarValue(int bar, int value) = 0;
    // Runs step `id` once after `ms` milliseconds; setting it again restarts it.
    virtual void SetStepTimer(int id, int ms) = 0;
    // A message box with the run's title as its caption; with `retryText` the Retry
    // button carries that text. Returns the button's ID*.
    virtual int Ask(const std::wstring& text, UINT style, const std::wstring& retryText = {}) = 0;
    // Asks for the login of a download that was answered 401 or 407 (on the download
    // worker); false when the user cancels or `stopped` turns true.
    virtual bool AskCredentials(HWND owner, long status, const std::wstring& webHost, std::wstring& user,
                                std::wstring& password, std::function<bool()> stopped) = 0;
    // Runs `call` on the host's thread, after what is running there now.
    virtual void Post(std::function<void()> call) = 0;
    // The window that owns prompts and started installers.
    virtual HWND Owner() = 0;
    // The run is over: the host closes.
    virtual void EndRun() = 0;
};

class CUpdateWorkflow {
public:
    CUpdateWorkflow(CParam* param, UpdateRun run, const wchar_t* className, IUpdateWorkflowHost& host);
    ~CUpdateWorkflow();
    CUpdateWorkflow(const CUpdateWorkflow&) = delete;
    CUpdateWorkflow& operator=(const CUpdateWorkflow&) = delete;

    // The program started for the second stage ("/CopyFile"): the running program
    // itself unless set.
    static void SetSecondStageProgram(const std::wstring& program);

    bool IsUpdateFamily() const { return m_run == UpdateRun::Update || m_run == UpdateRun::JustUpdate; }
    // Shows the first status, hooks up the workers and sets the first step. With `gate`
    // the install gate comes first, waited for beside the host while an update of the
    // install is under way (status 230, the cancel button answers): the run goes on over
    // a whole install, ends when the gate stops it, and over a damaged install becomes
    // an update (a setup run included).
    void Start(std::optional<DamagedInstall> gate = std::nullopt);
    // Instead of a run: waits for the install gate of a start that has no dialog of its
    // own (status 230, the cancel button answers), then calls `then` with the result
    // (not after a cancel) and ends.
    void WaitForGate(DamagedInstall damaged, std::function<void(InstallCheck)> then);
    // Runs step `id`, the one its timer was set for.
    void OnStep(int id);
    // The user's cancel: the workers stop and the run ends without a failure box.
    void Cancel();
    // Stops the workers and closes the server links; nothing reaches the host after
    // it returns. Called once the run has ended (again does nothing).
    void Stop();

    const std::wstring& FailureCode() const { return m_failure; }
    bool Cancelled() const { return m_cancelled; }

private:
    void EndRun() { m_host.EndRun(); }
    void SetStepTimer(int id, int ms = 200) { m_host.SetStepTimer(id, ms); }
    int FailureTimer() const { return IsUpdateFamily() ? 107 : 106; }
    int ProxyTimer() const { return IsUpdateFamily() ? 108 : 107; }

    // Steps of both families.
    // Tries the install gate (`now`, or on step 120 once the host runs its steps) and,
    // while an update of the install is under way, again on step 120 (status 230 shown; a
    // cancel ends the wait), then calls `then` with the result. The host's thread stays
    // free meanwhile.
    void GateThen(DamagedInstall damaged, bool now, std::function<void(InstallCheck)> then);
    void TryGate();
    void FirstStep();

    void initInfo();
    void startDownload();
    void ExecuteAsync();
    bool IsInstalled() const;
    bool ConnectUpgrade();
    // Whether the product is installed (`exist`), then ConnectUpgrade; both are logged.
    bool ConnectUpgrade(bool& exist);
    UpdateSettings Settings() const;
    void ShowFailureBox(bool lineBreak);
    // The run fails with `code` (after string 210) and `why` (after the code, and in the
    // log), on step `timer`.
    void FailWith(const wchar_t* code, const std::string& why, int timer);
    void ShowProxyRetryBox();
    void getUpgradeInfo();
    // The server named what to download (step 102), or the run fails with `failure`.
    void DownloadOrFail(bool named, const wchar_t* failure);
    void completeDownload();
    // After a successful update without a product start, or the "Continue" answer.
    void Finish();

    // The update family.
    void getUpdateInfo();
    void completeUpdateDownload();
    void startPatchStep();
    // After the second stage: its update finished when it was cut short, then the
    // versions checked; an update of another that holds the install is waited for.
    void afterSecondStageStep();
    void checkVersionStep();
    // The setup family. A setup without a connection to the upgrade server ends (step
    // 104); otherwise it is a new installation. False when the step has ended.
    bool BeginSetupInfo(bool& exist);
    void getSetupInfo();
    void getSetupExInfo();
    void completeSetupDownload();

    // Worker callbacks: they arrive on the workers and are handled on the host's thread.
    void OnProgress(ULONGLONG total, ULONGLONG received);
    void OnDownComplete(const std::wstring& path);
    void OnDownError(const std::wstring& text, bool retry);
    void OnUnzip(int kind, std::uint64_t a, std::uint64_t b);
    static void ProgressThunk(ULONGLONG total, ULONGLONG received, void* user);
    static void callbackDownComplete(const wchar_t* filePath, void* user);
    static void callballDownError(const wchar_t* text, BOOL retry, void* user);
    static void UnzipThunk(int kind, std::uint64_t a, std::uint64_t b, const char* name, void* user);
    static CDownloaderEx::CredentialsAnswer CredentialsThunk(HWND owner, long status, std::wstring& name,
                                                             std::wstring& password, void* user);

    CParam* m_pParam;
    // A setup run becomes an update when the gate finds the install damaged.
    UpdateRun m_run;
    const wchar_t* m_className;
    IUpdateWorkflowHost& m_host;
    CServerHandler m_upgrade;
    CServerHandler m_lookup;
    CDownloaderEx m_downloader;
    CPatcher m_patcher;
    std::wstring m_failure;
    // What the failure box says after the code when the second stage left the install
    // damaged or could not write into it: why, and what the person can do.
    std::wstring m_failureNotice;
    bool m_cancelled = false;
    bool m_stopped = false;
    ListVersions m_update;
    // Whether this run moved an update into place: only then are the installed lists
    // checked against the update's versions (an up-to-date product has nothing to check).
    bool m_patched = false;
    // The gate this run waits for (step 120), and what follows it.
    std::optional<CGateWait> m_gate;
    DamagedInstall m_gateDamaged = DamagedInstall::Refuse;
    bool m_gateShown = false;
    // While the install is finished after the second stage: the end of the wait for an
    // update of another, and the second stage's exit code.
    std::optional<std::chrono::steady_clock::time_point> m_afterSecondStage;
    int m_secondStageEnded = -1;
    // The reason the second stage gave for not installing the update.
    std::string m_secondStageWhy;
    std::function<void(InstallCheck)> m_gateThen;
};
