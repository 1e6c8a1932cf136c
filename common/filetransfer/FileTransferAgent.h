#pragma once
// The in-house client of the file-sharing kit (kits/fileclient): a mix-in base that a
// dialog derives from next to its window base. It creates the kit object, connects an
// event sink, issues one kit operation at a time, and receives every kit event in one
// virtual handler that the dialog overrides. Used on the thread that created the kit
// object (the dialog's user-interface thread); the events arrive there too.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kits/fileclient/FileClient.h"
#include "kits/ftpclient/FtpClient.h"
#include "platform/WinTypes.h"

class CFileTransferAgent;

// The sink of the kit's events: passes each one to its agent.
class CFileTransferEventListener : public kits::IFileClientEvents,
                                   public std::enable_shared_from_this<CFileTransferEventListener> {
public:
    explicit CFileTransferEventListener(CFileTransferAgent* agent);

    // Connects to the kit object's events and keeps the cookie; FALSE when refused.
    BOOL Advise(const std::shared_ptr<kits::IFileClient>& client);
    // Disconnects; no event reaches the agent afterwards.
    void Unadvise();
    void DetachAgent() { m_agent = nullptr; }

    void Invoke(int dispId, const kits::FileClientArgs& args) override;

private:
    CFileTransferAgent* m_agent;
    std::weak_ptr<kits::IFileClient> m_point;
    DWORD m_cookie = 0;
};

class CFileTransferAgent {
public:
    CFileTransferAgent();
    // Releases the kit object (ReleaseClient).
    virtual ~CFileTransferAgent();
    CFileTransferAgent(const CFileTransferAgent&) = delete;
    CFileTransferAgent& operator=(const CFileTransferAgent&) = delete;

    // Creates the kit object by its name and connects the sink; FALSE when the object
    // cannot be created (every operation is then refused).
    BOOL CreateClient();
    // Closes an open session, disconnects the sink and releases the kit object.
    void ReleaseClient();
    // Security mode 0, then the kit's OpenSession with the address, the port and no
    // account; the outcome arrives as OnSessionOpen or OnSessionRejected. Always 1.
    int OpenSession(std::wstring_view address, int port);

    // Each is refused (FALSE, the kit not called) unless a session is open and no
    // transfer runs; otherwise the kit's answer. Download and Upload set the busy
    // flag when the kit accepts them.
    BOOL Download(std::wstring_view serverFile, std::wstring_view localFolder);
    BOOL Upload(std::wstring_view localFile, std::wstring_view serverFolder);
    // The kit's UploadReplacing: over the server file fetched with the stamp `seen`.
    BOOL UploadReplacing(std::wstring_view localFile, std::wstring_view serverFolder, const kits::FtpStamp& seen);
    BOOL CreateFolder(std::wstring_view folder);
    BOOL DeleteFile(std::wstring_view file);
    BOOL DeleteFolder(std::wstring_view folder);
    BOOL RenameFile(std::wstring_view from, std::wstring_view to);
    BOOL RenameFolder(std::wstring_view from, std::wstring_view to);

    // Every kit event. The base keeps the flags: a session event sets or clears the
    // connected flag, every done event clears the busy flag.
    virtual void OnTransferEvent(int dispId, const kits::FileClientArgs& args);

    // The kit object, for the calls a dialog makes itself (ListFolder, cancels); null
    // without one.
    kits::IFileClient* Dispatch() const { return m_dispatch.get(); }
    int IsConnected() const { return m_bConnected; }
    int IsBusy() const { return m_bBusy; }

protected:
    int m_bConnected = 0;  // 1 while a kit session is open
    int m_bBusy = 0;       // 1 while a download or upload started here runs
    std::shared_ptr<kits::IFileClient> m_dispatch;
    std::shared_ptr<CFileTransferEventListener> m_sink;

private:
    bool Ready() const { return m_dispatch && m_bConnected && !m_bBusy; }
};

// The English text of a kit result code: empty for 0, "Unknown error" for a code
// without a text.
std::wstring GetFileClientErrorText(int code);

// The percent done of a progress event (count low, count high, size low, size high),
// from the 64-bit count and size and at most 100; nullopt for a size of 0, which tells
// nothing (a progress bar keeps its place).
std::optional<int> ProgressPercent(const kits::FileClientArgs& args);

// The 64-bit number of an event given as two 32-bit halves at `low` and `low + 1`.
std::uint64_t ArgNumber64(const kits::FileClientArgs& args, std::size_t low);

// A listed entry's time (the kit's file time: UTC, 100 ns steps since 1601) as local
// "yyyy-MM-dd HH:mm:ss".
std::wstring LocalFileTimeText(std::int64_t fileTime);

// The same text for every entry of one listing: the time zone is read once, when this
// is made, instead of at every entry (reading it checks the zone file each time).
class LocalFileTimes {
public:
    LocalFileTimes();
    std::wstring Text(std::int64_t fileTime) const;
};

// A kit session asked for and not answered yet. A dialog that waits for it gives up
// once kTimeout has passed on the process clock (platform/Clock.h), so a server that
// never answers cannot hold it open. kTimeout is the suite's value of
// SessionTimings::sessionOpenWaitMs, which the wait reads when it starts (tests set it).
class SessionWait {
public:
    static constexpr std::chrono::seconds kTimeout{30};

    void Start();
    void Stop() { m_waiting = false; }
    bool Waiting() const { return m_waiting; }
    // Still waiting and the time is up.
    bool Expired() const;

private:
    bool m_waiting = false;
    std::chrono::system_clock::time_point m_asked{};
    std::chrono::milliseconds m_limit{kTimeout};
};
