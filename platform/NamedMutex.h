#pragma once
// Named single-instance locks between the suite's programs of one user (named mutexes
// on Windows). A lock is an exclusive flock(2) on "<name>.lock" in the user's private
// runtime folder (VARSK_RUNTIME_DIR, else $XDG_RUNTIME_DIR/varsk, else
// /tmp/varsk-<uid>): it "exists" while a process holds it open and goes with the
// process, also when that process crashes. Another account can make /tmp/varsk-<uid>
// first; then, and from then on, the folder is "varsk-run-<computer>" in the account's
// local data folder (never when HOME is not set: that folder would be under /tmp). A
// folder counts only where no other account can move it (platform/AccountFolders.h):
// this account's, 0700, no link. The message channel's sockets and the shared sections
// live in the same folder.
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

// `path` made this account's alone (0700, not a link; its missing parents made too), in a
// place no other account can move it from (every folder above it this account's or
// root's, writable by no other account unless sticky); empty where that cannot be had.
SUITE_EXPORT std::string OwnFolder(const std::string& path);

// The runtime folder the locks live in (created private), empty when none can be made.
SUITE_EXPORT std::string NamedMutexFolder();
// Why there is no runtime folder, in words for a box; empty when there is one. A
// program that needs its lock says this and does not start.
SUITE_EXPORT std::wstring NamedMutexFolderProblem();
// Why this account has no data and documents folders of its own that no other account
// can change (HOME not set, a folder in a place another account may write to), in words
// for a box; empty when it has them. A program that keeps a person's files says this,
// does not start, and ends with a non-zero exit (as it does without its lock, with
// NamedMutexFolderProblem's words).
SUITE_EXPORT std::wstring OwnFoldersProblem();
// The words of a program `who` ("The uploader") that does not start for that reason:
// "<who> cannot start: it has no folder of this account's own. " and OwnFoldersProblem's
// words; empty when it has its folders. Every program and host that makes folders of a
// person's says these (platform/ui/StartRefusal.h) and ends with exit code 1.
SUITE_EXPORT std::wstring OwnFoldersRefusal(const std::wstring& who);

}  // namespace platform
