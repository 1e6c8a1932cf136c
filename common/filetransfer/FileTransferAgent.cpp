#include "common/filetransfer/FileTransferAgent.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <utility>

#include <QDateTime>

#include "platform/Clock.h"
#include "platform/SessionTimings.h"

using namespace kits;

CFileTransferEventListener::CFileTransferEventListener(CFileTransferAgent* agent) : m_agent(agent) {}

BOOL CFileTransferEventListener::Advise(const std::shared_ptr<IFileClient>& client)
{
    Unadvise();
    if (!client)
        return FALSE;
    const DWORD cookie = client->Advise(shared_from_this());
    if (!cookie)
        return FALSE;
    m_point = client;
    m_cookie = cookie;
    return TRUE;
}

void CFileTransferEventListener::Unadvise()
{
    if (auto point = m_point.lock(); point && m_cookie)
        point->Unadvise(m_cookie);
    m_point.reset();
    m_cookie = 0;
}

void CFileTransferEventListener::Invoke(int dispId, const FileClientArgs& args)
{
    if (m_agent)
        m_agent->OnTransferEvent(dispId, args);
}

CFileTransferAgent::CFileTransferAgent() = default;

CFileTransferAgent::~CFileTransferAgent() { ReleaseClient(); }

BOOL CFileTransferAgent::CreateClient()
{
    ReleaseClient();
    m_dispatch = CreateFileClient(kFileClientProgId);
    if (!m_dispatch)
        return FALSE;
    m_sink = std::make_shared<CFileTransferEventListener>(this);
    m_sink->Advise(m_dispatch);
    return TRUE;
}

void CFileTransferAgent::ReleaseClient()
{
    if (m_dispatch && m_bConnected)
        m_dispatch->CloseSession();
    if (m_sink) {
        m_sink->Unadvise();
        m_sink->DetachAgent();
    }
    m_dispatch.reset();
    m_sink.reset();
    // Without the kit object there is no session and no transfer.
    m_bConnected = 0;
    m_bBusy = 0;
}

int CFileTransferAgent::OpenSession(std::wstring_view address, int port)
{
    if (m_dispatch) {
        m_dispatch->SetSecurityMode(0);
        m_dispatch->OpenSession(address, port, L"", L"");
    }
    return 1;
}

BOOL CFileTransferAgent::Download(std::wstring_view serverFile, std::wstring_view localFolder)
{
    if (!Ready() || !m_dispatch->Download(serverFile, localFolder, FALSE))
        return FALSE;
    m_bBusy = 1;
    return TRUE;
}

BOOL CFileTransferAgent::Upload(std::wstring_view localFile, std::wstring_view serverFolder)
{
    if (!Ready() || !m_dispatch->Upload(localFile, serverFolder, FALSE))
        return FALSE;
    m_bBusy = 1;
    return TRUE;
}

BOOL CFileTransferAgent::UploadReplacing(std::wstring_view localFile, std::wstring_view serverFolder,
                                         const kits::FtpStamp& seen)
{
    if (!Ready() || !m_dispatch->UploadReplacing(localFile, serverFolder, seen.size, seen.modified))
        return FALSE;
    m_bBusy = 1;
    return TRUE;
}

BOOL CFileTransferAgent::CreateFolder(std::wstring_view folder) { return Ready() && m_dispatch->CreateFolder(folder); }
BOOL CFileTransferAgent::DeleteFile(std::wstring_view file) { return Ready() && m_dispatch->DeleteFile(file); }
BOOL CFileTransferAgent::DeleteFolder(std::wstring_view folder) { return Ready() && m_dispatch->DeleteFolder(folder); }

BOOL CFileTransferAgent::RenameFile(std::wstring_view from, std::wstring_view to)
{
    return Ready() && m_dispatch->RenameFile(from, to);
}

BOOL CFileTransferAgent::RenameFolder(std::wstring_view from, std::wstring_view to)
{
    return Ready() && m_dispatch->RenameFolder(from, to);
}

void CFileTransferAgent::OnTransferEvent(int dispId, const FileClientArgs&)
{
    switch (dispId) {
    case fcevent::OnSessionRejected:
    case fcevent::OnSessionClosed: m_bConnected = 0; break;
    case fcevent::OnSessionOpen: m_bConnected = 1; break;
    case fcevent::OnCreateFolderDone:
    case fcevent::OnDeleteFileDone:
    case fcevent::OnDeleteFolderDone:
    case fcevent::OnDownloadDone:
    case fcevent::OnUploadDone:
    case fcevent::OnListFolderDone:
    case fcevent::OnRenameFileDone:
    case fcevent::OnRenameFolderDone: m_bBusy = 0; break;
    default: break;
    }
}

std::wstring GetFileClientErrorText(int code)
{
    struct Row {
        int code;
        const wchar_t* text;
    };
    static constexpr Row kRows[] = {
        {2, L"Illegal operation"},
        {3, L"Not connected"},
        {100, L"Wrong CRC"},
        {101, L"Broken connection"},
        {200, L"User break (client)"},
        {201, L"Invalid handle (client)"},
        {202, L"Client is not signed in"},
        {203, L"There is no assigned event handler (client)"},
        {204, L"There is an error in the event handler (client)"},
        {205, L"Operation is already in progress (client)"},
        {206, L"Cannot get file information (client)"},
        {207, L"Cannot create folder (client)"},
        {208, L"Cannot delete folder (client)"},
        {209, L"Cannot delete file (client)"},
        {210, L"Cannot rename folder (client)"},
        {211, L"Cannot rename file (client)"},
        {212, L"Cannot open file (client)"},
        {213, L"Cannot create file (client)"},
        {214, L"Cannot read from file (client)"},
        {215, L"Cannot write to file (client)"},
        {216, L"Cannot rename temporary file (client)"},
        {301, L"Cannot start server"},
        {302, L"Access denied"},
        {303, L"User break (server)"},
        {304, L"Invalid handle (server)"},
        {305, L"There is no assigned event handler (server)"},
        {306, L"There is an error in the event handler (server)"},
        {307, L"Operation is already in progress (server)"},
        {308, L"Cannot get file information (server)"},
        {309, L"Cannot create folder (server)"},
        {310, L"Cannot delete folder (server)"},
        {311, L"Cannot delete file (server)"},
        {312, L"Cannot rename folder (server)"},
        {313, L"Cannot rename file (server)"},
        {314, L"Cannot open file (server)"},
        {315, L"Cannot create file (server)"},
        {316, L"Cannot read from file (server)"},
        {317, L"Cannot write to file (server)"},
        {318, L"Cannot rename temporary file (server)"},
    };
    if (code == 0)
        return {};
    for (const Row& row : kRows)
        if (row.code == code)
            return row.text;
    return L"Unknown error";
}

std::uint64_t ArgNumber64(const FileClientArgs& args, std::size_t low)
{
    return (static_cast<std::uint64_t>(ArgNumber(args, low + 1)) << 32) |
           (static_cast<std::uint64_t>(ArgNumber(args, low)) & 0xFFFFFFFFu);
}

std::optional<int> ProgressPercent(const FileClientArgs& args)
{
    const std::uint64_t count = ArgNumber64(args, 0);
    const std::uint64_t size = ArgNumber64(args, 2);
    if (size == 0)
        return std::nullopt;
    const double percent = static_cast<double>(count) * 100.0 / static_cast<double>(size);
    return static_cast<int>(std::clamp(percent, 0.0, 100.0));
}

std::wstring LocalFileTimeText(std::int64_t fileTime) { return LocalFileTimes().Text(fileTime); }

LocalFileTimes::LocalFileTimes() { ::tzset(); }

std::wstring LocalFileTimes::Text(std::int64_t fileTime) const
{
    // 100 ns steps between 1601-01-01 and 1970-01-01.
    constexpr std::int64_t kUnixEpoch = 116444736000000000LL;
    if (fileTime >= kUnixEpoch) {
        const auto unixTime = static_cast<std::time_t>((fileTime - kUnixEpoch) / 10000000);
        std::tm local{};
        if (::localtime_r(&unixTime, &local) && local.tm_year + 1900 <= 9999) {
            // Written digit by digit: a listing formats thousands of these.
            std::wstring text(L"0000-00-00 00:00:00");
            const auto put = [&text](std::size_t end, int value) {
                for (std::size_t i = end; value > 0; value /= 10)
                    text[--i] = static_cast<wchar_t>(L'0' + value % 10);
            };
            put(4, local.tm_year + 1900);
            put(7, local.tm_mon + 1);
            put(10, local.tm_mday);
            put(13, local.tm_hour);
            put(16, local.tm_min);
            put(19, local.tm_sec);
            return text;
        }
    }
    // Before 1970 the library's rule applies: the zone's standard offset, no summer time.
    const QDateTime time = QDateTime::fromMSecsSinceEpoch((fileTime - kUnixEpoch) / 10000, Qt::UTC).toLocalTime();
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdWString();
}

static_assert(std::chrono::milliseconds(platform::SessionTimings{}.sessionOpenWaitMs) == SessionWait::kTimeout);

void SessionWait::Start()
{
    m_waiting = true;
    m_asked = platform::Now();
    m_limit = std::chrono::milliseconds(platform::GetSessionTimings().sessionOpenWaitMs);
}

bool SessionWait::Expired() const { return m_waiting && platform::Now() - m_asked >= m_limit; }
