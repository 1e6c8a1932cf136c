#pragma once
// Named single-instance locks between the suite's programs of one user (named mutexes
// on Windows). A lock is an exclusive flock(2) on "<name>.lock" in the
// user's private runtime folder (VARSK_RUNTIME_DIR, else $XDG_RUNTIME_DIR/varsk, else
// /tmp/varsk-<uid>): it "exists" while a process holds it open and goes with the
// process, also when that process crashes. Another account can make /tmp/varsk-<uid>
// first; then, and from then on, the folder is "varsk-run-<computer>" in the account's
// local data folder. The message channel's sockets and the shared sections live in the
// same folder.
#include <string>

#include "platform/WinTypes.h"

namespace platform {

class SUITE_EXPORT NamedMutex {
public:
    NamedMutex() = default;
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // Creates and owns the lock `name` (one plain file name). `existed` tells whether
    // another holder had it already; then nothing is owned. False when the lock
    // cannot be made at all (bad name, no runtime folder).
    bool Create(const std::string& name, bool& existed);
    bool Owned() const { return m_fd >= 0; }
    void Close();

private:
    int m_fd = -1;
};

// Creates the lock, notes whether it existed and closes it at once, as a check that
// another program is running without holding the lock.
SUITE_EXPORT bool NamedMutexExists(const std::string& name);

// The runtime folder the locks live in (created private), empty when none can be made.
SUITE_EXPORT std::string NamedMutexFolder();
// Why there is no runtime folder, in words for a box; empty when there is one. A
// program that needs its lock says this and does not start.
SUITE_EXPORT std::wstring NamedMutexFolderProblem();

}  // namespace platform
