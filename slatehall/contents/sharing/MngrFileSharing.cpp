#include "slatehall/contents/sharing/MngrFileSharing.h"

#include <algorithm>
#include <cwchar>
#include <filesystem>
#include <utility>

#include "platform/FieldLine.h"
#include "platform/Format.h"
#include "platform/ModuleLog.h"
#include "platform/PathText.h"
#include "platform/TextCodec.h"
#include "platform/ui/ModalService.h"
#include "slatehall/engine/settings/BoardFolders.h"

namespace {

using Clock = std::chrono::steady_clock;

std::mutex g_clockLock;
RetryClock g_clock;

Clock::time_point RetryNow()
{
    std::lock_guard lock(g_clockLock);
    return g_clock ? g_clock() : Clock::now();
}

// Per role: the program's window and process id, and whether the failure box is open.
std::atomic<std::int32_t> g_programWindow[2];
std::atomic<pid_t> g_programProcess[2];
std::atomic<bool> g_failBoxOpen{false};

void Log(const std::wstring& text) { platform::LogWriteln(1, L"%s", text.c_str()); }

std::wstring FileNamePart(const std::wstring& path) { return std::wstring(platform::FileNameOf(path)); }

std::wstring FolderPart(const std::wstring& path)
{
    const std::wstring name = FileNamePart(path);
    return path.substr(0, path.size() - name.size());
}

// The program takes a transfer as one line of comma-separated fields: a file whose path
// holds a comma (or a control character) cannot be named on it and is refused, never
// sent as fields it does not mean.
bool CanBeCarried(const stTRANSFILE_LIST* entry)
{
    if (entry && platform::IsFieldText(entry->file))
        return true;
    Log(platform::FormatW(L"===== CMngrFileSharing : %s cannot be named to the program, refused",
                          entry ? entry->file : L""));
    return false;
}

}  // namespace

bool SetTransFileField(wchar_t (&field)[260], const wchar_t* text)
{
    const std::size_t length = text ? std::wcslen(text) : 0;
    if (length >= 260)
        return false;
    std::wmemcpy(field, text ? text : L"", length);
    field[length] = 0;
    return true;
}

std::chrono::milliseconds RetryPolicy::DelayAfter(int failures) const
{
    std::chrono::milliseconds delay = firstDelay;
    for (int i = 1; i < failures && delay < maxDelay; ++i)
        delay *= 2;
    return std::min(delay, maxDelay);
}

void SetRetryClock(RetryClock clock)
{
    std::lock_guard lock(g_clockLock);
    g_clock = std::move(clock);
}

CMngrFileSharing::CMngrFileSharing() : QWidget(nullptr), MessageWindow(this) {}

CMngrFileSharing::~CMngrFileSharing() { OnDestroyLink(); }

HWND CMngrFileSharing::ProgramWindow(int role) { return HWND(g_programWindow[role & 1].load()); }
pid_t CMngrFileSharing::ProgramProcess(int role) { return g_programProcess[role & 1].load(); }

std::wstring CMngrFileSharing::ServerFolder(unsigned roomId)
{
    return platform::FormatW(L"\\%s\\%s\\%d\\%s\\", L"DocFiles", L"sharedata", static_cast<int>(roomId), L"Temp1");
}

BOOL CMngrFileSharing::Create(QWidget* ownerWidget, HWND ownerWindow, int role, IFileSharingOwner* owner)
{
    if (m_created)
        return FALSE;
    m_role = role == kRoleUpload ? kRoleUpload : kRoleDownload;
    m_owner = owner;
    m_ownerWindow = ownerWindow;
    Log(platform::FormatW(L"CMngrFileSharing::Create : %d", m_role == kRoleUpload ? 1 : 2));
    g_programWindow[m_role] = 0;
    g_programProcess[m_role] = 0;
    setParent(ownerWidget);
    platform::SetDlgCtrlID(this, kWindowId);
    hide();
    m_stop = false;
    m_created = true;
    m_sendWorker = std::thread([this] { ContentSendWorker(); });
    m_transferWorker = std::thread([this] { TransferWorker(); });
    return TRUE;
}

bool CMngrFileSharing::IsRunning() const { return m_process.Id() > 0 && m_peer.load() != 0; }
HWND CMngrFileSharing::PeerWindow() const { return HWND(m_peer.load()); }

void CMngrFileSharing::SetRetryPolicy(const RetryPolicy& policy)
{
    std::lock_guard lock(m_lock);
    m_retry = policy;
}

std::vector<stTRANSFILE_LIST> CMngrFileSharing::QueueSnapshot() const
{
    std::lock_guard lock(m_lock);
    std::vector<stTRANSFILE_LIST> out;
    for (const Queued& q : m_queue)
        out.push_back(*q.entry);
    return out;
}

int CMngrFileSharing::FailureCount(const std::wstring& file) const
{
    std::lock_guard lock(m_lock);
    for (const Queued& q : m_queue)
        if (file == q.entry->file)
            return q.failures;
    return -1;
}

LRESULT CMngrFileSharing::Send(std::uint8_t command, const std::wstring& text)
{
    const HWND peer = PeerWindow();
    if (!peer)
        return 0;
    return SendFSharingBlock(peer, GetSafeHwnd(), MakeFSharingBlock(command, text), kSendTimeoutMs);
}

int CMngrFileSharing::StartFileSharing()
{
    Log(L"CMngrFileSharing::StartFileSharing");
    if (const pid_t known = g_programProcess[m_role].load()) {
        m_process.Attach(known);
        if (const HWND program = ProgramWindow(m_role))
            SendFSharingBlock(program, GetSafeHwnd(),
                              MakeFSharingBlock(fscmd::Attach, std::to_wstring(GetSafeHwnd().Value())),
                              kSendTimeoutMs);
        else
            platform::SetTimer(GetSafeHwnd(), 1, 100);
        return 1;
    }
    if (!m_owner)
        return 0;
    const std::wstring program = m_owner->MovableProgramFolder() + L"VarskFSharing";
    std::wstring arguments;
    if (!platform::JoinFieldLine({std::to_wstring(GetSafeHwnd().Value()), m_owner->FileServerHost(),
                                  std::to_wstring(m_owner->FileServerPort()), std::to_wstring(m_role), L"0", L"0"},
                                 false, arguments)) {
        Log(platform::FormatW(L"===== CMngrFileSharing : the file server %s cannot be named to the program",
                              m_owner->FileServerHost().c_str()));
        return 0;
    }
    if (!m_process.Run(program, arguments))
        return 0;
    g_programProcess[m_role] = m_process.Id();
    return 1;
}

int CMngrFileSharing::EndFileSharing()
{
    if (!IsRunning())
        return 0;
    Send(fscmd::End, L"");
    m_peer = 0;
    std::vector<Queued> dropped;
    {
        std::lock_guard lock(m_lock);
        dropped.swap(m_queue);
        m_currentUpload = nullptr;
        m_currentDownload = nullptr;
    }
    return 1;
}

void CMngrFileSharing::OnDestroyLink()
{
    if (m_process.Id() > 0) {
        EndFileSharing();
        m_process.Terminate();
        g_programProcess[m_role] = 0;
        g_programWindow[m_role] = 0;
    }
    {
        std::lock_guard lock(m_stopLock);
        m_stop = true;
    }
    m_stopSignal.notify_all();
    // Each worker waits at most 10 ms between passes and sends with a bounded wait, so
    // both end promptly; they are joined so that neither outlives the queue.
    if (m_transferWorker.joinable())
        m_transferWorker.join();
    if (m_sendWorker.joinable())
        m_sendWorker.join();
}

bool CMngrFileSharing::WaitStop(std::chrono::milliseconds wait)
{
    std::unique_lock lock(m_stopLock);
    return m_stopSignal.wait_for(lock, wait, [this] { return m_stop; });
}

// ---- queue operations (user-interface thread) ------------------------------------------

void CMngrFileSharing::ShowFileTransProgress(int kind, int raise, int show)
{
    Log(platform::FormatW(L"===== CMngrFileSharing::ShowFileTransProgress : %d, %d", kind, raise));
    if (m_owner)
        m_owner->UpdateTransferCount(kind, raise ? 1 : -1, show);
}

int CMngrFileSharing::AddTransfer(std::unique_ptr<stTRANSFILE_LIST>& entry)
{
    if (m_role != kRoleUpload || !entry || !IsRunning() || !CanBeCarried(entry.get()))
        return 0;
    const bool show = entry->show != 0;
    const std::wstring file = entry->file;
    {
        std::lock_guard lock(m_lock);
        m_queue.push_back(Queued{std::move(entry)});
    }
    if (show) {
        ShowFileTransProgress(0, 1, 1);
        PromoteTransfer(file);
    }
    return 1;
}

int CMngrFileSharing::AddTransfers(std::vector<std::unique_ptr<stTRANSFILE_LIST>>& entries)
{
    if (m_role != kRoleUpload || !IsRunning())
        return 0;
    std::wstring lastShown;
    int shown = 0;
    {
        std::lock_guard lock(m_lock);
        for (auto& entry : entries) {
            if (!entry || !CanBeCarried(entry.get()))
                continue;
            if (entry->show) {
                lastShown = entry->file;
                ++shown;
            }
            m_queue.push_back(Queued{std::move(entry)});
        }
    }
    entries.clear();
    for (int i = 0; i < shown; ++i)
        ShowFileTransProgress(0, 1, 1);
    if (!lastShown.empty())
        PromoteTransfer(lastShown);
    return 1;
}

int CMngrFileSharing::PromoteTransfer(const std::wstring& file)
{
    int lowered = 0;
    int raised = 0;
    bool matched = false;
    {
        std::lock_guard lock(m_lock);
        int found = -1;
        for (std::size_t i = 0; i < m_queue.size(); ++i) {
            stTRANSFILE_LIST& e = *m_queue[i].entry;
            const bool same = file == e.file;
            if (e.show && !same) {
                e.show = 0;
                ++lowered;
            }
            if (same && found < 0) {
                found = static_cast<int>(i);
                if (!e.show) {
                    e.show = 1;
                    ++raised;
                }
            }
        }
        if (found >= 0) {
            matched = true;
            if (m_queue[found].entry->state == 0 && found > 0) {
                const std::size_t target = m_queue.front().entry->state == 0 ? 0 : 1;
                if (static_cast<std::size_t>(found) != target) {
                    Queued moved = std::move(m_queue[found]);
                    m_queue.erase(m_queue.begin() + found);
                    m_queue.insert(m_queue.begin() + static_cast<std::ptrdiff_t>(target), std::move(moved));
                }
            }
        }
    }
    for (int i = 0; i < raised; ++i)
        ShowFileTransProgress(0, 1, 1);
    for (int i = 0; i < lowered; ++i)
        ShowFileTransProgress(0, 0, 1);
    return matched ? 0 : 1;
}

void CMngrFileSharing::PlaceShown(std::unique_ptr<stTRANSFILE_LIST> entry)
{
    const std::size_t target = !m_queue.empty() && m_queue.front().entry->state != 0 ? 1 : 0;
    m_queue.insert(m_queue.begin() + static_cast<std::ptrdiff_t>(std::min(target, m_queue.size())),
                   Queued{std::move(entry)});
}

int CMngrFileSharing::AddDownload(std::unique_ptr<stTRANSFILE_LIST>& entry)
{
    if (m_role != kRoleDownload || !entry || !IsRunning() || !CanBeCarried(entry.get()))
        return 0;
    int raised = 0;
    int lowered = 0;
    bool accepted = true;
    {
        std::lock_guard lock(m_lock);
        int match = -1;
        for (std::size_t i = 0; i < m_queue.size(); ++i)
            if (std::wcscmp(m_queue[i].entry->name, entry->file) == 0) {
                match = static_cast<int>(i);
                break;
            }
        const auto clearOthers = [&] {
            for (Queued& q : m_queue)
                if (q.entry->show) {
                    q.entry->show = 0;
                    ++lowered;
                }
        };
        if (match < 0) {
            if (m_queue.empty() || !entry->show) {
                const bool countedWithoutShow = m_queue.empty() && !entry->show;
                if (entry->show || countedWithoutShow)
                    ++raised;
                m_queue.push_back(Queued{std::move(entry)});
                m_queue.back().countedWithoutShow = countedWithoutShow;
            } else {
                clearOthers();
                ++raised;
                PlaceShown(std::move(entry));
            }
        } else if (entry->show) {
            if (match > 1) {
                m_queue.erase(m_queue.begin() + match);
                clearOthers();
                ++raised;
                PlaceShown(std::move(entry));
            } else {
                Queued& q = m_queue[match];
                if (!q.entry->show) {
                    q.entry->show = 1;
                    if (!std::exchange(q.countedWithoutShow, false))
                        ++raised;
                }
                accepted = false;
            }
        } else {
            accepted = false;
        }
    }
    for (int i = 0; i < raised; ++i)
        ShowFileTransProgress(1, 1, 1);
    for (int i = 0; i < lowered; ++i)
        ShowFileTransProgress(1, 0, 1);
    return accepted ? 1 : 0;
}

int CMngrFileSharing::CancelByName(const std::wstring& name, int kind)
{
    std::vector<Queued> removed;
    {
        std::lock_guard lock(m_lock);
        for (auto it = m_queue.begin(); it != m_queue.end();) {
            const stTRANSFILE_LIST& e = *it->entry;
            const std::wstring contentName = FileNamePart(e.content);
            const bool match = !contentName.empty() ? contentName == name || FileNamePart(e.file) == name
                                                    : FileNamePart(e.file) == name;
            if (match) {
                if (it->entry.get() == m_currentUpload)
                    m_currentUpload = nullptr;
                if (it->entry.get() == m_currentDownload)
                    m_currentDownload = nullptr;
                removed.push_back(std::move(*it));
                it = m_queue.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const Queued& q : removed)
        if (q.Counted())
            ShowFileTransProgress(kind, 0, 1);
    return removed.empty() ? 0 : 1;
}

int CMngrFileSharing::CancelTransfer(const std::wstring& name)
{
    return m_role == kRoleUpload ? CancelByName(name, 0) : 0;
}

int CMngrFileSharing::CancelDownload(const std::wstring& name)
{
    return m_role == kRoleDownload ? CancelByName(name, 1) : 0;
}

// ---- workers ---------------------------------------------------------------------------

void CMngrFileSharing::TransferWorker()
{
    while (!WaitStop(std::chrono::milliseconds(10))) {
        if (!IsRunning() || !m_owner)
            continue;
        const std::wstring serverFolder = ServerFolder(m_owner->RoomId());
        std::uint8_t command = 0;
        std::wstring text;
        bool refused = false;
        bool refusedCounted = false;
        {
            std::lock_guard lock(m_lock);
            if (m_queue.empty())
                continue;
            Queued& first = m_queue.front();
            stTRANSFILE_LIST& e = *first.entry;
            if (e.state != 0 || RetryNow() < first.notBefore)
                continue;
            // Each field goes whole or the transfer does not go: a field that holds
            // the separator would reach the program as other fields. (Entries are
            // checked as they are queued; this holds for any way one gets here.)
            const std::wstring serverFile = serverFolder + FileNamePart(e.file);
            const std::wstring localFolder = FolderPart(e.file);
            refused = m_role == kRoleUpload
                          ? !platform::JoinFieldLine({e.file, e.file, serverFolder, L"1"}, true, text)
                          : !platform::JoinFieldLine({L"0", serverFile, localFolder, L"0"}, true, text);
            if (refused) {
                Log(platform::FormatW(L"Transfer Refused : %s", e.file));
                refusedCounted = first.Counted();
                m_queue.erase(m_queue.begin());
            } else if (m_role == kRoleUpload) {
                e.state = 1;
                command = fscmd::Upload;
            } else {
                const std::wstring transfer = platform::FormatW(L"%s,%s,", serverFile.c_str(), localFolder.c_str());
                SetTransFileField(e.transfer, transfer.c_str());
                e.state = 1;
                command = fscmd::Download;
            }
        }
        if (refused) {
            if (refusedCounted)
                ShowFileTransProgress(m_role == kRoleUpload ? 0 : 1, 0, 1);
            continue;
        }
        // Sent without the queue lock: the program's reports take it on the
        // user-interface thread while this send waits.
        if (m_role == kRoleUpload)
            GetBoardFolder();
        Send(command, text);
    }
}

void CMngrFileSharing::ContentSendWorker()
{
    while (!WaitStop(std::chrono::milliseconds(10))) {
        std::unique_ptr<stTRANSFILE_LIST> done;
        bool counted = false;
        {
            std::lock_guard lock(m_lock);
            for (auto it = m_queue.begin(); it != m_queue.end(); ++it)
                if (it->entry->state == 3) {
                    counted = it->Counted();
                    done = std::move(it->entry);
                    m_queue.erase(it);
                    break;
                }
        }
        if (!done)
            continue;
        if (counted)
            ShowFileTransProgress(m_role == kRoleUpload ? 0 : 1, 0, 1);
        if (m_role == kRoleUpload)
            FinishUpload(std::move(done));
        else
            FinishDownload(std::move(done));
    }
}

void CMngrFileSharing::FinishUpload(std::unique_ptr<stTRANSFILE_LIST> entry)
{
    const std::wstring content = FileNamePart(entry->content);
    const std::wstring name = FileNamePart(entry->name);
    const std::wstring file = FileNamePart(entry->file);
    if (m_owner) {
        const int project = m_owner->ProjectId();
        const std::wstring extension = [&] {
            const std::size_t dot = content.rfind(L'.');
            return dot == std::wstring::npos ? std::wstring() : content.substr(dot + 1);
        }();
        if (!(project == 2000 && platform::EqualNoCase(extension, L"sym")))
            m_owner->DocShareFileInsert(content, name, file);
        if (entry->show)
            m_owner->DocShareFileSelect(file);
        if (project != 2000)
            m_owner->SendContentPacket(
                platform::FormatW(L"%d%c%s%c%s%c%s", entry->show, 1, content.c_str(), 1, name.c_str(), 1, file.c_str()));
    }
    Log(platform::FormatW(L"SendContent : %s", name.c_str()));
}

void CMngrFileSharing::FinishDownload(std::unique_ptr<stTRANSFILE_LIST> entry)
{
    Log(platform::FormatW(L"FinishedFileDownload : %s", entry->name));
    // The entry waits here until the user-interface thread hands it to the owner: the
    // worker never waits for that thread, and a busy thread loses no download.
    bool first = false;
    {
        std::lock_guard lock(m_lock);
        first = m_finishedDownloads.empty();
        m_finishedDownloads.push_back(std::move(entry));
    }
    if (first)
        platform::PostMessage(GetSafeHwnd(), WM_FSHARING_FINISHED, 0, 0);
}

void CMngrFileSharing::DeliverDownloads()
{
    std::vector<std::unique_ptr<stTRANSFILE_LIST>> finished;
    {
        std::lock_guard lock(m_lock);
        finished.swap(m_finishedDownloads);
    }
    for (const auto& entry : finished)
        if (m_ownerWindow)
            platform::SendMessage(m_ownerWindow, WM_FSHARING_DOWNLOADED, 0, reinterpret_cast<LPARAM>(entry.get()));
}

// ---- messages --------------------------------------------------------------------------

LRESULT CMngrFileSharing::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COPYDATA: {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (!FSharingBlockOf(data))
            return MessageWindow::WindowProc(message, wParam, lParam);
        return OnCopyData(data);
    }
    case WM_TIMER:
        if (wParam == 1) {
            if (const HWND program = ProgramWindow(m_role)) {
                platform::KillTimer(GetSafeHwnd(), 1);
                SendFSharingBlock(program, GetSafeHwnd(),
                                  MakeFSharingBlock(fscmd::Attach, std::to_wstring(GetSafeHwnd().Value())),
                                  kSendTimeoutMs);
            }
        }
        return 0;
    case WM_FSHARING_FAIL:
        if (TellLater(message))
            return 0;
        OnFileServerFail();
        return 0;
    case WM_FSHARING_FINISHED:
        DeliverDownloads();
        return 0;
    case WM_FSHARING_FAILING: {
        if (TellLater(message))
            return 0;
        std::wstring file;
        {
            std::lock_guard lock(m_lock);
            file = m_failingFile;
        }
        if (m_owner)
            m_owner->TransferFailing(m_role, file);
        return 0;
    }
    default:
        return MessageWindow::WindowProc(message, wParam, lParam);
    }
}

// The program's reports arrive whenever the event loop runs, also inside a wait of the
// GUI thread that runs it with its work on the stack (the host's start, whose window
// shows only once that wait has returned). A box opened there would hold that work
// until a person answers it, over a window that is not there yet: the report is told
// once the wait has returned. True when it was put off.
bool CMngrFileSharing::TellLater(UINT message)
{
    if (!platform::NestedWaitRuns())
        return false;
    const HWND self = GetSafeHwnd();
    platform::AfterModals([self, message] { platform::PostMessage(self, message, 0, 0); });
    return true;
}

void CMngrFileSharing::OnFileServerFail()
{
    if (g_failBoxOpen.exchange(true))
        return;
    platform::MessageBox(this, L"FileServer Connection Fail", L"Sharing", MB_ICONSTOP | MB_TOPMOST);
    g_failBoxOpen = false;
}

void CMngrFileSharing::ReportFailure(const std::wstring& text, bool upload)
{
    Log(upload ? L"UploadFile Error 0" : L"DownloadFile Error 0");
    bool tell = false;
    {
        std::lock_guard lock(m_lock);
        const std::wstring name = FileNamePart(text);
        for (Queued& q : m_queue) {
            if (FileNamePart(q.entry->file) != name)
                continue;
            // The entry stays until it succeeds or is cancelled; it is asked for again
            // after a delay that grows with every failure in a row.
            q.failures += 1;
            q.entry->state = 0;
            q.notBefore = RetryNow() + m_retry.DelayAfter(q.failures);
            if (q.failures >= m_retry.failuresBeforeNotice && !m_failingTold) {
                m_failingTold = true;
                m_failingFile = q.entry->file;
                tell = true;
            }
            break;
        }
        (upload ? m_currentUpload : m_currentDownload) = nullptr;
    }
    Log(platform::FormatW(upload ? L"UploadFile Error : %s" : L"DownloadFile Error : %s", text.c_str()));
    if (tell)
        platform::PostMessage(GetSafeHwnd(), WM_FSHARING_FAILING, 0, 0);
}

LRESULT CMngrFileSharing::OnCopyData(const COPYDATASTRUCT* data)
{
    const stFSHARING_BLOCK& block = *FSharingBlockOf(data);
    const std::wstring text = FSharingBlockText(block);
    bool queueEnded = false;
    switch (block.command) {
    case fscmd::Connect: {
        const std::size_t comma = text.find(L',');
        if (comma == std::wstring::npos || comma == 0 || comma + 1 >= text.size())
            return 0;
        const long long program = std::wcstoll(text.c_str(), nullptr, 10);
        const long long peer = std::wcstoll(text.c_str() + comma + 1, nullptr, 10);
        if (!program || !peer)
            return 0;
        g_programWindow[m_role] = HWND::FromNumber(program).Value();
        m_peer = HWND::FromNumber(peer).Value();
        return 1;
    }
    case fscmd::Check:
        Send(fscmd::Check, L"");
        return 1;
    case fscmd::ServerFail:
        platform::PostMessage(GetSafeHwnd(), WM_FSHARING_FAIL, 0, 0);
        return 1;
    case fscmd::UploadEnd:
    case fscmd::DownloadEnd: {
        const bool upload = block.command == fscmd::UploadEnd;
        {
            std::lock_guard lock(m_lock);
            for (Queued& q : m_queue) {
                const bool match = upload ? text == q.entry->file
                                          : FileNamePart(std::wstring(q.entry->transfer).substr(
                                                0, std::wstring(q.entry->transfer).find(L','))) ==
                                                FileNamePart(text);
                if (match) {
                    q.entry->state = 3;
                    q.failures = 0;
                    m_failingTold = false;
                    break;
                }
            }
            (upload ? m_currentUpload : m_currentDownload) = nullptr;
            queueEnded = m_queue.size() <= 1;
        }
        Log(platform::FormatW(upload ? L"UploadFile End : %s" : L"DownloadFile End : %s", text.c_str()));
        // Sent after the lock is released.
        if (queueEnded)
            Send(fscmd::QueueDone, L"");
        return 1;
    }
    case fscmd::UploadStart: {
        std::lock_guard lock(m_lock);
        for (Queued& q : m_queue)
            if (text == q.entry->file) {
                q.entry->state = 2;
                break;
            }
        return 1;
    }
    case fscmd::UploadProgress:
    case fscmd::DownloadProgress: {
        const bool upload = block.command == fscmd::UploadProgress;
        const auto matches = [&](const stTRANSFILE_LIST& e) {
            if (upload)
                return text == e.file;
            const std::wstring transfer = e.transfer;
            return FileNamePart(transfer.substr(0, transfer.find(L','))) == FileNamePart(text);
        };
        std::wstring name;
        {
            std::lock_guard lock(m_lock);
            stTRANSFILE_LIST*& current = upload ? m_currentUpload : m_currentDownload;
            if (!current || !matches(*current)) {
                current = nullptr;
                for (Queued& q : m_queue)
                    if (matches(*q.entry)) {
                        current = q.entry.get();
                        break;
                    }
            }
            if (current)
                name = current->name;
        }
        if (!name.empty() && m_owner)
            m_owner->SetProgress(upload ? 0 : 1, name, block.value);
        return 1;
    }
    case fscmd::UploadError:
    case fscmd::DownloadError:
        ReportFailure(text, block.command == fscmd::UploadError);
        return 1;
    default:
        return 0;
    }
}
