#pragma once
// CMngrFileSharing: one link between a board's file server manager and the outside
// file-sharing program VarskFSharing. A hidden child window that starts or attaches to
// the program, keeps a queue of transfer entries, asks the program for one transfer at
// a time (transfer worker), follows its reports (WM_COPYDATA, tag 420000001), and hands
// finished entries on (finishing worker): an upload is registered with the room and
// announced by a content packet, a download goes to the owner as WM_FSHARING_DOWNLOADED.
// Role 1 is the upload link, role 0 the download link.
//
// A transfer that the program reports as failed is asked for again after 10 ms, then
// after a delay that doubles up to RetryPolicy::maxDelay, until it succeeds or is
// cancelled. After RetryPolicy::failuresBeforeNotice failures in a row the owner is told
// (TransferFailing), once until a transfer of the link succeeds again.
//
// A finished download reaches the owner as WM_FSHARING_DOWNLOADED on the user-interface
// thread: the finishing worker queues it and posts, and never waits for that thread.
#include <QWidget>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/ui/Window.h"
#include "slatehall/contents/sharing/FSharingBlock.h"
#include "slatehall/contents/sharing/MngrProcess.h"
#include "slatehall/contents/sharing/TransFileList.h"

// What a link needs of its file server manager.
class IFileSharingOwner {
public:
    virtual ~IFileSharingOwner() = default;
    virtual unsigned RoomId() const = 0;
    virtual std::wstring FileServerHost() const = 0;
    virtual int FileServerPort() const = 0;
    virtual int ProjectId() const = 0;
    // The folder of the VarskFSharing program, with a trailing separator.
    virtual std::wstring MovableProgramFolder() const = 0;
    // Room requests of a finished upload (content, page name, file name).
    virtual void DocShareFileInsert(const std::wstring& content, const std::wstring& name, const std::wstring& file) = 0;
    virtual void DocShareFileSelect(const std::wstring& file) = 0;
    // The content packet (type 19) with this text.
    virtual void SendContentPacket(const std::wstring& text) = 0;
    // The progress display of a link: kind 0 uploads, 1 downloads; delta +1 or -1; `show`
    // asks for the display to appear (the owner shows it only for the board that is active).
    virtual void UpdateTransferCount(int kind, int delta, int show) = 0;
    // The file in transfer on the link of `kind` and its position.
    virtual void SetProgress(int kind, const std::wstring& name, int position) = 0;
    // A transfer keeps failing (user-interface thread); it stays queued and is asked for
    // again. Told once until a transfer of the link succeeds again.
    virtual void TransferFailing(int role, const std::wstring& file) = 0;
};

// Delays between the attempts of a failing transfer.
struct RetryPolicy {
    std::chrono::milliseconds firstDelay{10};
    std::chrono::milliseconds maxDelay{5000};
    int failuresBeforeNotice = 10;
    // The wait before the next attempt after `failures` failures in a row (1 or more).
    std::chrono::milliseconds DelayAfter(int failures) const;
};

// The clock of the retry delays (a seam: tests move it instead of sleeping).
using RetryClock = std::function<std::chrono::steady_clock::time_point()>;
void SetRetryClock(RetryClock clock);  // empty: the steady clock

class CMngrFileSharing : public QWidget, public platform::MessageWindow {
public:
    static constexpr int kRoleDownload = 0;
    static constexpr int kRoleUpload = 1;
    static constexpr int kWindowId = 4101;
    static constexpr UINT kSendTimeoutMs = 10000;

    CMngrFileSharing();
    ~CMngrFileSharing() override;

    // Makes the hidden child window of `owner` and starts both workers.
    BOOL Create(QWidget* ownerWidget, HWND ownerWindow, int role, IFileSharingOwner* owner);
    // Start or attach to the program; 1, or 0 when the program cannot be started.
    int StartFileSharing();
    // Command 2, forget the peer, empty the queue; 1 when a process and peer were known.
    int EndFileSharing();

    // Upload link. The link takes the entries it accepts; refused ones stay the caller's
    // (the argument is released only on success).
    int AddTransfer(std::unique_ptr<stTRANSFILE_LIST>& entry);
    int AddTransfers(std::vector<std::unique_ptr<stTRANSFILE_LIST>>& entries);
    int PromoteTransfer(const std::wstring& file);
    int CancelTransfer(const std::wstring& name);
    // Download link.
    int AddDownload(std::unique_ptr<stTRANSFILE_LIST>& entry);
    int CancelDownload(const std::wstring& name);

    int Role() const { return m_role; }
    bool IsRunning() const;
    HWND PeerWindow() const;
    pid_t ProcessId() const { return m_process.Id(); }
    void SetRetryPolicy(const RetryPolicy& policy);
    // Copies of the queued entries in order (tests and the manager's queries).
    std::vector<stTRANSFILE_LIST> QueueSnapshot() const;
    // Failures in a row of the queued entry of a file; -1 when it is not queued.
    int FailureCount(const std::wstring& file) const;
    // The module-wide program window and process id of a role (0 when none).
    static HWND ProgramWindow(int role);
    static pid_t ProgramProcess(int role);

    static std::wstring ServerFolder(unsigned roomId);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    struct Queued {
        std::unique_ptr<stTRANSFILE_LIST> entry;
        int failures = 0;
        std::chrono::steady_clock::time_point notBefore{};
        // Counted in the progress display without the show flag: the first download of
        // an empty queue always counts.
        bool countedWithoutShow = false;
        bool Counted() const { return entry->show != 0 || countedWithoutShow; }
    };

    void OnDestroyLink();
    LRESULT OnCopyData(const COPYDATASTRUCT* data);
    void OnFileServerFail();
    bool TellLater(UINT message);
    void TransferWorker();
    void ContentSendWorker();
    bool WaitStop(std::chrono::milliseconds wait);
    void FinishUpload(std::unique_ptr<stTRANSFILE_LIST> entry);
    void FinishDownload(std::unique_ptr<stTRANSFILE_LIST> entry);
    // On the user-interface thread: hands the finished downloads to the owner in order.
    void DeliverDownloads();
    LRESULT Send(std::uint8_t command, const std::wstring& text);
    void ShowFileTransProgress(int kind, int raise, int show);
    void PlaceShown(std::unique_ptr<stTRANSFILE_LIST> entry);  // under the lock
    int CancelByName(const std::wstring& name, int kind);
    void ReportFailure(const std::wstring& text, bool upload);

    int m_role = kRoleDownload;
    IFileSharingOwner* m_owner = nullptr;
    HWND m_ownerWindow;
    CMngrProcess m_process;
    std::atomic<std::int32_t> m_peer{0};
    mutable std::mutex m_lock;
    std::vector<Queued> m_queue;
    stTRANSFILE_LIST* m_currentUpload = nullptr;
    stTRANSFILE_LIST* m_currentDownload = nullptr;
    RetryPolicy m_retry;
    bool m_failingTold = false;  // under m_lock
    std::wstring m_failingFile;  // under m_lock
    std::vector<std::unique_ptr<stTRANSFILE_LIST>> m_finishedDownloads;  // under m_lock
    std::mutex m_stopLock;
    std::condition_variable m_stopSignal;
    bool m_stop = false;
    std::thread m_transferWorker;
    std::thread m_sendWorker;
    bool m_created = false;
};
