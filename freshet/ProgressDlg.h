#pragma once
// The four progress dialogs of the updater. A dialog shows one run of the update
// workflow (freshet/UpdateWorkflow.h): its status text and bars, the boxes it asks,
// and the cancel button; the workflow's step timers run on the dialog.
//
//   CVarskUpdaterDlg      run type 0: update (install when missing), start the product
//   CVarskJustUpdaterDlg  run type 4: the same without starting the product
//   CVarskSetupDlg        run type 1: install when missing, start the product
//   CVarskSetupExDlg      run type 3: ask the server whether to install, start the product
#include <QPointer>
#include <QProgressBar>
#include <QTimer>

#include <map>
#include <optional>
#include <string>

#include "freshet/AtlGdip.h"
#include "freshet/ComeExeWareUtil.h"
#include "freshet/Param.h"
#include "freshet/UpdateWorkflow.h"

class CVarskProgressDlg : public CAtlGdipDlg, private IUpdateWorkflowHost {
public:
    ~CVarskProgressDlg() override;

    // Runs the dialog modally (launch entry); the result is 2.
    int DoModal(QWidget* owner);
    // Shows the dialog without owner (loader service); it deletes itself at its end.
    void CreateModeless();
    // Before it is shown: the run waits for the install gate first, beside the dialog,
    // which says what it waits for and can be cancelled meanwhile (an update of the
    // install under way when the run was asked for).
    void GateFirst(DamagedInstall damaged);
    // Before it is shown: instead of its run the dialog only waits for the install gate
    // of a start that has no dialog of its own, saying what it waits for, and can be
    // cancelled; `then` gets the gate's answer (never after a cancel), then it ends.
    void GateOnly(DamagedInstall damaged, std::function<void(InstallCheck)> then);

    // Open progress dialogs of the process.
    static int OpenDialogs();
    static void ResetOpenDialogs();

    // The program started for the second stage ("/CopyFile"): the running program
    // itself unless set.
    static void SetSecondStageProgram(const std::wstring& program);

    const wchar_t* ClassName() const { return m_className; }
    UINT StatusTextId() const { return m_statusId; }
    std::wstring StatusText() const { return m_status ? m_status->GetText() : std::wstring(); }
    const std::wstring& FailureCode() const { return m_workflow.FailureCode(); }
    bool Cancelled() const { return m_workflow.Cancelled(); }
    // The run has ended and the window is gone (a modeless dialog is deleted soon after).
    bool Ended() const { return m_destroyed; }
    CAtlGdipButton* CancelButton() const { return m_cancel; }
    QProgressBar* Bar(int id) const { return id == IDC_PROGRESS1 ? m_bar1 : m_bar2; }
    // Shows status text `id` and sets the height and bars of its layout.
    void ShowStatus(UINT id) override;

protected:
    CVarskProgressDlg(CParam* param, UpdateRun run, const wchar_t* className);

    void OnInitDialog() override;
    void KillStepTimer(int id);

private:
    // The workflow's host.
    void SetBarRange(int bar, int maximum) override;
    void SetBarValue(int bar, int value) override;
    void SetStepTimer(int id, int ms) override;
    int Ask(const std::wstring& text, UINT style, const std::wstring& retryText) override;
    bool AskCredentials(HWND owner, long status, const std::wstring& webHost, std::wstring& user,
                        std::wstring& password, std::function<bool()> stopped) override;
    void Post(std::function<void()> call) override;
    HWND Owner() override;
    void EndRun() override;

    QProgressBar* BarOf(int bar) const;
    void OnTimer(int id);
    void OnDestroy();
    void PlaceControls();
    void SetRunTitle();

    CParam* m_pParam;
    const wchar_t* m_className;
    CUpdateWorkflow m_workflow;
    CAtlGdipStatic* m_status = nullptr;
    CAtlGdipButton* m_cancel = nullptr;
    QProgressBar* m_bar1 = nullptr;
    QProgressBar* m_bar2 = nullptr;
    UINT m_statusId = 0;
    bool m_modal = false;
    bool m_destroyed = false;
    std::optional<DamagedInstall> m_gateFirst;
    std::function<void(InstallCheck)> m_gateOnly;
    std::map<int, QTimer*> m_timers;
};

class CVarskUpdaterDlg : public CVarskProgressDlg {
public:
    explicit CVarskUpdaterDlg(CParam* param) : CVarskProgressDlg(param, UpdateRun::Update, L"CVarskUpdaterDlg") {}
};

class CVarskJustUpdaterDlg : public CVarskProgressDlg {
public:
    explicit CVarskJustUpdaterDlg(CParam* param)
        : CVarskProgressDlg(param, UpdateRun::JustUpdate, L"CVarskJustUpdaterDlg")
    {
    }
};

class CVarskSetupDlg : public CVarskProgressDlg {
public:
    explicit CVarskSetupDlg(CParam* param) : CVarskProgressDlg(param, UpdateRun::Setup, L"CVarskSetupDlg") {}
};

class CVarskSetupExDlg : public CVarskProgressDlg {
public:
    explicit CVarskSetupExDlg(CParam* param) : CVarskProgressDlg(param, UpdateRun::SetupEx, L"CVarskSetupExDlg") {}
};
