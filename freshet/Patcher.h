#pragma once
// Unpacks a downloaded update archive into the folder beside it on a worker thread
// ("ThreadUnzip"), reporting through the unpack callback (Unzipper.h).
#include <atomic>
#include <string>
#include <thread>

#include "freshet/Unzipper.h"
#include "platform/Sync.h"

class CPatcher {
public:
    CPatcher();
    // Stops a running worker and waits for it: the worker uses this object.
    virtual ~CPatcher();
    CPatcher(const CPatcher&) = delete;
    CPatcher& operator=(const CPatcher&) = delete;

    // Opens the archive and starts the worker. The number of entries; 0 when the
    // archive does not open (then no worker starts and no callback comes).
    int Patch(const wchar_t* filePath);
    // Asks a running worker to stop after its current block.
    void SetPatchStop();
    void SetCallback(UnzipCallback callback, void* user);
    // Whether files of the archive may keep their execute permission: true only when
    // the archive came from an allowed host (CDownloaderEx::CameFromAllowedHost).
    void SetProgramsAllowed(bool allowed) { m_programsAllowed = allowed; }
    // Set when the worker has ended (manual reset).
    platform::Event& DoneEvent() { return m_done; }

private:
    void ThreadUnzip();
    void JoinWorker();

    CUnzipper m_unzipper;
    std::thread m_worker;
    // Set before the worker starts and cleared as it ends: the worker itself may ask to
    // stop (from the callback) before m_worker holds it.
    std::atomic<bool> m_running{false};
    std::wstring m_filePath;
    UnzipCallback m_callback = nullptr;
    void* m_user = nullptr;
    bool m_programsAllowed = false;
    platform::Event m_done{true, false};
};
