#pragma once
// Fetches one file, the update archive or the installer, over HTTP (libcurl) on a
// worker thread ("ThreadURLDownload") and reports progress, completion and failure
// through three callbacks that run on the worker.
//
// Requests are plain GETs that bypass caches. A server that answers 401 or 407 is
// handed to the credentials callback: with Retry the entered user and password are
// kept for the next download and the download ends with an empty error text and the
// retry flag; with Cancel (or without a callback) it ends with " Canceled by the user."
// and the object name. Any other status outside 200..299 fails with
// "Can't HttpQueryInfo " and the object name: an error page is never saved as the file.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "freshet/ArchiveSeal.h"
#include "freshet/UpdateSettings.h"
#include "platform/Sync.h"
#include "platform/WinTypes.h"
#include "platform/ui/WindowHandle.h"

using ULONGLONG = std::uint64_t;

class CDownloaderEx {
public:
    using ProgressCallback = void (*)(ULONGLONG total, ULONGLONG received, void* user);
    using CompleteCallback = void (*)(const wchar_t* filePath, void* user);
    using ErrorCallback = void (*)(const wchar_t* text, BOOL retry, void* user);

    enum class CredentialsAnswer { Cancel, Retry };
    // Asks the user for a user name and password for `status` (401: the web server,
    // 407: the proxy), owned by `owner`; fills `name` and `password` on Retry.
    using CredentialsCallback = CredentialsAnswer (*)(HWND owner, long status, std::wstring& name,
                                                      std::wstring& password, void* user);

    // The error text of a failed step.
    class DLExc {
    public:
        explicit DLExc(std::wstring text, bool retry = false) : m_text(std::move(text)), m_retry(retry) {}
        const std::wstring& Text() const { return m_text; }
        bool Retry() const { return m_retry; }

    private:
        std::wstring m_text;
        bool m_retry;
    };

    explicit CDownloaderEx(UpdateSettings settings = {});
    // Stops a running worker and waits for it: the worker uses this object.
    virtual ~CDownloaderEx();
    CDownloaderEx(const CDownloaderEx&) = delete;
    CDownloaderEx& operator=(const CDownloaderEx&) = delete;

    void SetSettings(const UpdateSettings& settings);
    void SetProgressCallback(ProgressCallback callback, void* user);
    void SetCompleteCallback(CompleteCallback callback, void* user);
    void SetErrorCallback(ErrorCallback callback, void* user);
    void SetCredentialsCallback(CredentialsCallback callback, void* user);
    void SetWebHost(const std::wstring& host) { m_webHost = host; }
    void SetWebPort(WORD port) { m_webPort = port; }
    void SetOwner(HWND owner) { m_owner = owner; }

    // Starts fetching `url` (a server path such as "/pkg/update.zip") into the folder
    // `path`; returns after the worker has had 200 ms to start.
    void Download(const wchar_t* url, const wchar_t* path);
    // Asks a running worker to stop; it ends with an empty error text and no completion.
    void SetDownStop();
    // Set once a stop was asked for (also by the destructor); any thread.
    bool StopRequested() const { return m_stop; }
    // Creates the target file: "updatefile.zip" (or "updatefile1.zip" when that cannot
    // be created), an installer (".exe" in any case) under its own name.
    bool OpenFile();

    const std::wstring& GetURL() const { return m_url; }
    const std::wstring& GetFilePath() const { return m_filePath; }
    const std::wstring& GetWebHost() const { return m_webHost; }
    // After a completed download: the file's name and the size and SHA-256 of the bytes
    // written into it, as they came from the server (and whether they came from an
    // allowed host). What is unpacked or run later is checked against it, so that a file
    // put in its place afterwards is not taken for the download.
    ArchiveSeal Received() const;

    // Whether the web host is an allowed host of the settings: only then is an
    // installer saved runnable, and only then may an archive keep runnable files.
    bool CameFromAllowedHost() const;
    // Set when the worker has ended (manual reset).
    platform::Event& DoneEvent() { return m_done; }

    // The object name of a server path: its UTF-8 bytes with every byte except '/',
    // digits, letters and '_' written as '%' and two upper-case hexadecimal digits.
    static std::wstring ObjectName(const std::wstring& serverPath);
    // Object names are at most this long; a longer one is refused, never cut.
    static constexpr std::size_t kMaxObjectName = 99;

private:
    void ThreadURLDownload();
    void Run();
    void ReportProgress(ULONGLONG total, ULONGLONG received);
    void JoinWorker();

    UpdateSettings m_settings;
    std::mutex m_callbackMutex;
    ProgressCallback m_progress = nullptr;
    void* m_progressUser = nullptr;
    CompleteCallback m_complete = nullptr;
    void* m_completeUser = nullptr;
    ErrorCallback m_error = nullptr;
    void* m_errorUser = nullptr;
    CredentialsCallback m_credentials = nullptr;
    void* m_credentialsUser = nullptr;

    std::wstring m_url;
    std::wstring m_folder;
    std::wstring m_filePath;
    std::wstring m_webHost;
    WORD m_webPort = 80;
    HWND m_owner;
    // Credentials entered after a 401 or 407, used from the next download on.
    std::wstring m_serverUser, m_serverPassword, m_proxyUser, m_proxyPassword;

    int m_fd = -1;
    // What was written into the file (Received), set when the download completes.
    ArchiveSeal m_received;
    std::thread m_worker;
    std::atomic<bool> m_stop{false};
    platform::Event m_done{true, false};
};
