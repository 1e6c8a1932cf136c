#include "tools/fsharing/FSharingProgram.h"

#include <QCoreApplication>
#include <QTimer>

#include <cwchar>

#include "platform/FieldLine.h"
#include "platform/Format.h"
#include "platform/PathText.h"

namespace {

// The board's data folders, the only ones a download may write into.
const std::vector<std::wstring_view> kBoardFolders = {L"Slatehall"};

}  // namespace

bool CFSharingProgram::ParseArguments(const std::wstring& text, HWND& link, std::wstring& host, int& port, int& role)
{
    // "<link window>,<host>,<port>,<role>,0,0": a line with more fields is not this
    // program's and is refused whole.
    const auto fields = platform::SplitFieldLine(text, 6, false);
    if (!fields || (*fields)[0].empty() || (*fields)[1].empty())
        return false;
    link = HWND::FromNumber(std::wcstoll((*fields)[0].c_str(), nullptr, 10));
    host = (*fields)[1];
    port = static_cast<int>(std::wcstol((*fields)[2].c_str(), nullptr, 10));
    role = static_cast<int>(std::wcstol((*fields)[3].c_str(), nullptr, 10));
    return static_cast<bool>(link) && port > 0 && port < 65536;
}

CFSharingProgram::CFSharingProgram(HWND link, std::wstring host, int port, int role)
    : QWidget(nullptr), MessageWindow(this), m_link(link), m_host(std::move(host)), m_port(port), m_role(role)
{
}

bool CFSharingProgram::Start()
{
    if (!CreateClient())
        return false;
    OpenSession(m_host, m_port);
    return true;
}

void CFSharingProgram::Report(std::uint8_t command, const std::wstring& text, int value)
{
    if (m_link)
        SendFSharingBlock(m_link, GetSafeHwnd(), MakeFSharingBlock(command, text, value), 10000);
}

void CFSharingProgram::Connect(HWND link)
{
    m_link = link;
    const std::wstring self = std::to_wstring(GetSafeHwnd().Value());
    Report(fscmd::Connect, self + L"," + self);
}

LRESULT CFSharingProgram::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_COPYDATA)
        return MessageWindow::WindowProc(message, wParam, lParam);
    const stFSHARING_BLOCK* block = FSharingBlockOf(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
    if (!block)
        return 0;
    const std::wstring text = FSharingBlockText(*block);
    // Answers and transfers start after the handler returns: the board's sender may be
    // a worker that waits for this answer.
    switch (block->command) {
    case fscmd::End:
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return 1;
    case fscmd::Check:
        return 1;
    case fscmd::Attach: {
        const HWND link = HWND::FromNumber(std::wcstoll(text.c_str(), nullptr, 10));
        if (!link)
            return 0;
        QTimer::singleShot(0, this, [this, link] { Connect(link); });
        return 1;
    }
    case fscmd::QueueDone:
        return 1;
    case fscmd::Upload: {
        // "<local file>,<local file>,<server folder>,1,"
        const auto fields = platform::SplitFieldLine(text, 4, true);
        if (!fields || (*fields)[0].empty() || (*fields)[0].front() != L'/' || (*fields)[2].empty())
            return 0;
        m_requests.push_back(Request{true, (*fields)[0], (*fields)[2]});
        break;
    }
    case fscmd::Download: {
        // "0,<server file>,<local folder>,0,": the file is written into the local
        // folder under the server file's name, so the folder must be one of the
        // board's own, named whole.
        const auto fields = platform::SplitFieldLine(text, 4, true);
        if (!fields || (*fields)[1].empty() || !platform::IsInProductFolder((*fields)[2], kBoardFolders) ||
            !platform::IsSafeName(platform::FileNameOf((*fields)[1])))
            return 0;
        m_requests.push_back(Request{false, (*fields)[2], (*fields)[1]});
        break;
    }
    default:
        return 0;
    }
    QTimer::singleShot(0, this, [this] { Next(); });
    return 1;
}

std::wstring CFSharingProgram::CurrentText() const
{
    if (m_current.upload)
        return m_current.local;
    std::wstring folder = m_current.local;
    if (!folder.empty() && folder.back() != L'/' && folder.back() != L'\\')
        folder += L'/';
    return folder + std::wstring(platform::FileNameOf(m_current.server));
}

void CFSharingProgram::Next()
{
    if (m_running || m_requests.empty() || !IsConnected())
        return;
    m_current = m_requests.front();
    m_requests.pop_front();
    // The room's share folder holds the pages this room's board shares: a page shared
    // again (the same document opened another day) replaces the one shared before, whole.
    const BOOL accepted = m_current.upload ? UploadReplacing(m_current.local, m_current.server, kits::FtpStamp{-1, 0})
                                           : Download(m_current.server, m_current.local);
    if (!accepted) {
        Report(m_current.upload ? fscmd::UploadError : fscmd::DownloadError, CurrentText());
        QTimer::singleShot(0, this, [this] { Next(); });
        return;
    }
    m_running = true;
    if (m_current.upload)
        Report(fscmd::UploadStart, CurrentText());
}

void CFSharingProgram::Finish(bool ok)
{
    m_running = false;
    const std::uint8_t command = m_current.upload ? (ok ? fscmd::UploadEnd : fscmd::UploadError)
                                                  : (ok ? fscmd::DownloadEnd : fscmd::DownloadError);
    Report(command, CurrentText());
    QTimer::singleShot(0, this, [this] { Next(); });
}

void CFSharingProgram::OnTransferEvent(int dispId, const kits::FileClientArgs& args)
{
    CFileTransferAgent::OnTransferEvent(dispId, args);
    switch (dispId) {
    case kits::fcevent::OnSessionOpen:
        if (!m_sessionTried) {
            m_sessionTried = true;
            Connect(m_link);
        }
        Next();
        break;
    case kits::fcevent::OnSessionRejected:
        if (!m_sessionTried) {
            m_sessionTried = true;
            Connect(m_link);
        }
        Report(fscmd::ServerFail, L"");
        break;
    case kits::fcevent::OnSessionClosed:
        if (m_running)
            Finish(false);
        Report(fscmd::ServerFail, L"");
        break;
    case kits::fcevent::OnUploadProgress:
    case kits::fcevent::OnDownloadProgress: {
        const std::int64_t count = kits::ArgNumber(args, 0) | (kits::ArgNumber(args, 1) << 32);
        const std::int64_t size = kits::ArgNumber(args, 2) | (kits::ArgNumber(args, 3) << 32);
        const int percent = size > 0 ? static_cast<int>(count * 100 / size) : 100;
        Report(dispId == kits::fcevent::OnUploadProgress ? fscmd::UploadProgress : fscmd::DownloadProgress,
               CurrentText(), percent);
        break;
    }
    case kits::fcevent::OnUploadDone:
    case kits::fcevent::OnDownloadDone:
        if (m_running)
            Finish(kits::ArgNumber(args, 0) == kits::fcerror::Success);
        break;
    default:
        break;
    }
}
