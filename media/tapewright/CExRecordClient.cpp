#include "media/tapewright/CExRecordClient.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "media/tapewright/ExRecordProtocol.h"
#include "platform/Guarded.h"
#include "platform/SpecialFolders.h"
#include "platform/ui/ModalService.h"

extern char** environ;

namespace {

platform::Guarded<RecorderWaits> g_waits;

}  // namespace

RecorderWaits GetRecorderWaits() { return g_waits.Get(); }

void SetRecorderWaits(const RecorderWaits& waits) { g_waits.Set(waits); }

bool CMngrProcess::Start(const std::string& program, const std::string& commandLine)
{
    Terminate();
    std::string path = program, arg = commandLine;
    char* argv[] = {path.data(), arg.data(), nullptr};
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    const bool ok = posix_spawn(&pid, path.c_str(), nullptr, &attr, argv, environ) == 0;
    posix_spawnattr_destroy(&attr);
    m_pid = ok ? pid : 0;
    return ok;
}

void CMngrProcess::Terminate()
{
    if (m_pid <= 0)
        return;
    // A recorder asked to end finishes its file first; a stopped one is let go on so
    // that it can.
    ::kill(m_pid, SIGTERM);
    ::kill(m_pid, SIGCONT);
    const auto deadline = std::chrono::steady_clock::now() + GetRecorderWaits().exit;
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        ended = ::waitpid(m_pid, nullptr, WNOHANG) == m_pid;
        if (!ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!ended) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    m_pid = 0;
}

CExRecordClient::CExRecordClient(QWidget* parent, int type) : QWidget(parent), MessageWindow(this), m_type(type)
{
    platform::SetDlgCtrlID(this, exrecord::kClientControlId);
    hide();
}

CExRecordClient::~CExRecordClient()
{
    // The recording is stopped and its file finished before the recorder is ended.
    if (m_recorder && m_process.Pid() > 0)
        exrecord::SendBlock(m_recorder, GetSafeHwnd(), exrecord::MakeBlock({exrecord::kStop, 0, GetSafeHwnd().Value()}),
                            GetRecorderWaits().stop);
    m_process.Terminate();
    m_section.Close();
    m_status = -1;
}

CExRecordClient* CExRecordClient::Create(QWidget* parent, int type)
{
    if (!parent)
        return nullptr;
    auto* client = new CExRecordClient(parent, type);
    client->StartBufRecorderProcess();
    client->OpenSharedFrameMemory();
    return client;
}

void CExRecordClient::StartBufRecorderProcess()
{
    const std::string program = platform::MovableProgramFolder() + "/recorder/YOLBufRecorder";
    const std::string line = std::to_string(GetSafeHwnd().Value()) + "," + std::to_string(m_type) + ",";
    // A recorder that does not start is noticed only by its silence.
    m_process.Start(program, line);
}

void CExRecordClient::OpenSharedFrameMemory()
{
    m_section.Close();
    m_sectionName = exrecord::SectionName(m_type);
    bool existed = false;
    const auto result = m_sectionName.empty() ? platform::SharedSection::Result::CannotCreate
                                              : m_section.Open(m_sectionName, exrecord::kSectionSize, existed);
    if (result == platform::SharedSection::Result::CannotCreate)
        platform::MessageBox(parentWidget(), L"Failed to create share memory(1).", L"", MB_OK);
    else if (result == platform::SharedSection::Result::CannotMap)
        platform::MessageBox(parentWidget(), L"Failed to create share memory.(2)", L"", MB_OK);
}

LRESULT CExRecordClient::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_COPYDATA)
        return MessageWindow::WindowProc(message, wParam, lParam);
    const auto block = exrecord::ReadCopyData(lParam);
    if (!block)
        return 0;
    m_recorder = HWND::FromNumber(block->window);
    if (block->command == exrecord::kStatus)
        m_status = block->value;
    if (block->command == exrecord::kLossReport) {
        const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        m_loss = exrecord::ReadLossReport(copy->lpData, copy->cbData);
        return m_loss ? 1 : 0;
    }
    return 0;
}

bool CExRecordClient::Send(const std::vector<BYTE>& block, std::chrono::milliseconds wait)
{
    return m_recorder && exrecord::SendBlock(m_recorder, GetSafeHwnd(), block, wait) != 0;
}

int CExRecordClient::StartRecord(const BITMAPINFO& format, const std::wstring& outPath)
{
    const auto block = exrecord::MakeStartBlock(GetSafeHwnd().Value(), format, outPath);
    return block && Send(*block, GetRecorderWaits().command) ? 1 : 0;
}

int CExRecordClient::SendSimple(int command)
{
    // The report of this stop, if any, arrives while the stop is answered.
    const bool stop = command == exrecord::kStop;
    if (stop)
        m_loss.reset();
    const auto wait = stop ? GetRecorderWaits().stop : GetRecorderWaits().command;
    return Send(exrecord::MakeBlock({command, 0, GetSafeHwnd().Value()}), wait) ? 1 : 0;
}

void CExRecordClient::PutFrame(const char* frame, int size)
{
    if (m_status < 0 || !m_section.Mapped() || !frame || size <= 0 ||
        static_cast<std::size_t>(size) > m_section.Size())
        return;
    const exrecord::FrameLock lock(m_sectionName, exrecord::kFrameLockWait);
    if (lock.Held())
        std::memcpy(m_section.Data(), frame, static_cast<std::size_t>(size));
}
