#include "kits/fileclient/FileClient.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "kits/ftpclient/FtpClient.h"
#include "platform/FileOps.h"
#include "platform/ModuleLog.h"
#include "platform/PathText.h"
#include "platform/Profile.h"
#include "platform/SpecialFolders.h"
#include "platform/TextCodec.h"

namespace kits {

std::int64_t ArgNumber(const FileClientArgs& args, std::size_t index)
{
    if (index >= args.size())
        return 0;
    const auto* number = std::get_if<std::int64_t>(&args[index]);
    return number ? *number : 0;
}

std::wstring ArgText(const FileClientArgs& args, std::size_t index)
{
    if (index >= args.size())
        return {};
    const auto* text = std::get_if<std::wstring>(&args[index]);
    return text ? *text : std::wstring();
}

namespace {

using Clock = std::chrono::steady_clock;

// Progress is passed on at most this often; the last report of a transfer always goes.
constexpr auto kProgressInterval = std::chrono::milliseconds(50);
// Seconds from 1601 (file times) to 1970.
constexpr std::int64_t kFileTimeEpochSeconds = 11644473600LL;

bool HasControlCharacter(std::wstring_view text)
{
    for (wchar_t c : text)
        if (c < 0x20 || c == 0x7F)
            return true;
    return false;
}

// A server path as the FTP client takes it: '/' separators, from the root. Empty for
// text that cannot be a path.
std::wstring ServerPath(std::wstring_view text)
{
    if (text.empty() || HasControlCharacter(text))
        return {};
    std::wstring path = platform::ToLocalSeparators(text);
    if (path.front() != L'/')
        path.insert(path.begin(), L'/');
    return path;
}

std::wstring JoinServer(const std::wstring& folder, std::wstring_view name)
{
    std::wstring path = folder;
    if (path.back() != L'/')
        path += L'/';
    return path + std::wstring(name);
}

std::int64_t Low(std::int64_t value) { return static_cast<std::int64_t>(static_cast<std::uint64_t>(value) & 0xFFFFFFFFu); }
std::int64_t High(std::int64_t value) { return static_cast<std::int64_t>(static_cast<std::uint64_t>(value) >> 32); }

bool Contains(const std::wstring& text, std::wstring_view part) { return text.find(part) != std::wstring::npos; }
bool StartsWith(const std::wstring& text, std::wstring_view part) { return text.rfind(part, 0) == 0; }

struct Operation {
    enum class Kind {
        Open, Close, List, CreateFolder, DeleteFile, DeleteFolder, RenameFile, RenameFolder, Download, Upload, ClearLock,
        ListHidden, SetAside, RemoveAside
    };
    Kind kind;
    std::wstring first;   // path, old path, address
    std::wstring second;  // new path, folder
    std::wstring user;
    std::wstring password;
    long port = 0;
    std::atomic<bool> cancelled{false};
    // An upload that replaces: the stamp of the file it may replace, and once stored,
    // of the file it stored. A download: the stamp of the file it fetched, when the
    // server named the same one before and after.
    std::optional<FtpStamp> stamp;
    // The lock tokens set when it was accepted (SetLockTokens).
    std::string lockToken;
    std::vector<std::string> endedTokens;
    // RemoveAside: the form of the files a later copy of the name holds.
    FtpFilesForm form;

    bool IsDownload() const { return kind == Kind::Download; }
    bool IsUpload() const { return kind == Kind::Upload; }
};
using OperationPtr = std::shared_ptr<Operation>;

// The done event of each operation kind.
int DoneEvent(Operation::Kind kind)
{
    switch (kind) {
    case Operation::Kind::List:
    case Operation::Kind::ListHidden: return fcevent::OnListFolderDone;
    case Operation::Kind::SetAside: return fcevent::OnRenameFolderDone;
    case Operation::Kind::RemoveAside: return fcevent::OnDeleteFolderDone;
    case Operation::Kind::CreateFolder: return fcevent::OnCreateFolderDone;
    case Operation::Kind::DeleteFile: return fcevent::OnDeleteFileDone;
    case Operation::Kind::DeleteFolder: return fcevent::OnDeleteFolderDone;
    case Operation::Kind::RenameFile: return fcevent::OnRenameFileDone;
    case Operation::Kind::RenameFolder: return fcevent::OnRenameFolderDone;
    case Operation::Kind::Download: return fcevent::OnDownloadDone;
    case Operation::Kind::Upload: return fcevent::OnUploadDone;
    case Operation::Kind::ClearLock: return fcevent::OnClearLockDone;
    case Operation::Kind::Open: return fcevent::OnSessionRejected;
    case Operation::Kind::Close: return fcevent::OnSessionClosed;
    }
    return 0;
}

// An event on its way from the worker to the creating thread.
struct PostedEvent {
    int dispId;
    FileClientArgs args;
    bool tracked;  // it reports the session's own state (see UiState::Deliver)
};

// A listing's entries travel in batches of this many: one queued call each instead of
// one per entry.
constexpr std::size_t kListBatch = 256;

// What the creating thread keeps: the sinks and the session as its events told it.
struct UiState {
    enum class Session { Closed, Opening, Open };
    std::map<DWORD, std::shared_ptr<IFileClientEvents>> sinks;
    DWORD nextCookie = 1;
    Session session = Session::Closed;
    bool released = false;  // the kit object is gone: nothing more is delivered
    // Events of queued calls not delivered yet. A sink may run a nested event loop inside
    // an event; a call that arrives meanwhile delivers the rest of an earlier batch
    // first, so every sink still sees the events in the order they happened.
    std::deque<PostedEvent> pending;

    void DeliverInOrder(std::vector<PostedEvent>& events)
    {
        for (PostedEvent& event : events)
            pending.push_back(std::move(event));
        while (!pending.empty() && !released) {
            const PostedEvent event = std::move(pending.front());
            pending.pop_front();
            Deliver(event.dispId, event.args, event.tracked);
        }
    }

    // `tracked`: the event reports the session's own state (not the refusal of a
    // second request, which leaves the session as it is).
    void Deliver(int dispId, const FileClientArgs& args, bool tracked)
    {
        if (released)
            return;
        if (tracked) {
            if (dispId == fcevent::OnSessionOpen)
                session = Session::Open;
            else if (dispId == fcevent::OnSessionRejected)
                session = Session::Closed;
            else if (dispId == fcevent::OnSessionClosed && session == Session::Open)
                session = Session::Closed;
        }
        // A sink may unadvise itself or another one while it handles the event.
        std::vector<DWORD> cookies;
        for (const auto& entry : sinks)
            cookies.push_back(entry.first);
        for (DWORD cookie : cookies) {
            const auto it = sinks.find(cookie);
            if (it == sinks.end())
                continue;
            const std::shared_ptr<IFileClientEvents> sink = it->second;
            sink->Invoke(dispId, args);
        }
    }
};

class FileClient final : public IFileClient {
public:
    FileClient() : m_context(new QObject), m_ui(std::make_shared<UiState>())
    {
        m_worker = std::thread([this] { WorkerLoop(); });
    }

    ~FileClient() override
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_stopping = true;
            for (const OperationPtr& op : m_queue)
                op->cancelled = true;
            if (m_running)
                m_running->cancelled = true;
        }
        m_wake.notify_all();
        m_worker.join();
        // Events still queued are dropped. The kit may be released from inside one of its
        // own events, so the context goes once that call has returned.
        m_ui->released = true;
        m_ui->sinks.clear();
        std::lock_guard<std::mutex> guard(m_postLock);
        if (QCoreApplication::instance())
            m_context->deleteLater();
        else
            delete m_context;
        m_context = nullptr;
    }

    DWORD Advise(std::shared_ptr<IFileClientEvents> sink) override
    {
        if (!sink)
            return 0;
        const DWORD cookie = m_ui->nextCookie++;
        m_ui->sinks[cookie] = std::move(sink);
        return cookie;
    }

    void Unadvise(DWORD cookie) override { m_ui->sinks.erase(cookie); }

    void SetSecurityMode(long mode) override { m_securityMode = mode; }
    long SecurityMode() const override { return m_securityMode; }

    void OpenSession(std::wstring_view address, long port, std::wstring_view user, std::wstring_view password) override
    {
        if (m_ui->session != UiState::Session::Closed) {
            Post(fcevent::OnSessionRejected, {std::int64_t{fcerror::InProgress}}, false);
            return;
        }
        auto op = MakeOperation(Operation::Kind::Open, address, {});
        op->port = port;
        op->user = user;
        op->password = password;
        m_ui->session = UiState::Session::Opening;
        Enqueue(std::move(op));
    }

    void CloseSession() override
    {
        if (m_ui->session == UiState::Session::Closed)
            return;
        CancelWhere([](const Operation&) { return true; });
        m_ui->session = UiState::Session::Closed;
        Enqueue(MakeOperation(Operation::Kind::Close, {}, {}));
    }

    BOOL ListFolder(std::wstring_view folder) override { return Accept(Operation::Kind::List, folder, {}); }
    BOOL CreateFolder(std::wstring_view folder) override { return Accept(Operation::Kind::CreateFolder, folder, {}); }
    BOOL DeleteFile(std::wstring_view file) override { return Accept(Operation::Kind::DeleteFile, file, {}); }
    BOOL DeleteFolder(std::wstring_view folder) override { return Accept(Operation::Kind::DeleteFolder, folder, {}); }
    BOOL RenameFile(std::wstring_view from, std::wstring_view to) override
    {
        return Accept(Operation::Kind::RenameFile, from, to);
    }
    BOOL RenameFolder(std::wstring_view from, std::wstring_view to) override
    {
        return Accept(Operation::Kind::RenameFolder, from, to);
    }
    BOOL Download(std::wstring_view serverFile, std::wstring_view localFolder, BOOL) override
    {
        if (localFolder.empty() || !platform::IsSafeName(platform::FileNameOf(serverFile)))
            return FALSE;
        return Accept(Operation::Kind::Download, serverFile, localFolder);
    }
    BOOL Upload(std::wstring_view localFile, std::wstring_view serverFolder, BOOL) override
    {
        if (localFile.empty() || !platform::IsSafeName(platform::FileNameOf(localFile)))
            return FALSE;
        return Accept(Operation::Kind::Upload, localFile, serverFolder);
    }
    BOOL UploadReplacing(std::wstring_view localFile, std::wstring_view serverFolder, std::int64_t size,
                         std::int64_t modified) override
    {
        if (localFile.empty() || !platform::IsSafeName(platform::FileNameOf(localFile)) || size < -1)
            return FALSE;
        return Accept(Operation::Kind::Upload, localFile, serverFolder, FtpStamp{size, modified});
    }

    void SetLockTokens(std::wstring_view token, const std::vector<std::wstring>& ended) override
    {
        m_lockToken = platform::ToUtf8(token);
        m_endedTokens.clear();
        for (const std::wstring& each : ended)
            m_endedTokens.push_back(platform::ToUtf8(each));
    }
    BOOL ClearEndedLock(std::wstring_view name) override { return Accept(Operation::Kind::ClearLock, name, {}); }
    BOOL ListHiddenEntries(std::wstring_view folder) override { return Accept(Operation::Kind::ListHidden, folder, {}); }
    BOOL SetAsideFolder(std::wstring_view name, std::wstring_view hidden) override
    {
        return Accept(Operation::Kind::SetAside, name, hidden);
    }
    BOOL RemoveAsideFolder(std::wstring_view name, std::wstring_view hidden,
                           std::function<bool(const std::vector<std::wstring>& names)> form) override
    {
        return Accept(Operation::Kind::RemoveAside, name, hidden, std::nullopt, std::move(form));
    }

    void CancelDownload() override { CancelWhere([](const Operation& op) { return op.IsDownload(); }); }
    void CancelUpload() override { CancelWhere([](const Operation& op) { return op.IsUpload(); }); }

private:
    // ---- creating thread ----

    static OperationPtr MakeOperation(Operation::Kind kind, std::wstring_view first, std::wstring_view second)
    {
        auto op = std::make_shared<Operation>();
        op->kind = kind;
        op->first = first;
        op->second = second;
        return op;
    }

    BOOL Accept(Operation::Kind kind, std::wstring_view first, std::wstring_view second,
                std::optional<FtpStamp> stamp = std::nullopt, FtpFilesForm form = {})
    {
        if (m_ui->session != UiState::Session::Open)
            return FALSE;
        using Kind = Operation::Kind;
        std::wstring a, b;
        switch (kind) {
        case Kind::RenameFile:
        case Kind::RenameFolder:
        case Kind::SetAside:
        case Kind::RemoveAside:
            a = ServerPath(first);
            b = ServerPath(second);
            break;
        case Kind::Download:  // server file, local folder
            a = ServerPath(first);
            b = HasControlCharacter(second) ? std::wstring() : std::wstring(second);
            break;
        case Kind::Upload:  // local file, server folder
            a = HasControlCharacter(first) ? std::wstring() : std::wstring(first);
            b = ServerPath(second);
            break;
        default:
            a = ServerPath(first);
            b = L"-";
            break;
        }
        if (a.empty() || b.empty())
            return FALSE;
        OperationPtr op = MakeOperation(kind, a, b);
        op->stamp = stamp;
        op->form = std::move(form);
        op->lockToken = m_lockToken;
        op->endedTokens = m_endedTokens;
        Enqueue(std::move(op));
        return TRUE;
    }

    void Enqueue(OperationPtr op)
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_queue.push_back(std::move(op));
        }
        m_wake.notify_one();
    }

    template <typename Match>
    void CancelWhere(Match match)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (const OperationPtr& op : m_queue)
            if (match(*op))
                op->cancelled = true;
        if (m_running && match(*m_running))
            m_running->cancelled = true;
    }

    // ---- any thread ----

    void Post(int dispId, FileClientArgs args, bool tracked = true)
    {
        std::vector<PostedEvent> events;
        events.push_back({dispId, std::move(args), tracked});
        PostAll(std::move(events));
    }

    // Several events in one queued call, delivered in their order.
    void PostAll(std::vector<PostedEvent> events)
    {
        std::lock_guard<std::mutex> guard(m_postLock);
        if (!m_context || events.empty())
            return;
        QMetaObject::invokeMethod(
            m_context, [ui = m_ui, events = std::move(events)]() mutable { ui->DeliverInOrder(events); },
            Qt::QueuedConnection);
    }

    // ---- worker thread ----

    void WorkerLoop()
    {
        m_ftp.SetCancelCheck([this] {
            std::lock_guard<std::mutex> guard(m_lock);
            return m_stopping || (m_running && m_running->cancelled);
        });
        for (;;) {
            OperationPtr op;
            {
                std::unique_lock<std::mutex> guard(m_lock);
                m_wake.wait(guard, [this] { return m_stopping || !m_queue.empty(); });
                if (m_stopping)
                    break;
                op = m_queue.front();
                m_queue.pop_front();
                m_running = op;
            }
            Run(*op);
            std::lock_guard<std::mutex> guard(m_lock);
            m_running.reset();
        }
        m_ftp.Disconnect();
    }

    // `why`: the kit's own words for a failure of this operation (empty: none), which the
    // event carries after its code, so that a box can say what the server or a lock did.
    void Done(const Operation& op, int code, const std::wstring& why = {})
    {
        if ((op.kind == Operation::Kind::Download || op.kind == Operation::Kind::Upload) &&
            code == fcerror::Success && op.stamp) {
            Post(DoneEvent(op.kind), {std::int64_t{code}, Low(op.stamp->size), High(op.stamp->size),
                                      Low(op.stamp->modified), High(op.stamp->modified)});
            return;
        }
        if (code != fcerror::Success && !why.empty()) {
            Post(DoneEvent(op.kind), {std::int64_t{code}, why});
            return;
        }
        Post(DoneEvent(op.kind), {std::int64_t{code}});
    }

    void Run(Operation& op)
    {
        if (op.kind == Operation::Kind::Close) {
            m_ftp.Disconnect();
            m_open = false;
            Post(fcevent::OnSessionClosed, {std::int64_t{0}});
            return;
        }
        if (op.cancelled) {
            Done(op, fcerror::UserBreak);
            return;
        }
        if (op.kind == Operation::Kind::Open) {
            OpenSession(op);
            return;
        }
        if (!m_open) {
            Done(op, fcerror::NotConnected);
            return;
        }
        m_ftp.SetLockTokens(op.lockToken, op.endedTokens);
        // Words the kit has after this operation are this operation's.
        m_ftp.ClearLastError();
        const int code = Perform(op);
        const std::wstring why = m_ftp.LastError();
        if (code == fcerror::Success) {
            Done(op, code);
        } else if (op.cancelled) {
            Done(op, fcerror::UserBreak, why);  // what the stopped call waited on
        } else if (ConnectionLost()) {
            Done(op, fcerror::BrokenConnection, why);
            m_ftp.Disconnect();
            m_open = false;
            Post(fcevent::OnSessionClosed, {std::int64_t{fcerror::BrokenConnection}});
        } else {
            Done(op, code, why);
        }
    }

    void OpenSession(Operation& op)
    {
        std::wstring user = op.user;
        std::wstring password = op.password;
        if (user.empty()) {
            // The account of the file server lives in the kit's settings, not in code.
            const std::wstring settings =
                platform::SpecialFolderW(platform::Folder::CommonSettings) + L"/FileClient/fileclient.ini";
            user = platform::ReadProfileString(settings, L"Account", L"User");
            password = platform::ReadProfileString(settings, L"Account", L"Password");
        }
        const bool ok = op.port > 0 && op.port <= 65535 && m_ftp.Connect(op.first, static_cast<int>(op.port), user, password);
        std::fill(password.begin(), password.end(), L'\0');
        std::fill(op.password.begin(), op.password.end(), L'\0');
        if (ok) {
            m_open = true;
            KeepPartRecords();
            Post(fcevent::OnSessionOpen, {});
            return;
        }
        int code = fcerror::BrokenConnection;
        if (op.cancelled)
            code = fcerror::UserBreak;
        else if (Contains(m_ftp.LastError(), L"530") || Contains(m_ftp.LastError(), L"Access denied"))
            code = fcerror::AccessDenied;
        else if (op.port <= 0 || op.port > 65535)
            code = fcerror::IllegalOperation;
        Post(fcevent::OnSessionRejected, {std::int64_t{code}});
    }

    // Every store of the session records its part file and lock in this account's own
    // data folder, and what stores of this account cut short left on this server (a
    // killed program, a lost connection) is removed before the session's work begins.
    void KeepPartRecords() { m_ftp.KeepRecordsInAccountFolder(); }

    // After a failed command: true when the control connection is gone for good.
    bool ConnectionLost()
    {
        if (!m_ftp.IsConnected())
            return true;
        // The failed command may have cost the connection; one cheap command tells.
        return !m_ftp.ChangeRemoteDir(L"/") && !m_ftp.IsConnected();
    }

    int Perform(Operation& op)
    {
        using Kind = Operation::Kind;
        switch (op.kind) {
        case Kind::List: return List(op, false);
        case Kind::ListHidden: return List(op, true);
        case Kind::SetAside:
            switch (m_ftp.SetAside(op.first, op.second)) {
            case FtpStore::Stored: return fcerror::Success;
            case FtpStore::NameTaken: return fcerror::ServerNameTaken;
            case FtpStore::Failed: break;
            }
            return NotThereOr(op.first, fcerror::CannotRenameServerFolder);
        case Kind::RemoveAside:
            switch (m_ftp.RemoveAside(op.first, op.second, op.form)) {
            case FtpStore::Stored: return fcerror::Success;
            case FtpStore::NameTaken: return fcerror::ServerNameFree;
            case FtpStore::Failed: break;
            }
            return NotThereOr(op.second, fcerror::CannotDeleteServerFolder);
        case Kind::CreateFolder: return m_ftp.CreateRemoteDir(op.first) ? 0 : fcerror::CannotCreateServerFolder;
        case Kind::DeleteFile: return m_ftp.DeleteRemoteFile(op.first) ? 0 : fcerror::CannotDeleteServerFile;
        case Kind::DeleteFolder:
            if (m_ftp.DeleteTree(op.first) && m_ftp.RemoveRemoteDir(op.first))
                return fcerror::Success;
            return NotThereOr(op.first, fcerror::CannotDeleteServerFolder);
        case Kind::RenameFile: return Renamed(op, fcerror::CannotRenameServerFile);
        case Kind::RenameFolder: {
            const int code = Renamed(op, fcerror::CannotRenameServerFolder);
            return code == fcerror::CannotRenameServerFolder ? NotThereOr(op.first, code) : code;
        }
        case Kind::Download: return Download(op);
        case Kind::Upload: return Upload(op);
        case Kind::ClearLock:
            switch (m_ftp.ClearEndedLock(op.first)) {
            case FtpStore::Stored: return fcerror::Success;
            case FtpStore::NameTaken: return fcerror::ServerNameTaken;
            case FtpStore::Failed: break;
            }
            return fcerror::CannotDeleteServerFolder;
        case Kind::Open:
        case Kind::Close: break;
        }
        return fcerror::IllegalOperation;
    }

    // After a failed folder step: ServerNotThere only when the folder above lists no
    // such name; any other answer (a refusal, a listing that fails) stays a failure.
    int NotThereOr(const std::wstring& path, int failure)
    {
        const std::optional<bool> there = m_ftp.EntryThere(path);
        if (there == false)
            return fcerror::ServerNotThere;
        return failure;
    }

    // A rename takes only a free name.
    int Renamed(Operation& op, int failure)
    {
        switch (m_ftp.RenameRemoteFile(op.first, op.second)) {
        case FtpStore::Stored: return fcerror::Success;
        case FtpStore::NameTaken: return fcerror::ServerNameTaken;
        case FtpStore::Failed: break;
        }
        return failure;
    }

    int List(Operation& op, bool hidden)
    {
        auto entries = hidden ? m_ftp.ListStoreEntries(op.first) : m_ftp.List(op.first);
        if (!entries)
            return fcerror::CannotGetServerFileInfo;
        std::vector<PostedEvent> batch;
        for (FtpEntry& entry : *entries) {
            const std::int64_t fileTime =
                entry.modified > 0 ? (entry.modified + kFileTimeEpochSeconds) * 10000000LL : 0;
            FileClientArgs args;
            args.reserve(6);
            args.emplace_back(std::move(entry.name));
            for (std::int64_t number : {std::int64_t{entry.isFolder ? 1 : 0}, Low(entry.size), High(entry.size),
                                        Low(fileTime), High(fileTime)})
                args.emplace_back(number);
            batch.push_back({fcevent::OnHaveListItem, std::move(args), true});
            if (batch.size() == kListBatch)
                PostAll(std::exchange(batch, {}));
        }
        PostAll(std::move(batch));
        return fcerror::Success;
    }

    // A progress callback that passes reports on at a bounded rate and stops the
    // transfer once it is cancelled.
    struct Reported {
        std::int64_t done = -1;
        std::int64_t total = -1;
        Clock::time_point when;
    };

    FtpProgress ProgressOf(Operation& op, int event, Reported& last)
    {
        return [this, &op, event, &last](std::int64_t done, std::int64_t total) {
            if (op.cancelled)
                return false;
            const auto now = Clock::now();
            if (done != last.done && now - last.when >= kProgressInterval) {
                last = {done, total, now};
                Post(event, {Low(done), High(done), Low(total), High(total)});
            }
            return true;
        };
    }

    // The whole size, unless that was the last report.
    void FinalProgress(int event, std::int64_t size, const Reported& last)
    {
        if (last.done != size || last.total != size)
            Post(event, {Low(size), High(size), Low(size), High(size)});
    }

    int Download(Operation& op)
    {
        const std::wstring name(platform::FileNameOf(op.first));
        std::string folder = platform::ToUtf8(op.second);
        struct stat st{};
        if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || ::access(folder.c_str(), W_OK) != 0)
            return fcerror::CannotCreateClientFile;
        std::wstring local = op.second;
        if (local.back() != L'/')
            local += L'/';
        local += name;
        Reported last;
        // The stamp of what was fetched: named alike before and after, it is the file's.
        // Its bytes are the copy's: the file is read from the server once, by the download.
        const std::optional<FtpStamp> before = m_ftp.FileStampOfCopy(op.first, std::wstring());
        if (m_ftp.GetFile(op.first, local, ProgressOf(op, fcevent::OnDownloadProgress, last))) {
            const std::optional<FtpStamp> after = before ? m_ftp.FileStampOfCopy(op.first, local) : std::nullopt;
            if (after && after->size == before->size && after->modified == before->modified)
                op.stamp = after;
            struct stat done{};
            FinalProgress(fcevent::OnDownloadProgress,
                          ::stat(platform::ToUtf8(local).c_str(), &done) == 0 ? done.st_size : 0, last);
            return fcerror::Success;
        }
        const std::wstring& error = m_ftp.LastError();
        if (StartsWith(error, L"cannot create"))
            return fcerror::CannotCreateClientFile;
        if (StartsWith(error, L"cannot write"))
            return fcerror::CannotWriteClientFile;
        if (StartsWith(error, L"cannot replace"))
            return fcerror::CannotRenameClientTemp;
        return fcerror::CannotOpenServerFile;
    }

    int Upload(Operation& op)
    {
        struct stat st{};
        const std::string local = platform::ToUtf8(op.first);
        if (::stat(local.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(local.c_str(), R_OK) != 0)
            return fcerror::CannotOpenClientFile;
        const std::wstring remote = JoinServer(op.second, platform::FileNameOf(op.first));
        const auto localError = [this] {
            return StartsWith(m_ftp.LastError(), L"cannot read") || StartsWith(m_ftp.LastError(), L"cannot open");
        };
        Reported last;
        // A file of the caller's own: whatever the server holds under the name now.
        if (op.stamp && op.stamp->size < 0)
            op.stamp = m_ftp.FileStamp(remote);
        const auto store = [&] {
            const FtpProgress progress = ProgressOf(op, fcevent::OnUploadProgress, last);
            return op.stamp ? m_ftp.ReplaceFile(op.first, remote, *op.stamp, progress)
                            : m_ftp.PutFile(op.first, remote, progress);
        };
        FtpStore stored = store();
        if (stored == FtpStore::Failed && !op.stamp && !localError() && !op.cancelled) {
            // The kit stores into folders that do not exist yet (a new submission's
            // folder): the missing levels are made and the file is sent once more. A
            // cancelled upload is not sent again.
            MakeServerFolders(op.second);
            stored = store();
        }
        switch (stored) {
        case FtpStore::Stored:
            FinalProgress(fcevent::OnUploadProgress, st.st_size, last);
            op.stamp = m_ftp.FileStampOfCopy(remote, op.first);
            return fcerror::Success;
        case FtpStore::NameTaken: return fcerror::ServerNameTaken;
        case FtpStore::Failed: break;
        }
        return localError() ? fcerror::CannotReadClientFile : fcerror::CannotCreateServerFile;
    }

    // Every level of a server folder, from the root down; a level that exists is left.
    void MakeServerFolders(const std::wstring& folder)
    {
        std::wstring path;
        std::size_t start = 0;
        while (start < folder.size()) {
            std::size_t end = folder.find(L'/', start);
            if (end == std::wstring::npos)
                end = folder.size();
            if (end > start) {
                path += L'/';
                path += folder.substr(start, end - start);
                m_ftp.CreateRemoteDir(path);
            }
            start = end + 1;
        }
    }

    // Creating thread.
    QObject* m_context;
    std::shared_ptr<UiState> m_ui;
    long m_securityMode = 0;
    std::string m_lockToken;
    std::vector<std::string> m_endedTokens;

    // Shared.
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<OperationPtr> m_queue;
    OperationPtr m_running;
    bool m_stopping = false;
    std::mutex m_postLock;

    // Worker thread.
    FtpClient m_ftp;
    bool m_open = false;
    std::thread m_worker;
};

}  // namespace

std::shared_ptr<IFileClient> CreateFileClient(std::wstring_view progId)
{
    if (!platform::EqualNoCase(progId, kFileClientProgId) || !QCoreApplication::instance())
        return nullptr;
    return std::make_shared<FileClient>();
}

}  // namespace kits
