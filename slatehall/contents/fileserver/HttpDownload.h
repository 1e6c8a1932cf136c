#pragma once
// CHttpDownload: fetches one file over HTTP(S) into a local file on a worker thread and
// reports the outcome to its notify window with UM_HTTP_DOWNLOAD. A hidden child window,
// so that the worker can post to it; the owner's thread handles the message.
#include <QWidget>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/ui/Window.h"

// wParam 0 cancelled or nothing done, 1 failed, 2 finished; lParam 0.
constexpr UINT UM_HTTP_DOWNLOAD = 2024;

class CHttpDownload : public QWidget, public platform::MessageWindow {
public:
    // (total size, 0) once the length is known, then (0, bytes so far) after every block.
    // Runs on the worker thread.
    using ProgressCallback = std::function<void(DWORD total, DWORD done)>;
    // Asked on the worker thread after a 401 or 407 reply in place of the credentials
    // dialog (platform/ui/CredentialsDialog.h), which is asked when none is set: fill
    // user and password and return true to send the request again, false to go on with
    // the reply without them (the download ends with wParam 2 and an empty file).
    using CredentialsCallback = std::function<bool(int status, std::wstring& user, std::wstring& password)>;

    explicit CHttpDownload(QWidget* parent = nullptr);
    // Cancels a running download and waits for the worker (it ends at its next block).
    ~CHttpDownload() override;

    // 1 when the worker was started; 0 after a failure, which is also posted as
    // UM_HTTP_DOWNLOAD wParam 1.
    BOOL StartDownload(const std::wstring& url, const std::wstring& localPath);

    void SetNotifyWindow(HWND window) { m_notify = window; }
    void SetProgressCallback(ProgressCallback callback) { m_progress = std::move(callback); }
    void SetCredentialsCallback(CredentialsCallback callback) { m_credentials = std::move(callback); }
    // Used for the connection when the user name is not empty.
    void SetCredentials(const std::wstring& user, const std::wstring& password);
    // Read by the worker between blocks.
    void Cancel() { m_cancel = true; }
    bool IsCancelled() const { return m_cancel; }
    bool IsRunning() const { return m_worker.joinable() && !m_done; }

    std::wstring ErrorText() const;
    const std::wstring& FileName() const { return m_fileName; }
    const std::wstring& LocalPath() const { return m_localPath; }

    // The file name the object path of a URL ends in: after the last '/' or, failing
    // that, '\' (query and fragment left out).
    static std::wstring ObjectFileName(const std::wstring& url);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Download();
    // The credentials callback, or the credentials dialog owned by the notify window.
    bool AskCredentials(int status, std::wstring& user, std::wstring& password);
    void Fail(int textId, long number);
    void SetError(int textId, long number);
    void Finish(WPARAM result);

    std::wstring m_url;
    std::string m_parsedUrl;
    std::wstring m_localPath;
    std::wstring m_partPath;  // where the bytes go until the download is complete
    std::wstring m_fileName;
    std::wstring m_user;
    std::wstring m_password;
    int m_file = -1;
    std::thread m_worker;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_done{false};
    HWND m_notify{};
    ProgressCallback m_progress;
    CredentialsCallback m_credentials;
    mutable std::mutex m_errorLock;
    std::wstring m_error;
};
