#include "freshet/Patcher.h"

#include <chrono>

#include "platform/ModuleLog.h"
#include "platform/TextCodec.h"

CPatcher::CPatcher() = default;

CPatcher::~CPatcher()
{
    m_unzipper.SetStop(true);
    JoinWorker();
}

void CPatcher::JoinWorker()
{
    if (m_worker.joinable())
        m_worker.join();
}

void CPatcher::SetCallback(UnzipCallback callback, void* user)
{
    m_callback = callback;
    m_user = user;
}

int CPatcher::Patch(const wchar_t* filePath)
{
    m_filePath = filePath ? filePath : L"";
    platform::LogWriteln(TRUE, L"CPatcher::Patch : lpFilePath=%s", m_filePath.c_str());
    // A worker of an earlier, stopped run must be gone before the unzipper is reused.
    m_unzipper.SetStop(true);
    JoinWorker();
    m_unzipper.SetCallback(m_callback, m_user);
    m_unzipper.SetKeepProgramBits(m_programsAllowed);
    m_unzipper.SetStop(false);
    if (!m_unzipper.Open(platform::ToUtf8(m_filePath).c_str()))
        return 0;
    const int count = m_unzipper.GetFileCount();
    m_done.Reset();
    m_running = true;
    m_worker = std::thread(&CPatcher::ThreadUnzip, this);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return count;
}

void CPatcher::SetPatchStop()
{
    if (!m_running)
        return;
    platform::LogWriteln(TRUE, L"CPatcher::SetPatchStop : 1");
    m_unzipper.SetStop(true);
    platform::LogWriteln(TRUE, L"CPatcher::SetPatchStop : 2");
}

void CPatcher::ThreadUnzip()
{
    platform::LogWriteln(TRUE, L"CPatcher::ThreadUnzip : start");
    if (!m_unzipper.UnzipAll(nullptr, false)) {
        if (m_callback)
            m_callback(3, 0, 0, nullptr, m_user);
        platform::LogWriteln(TRUE, L"CPatcher::ThreadUnzip : Kill Thread1");
    }
    m_unzipper.Close();
    m_unzipper.SetStop(false);
    platform::LogWriteln(TRUE, L"CPatcher::ThreadUnzip : Kill Thread2");
    m_running = false;
    m_done.Set();
}
