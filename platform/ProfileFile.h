#pragma once
// The settings file on disk for the profile functions: reading it whole while another
// program may write it, and replacing it under a lock that every writing program of
// the suite takes.
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

namespace platform::profile {

// The steps of reading and writing a settings file that tests act at.
enum class FileStep {
    Read,              // a read has the file's bytes, and is to take its identity again
    Locked,            // a write holds the lock, nothing is written yet
    TemporaryWritten,  // a write's new file is whole and flushed beside the old one
};

// What tests change of how the file is read and written; the defaults are what the
// suite runs with.
struct FileSeams {
    // How long a write waits for the lock another writer holds before it answers
    // FALSE with nothing changed. A writer holds the lock for one read, change and
    // flushed replace: milliseconds, even behind a few others on a busy disk. One that
    // holds it for seconds has stopped or hangs, and must not hold every other
    // program's settings with it.
    std::chrono::milliseconds lockWait{5000};
    // Locks as a network file system does where flock(2) is emulated by a byte-range
    // lock: on a descriptor not open for writing it fails with EBADF.
    bool lockNeedsWriting = false;
    // Called as a read or write reaches each step.
    void (*reached)(FileStep step) = nullptr;
};
SUITE_EXPORT FileSeams GetFileSeams();
// Replaces the seams for the whole process (tests); FileSeams{} restores them.
SUITE_EXPORT void SetFileSeams(const FileSeams& seams);

// What tells one state of a file from another without reading it.
struct FileIdentity {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{}, ctime{};

    static FileIdentity Of(const struct stat& st);
    bool operator==(const FileIdentity& o) const;
};

// Whether a later change of the file is sure to show in its identity: files are stamped
// from the kernel's coarse clock, and until that clock has moved past the file's change
// time, a write in the same tick may leave size and times as they are.
bool Settled(const struct stat& st);

// Opens `path` to read it without waiting on a FIFO: -1 when it cannot be opened or is
// not a regular file (a FIFO, a socket, a device or a folder holds no settings).
int OpenToRead(const std::string& path);

// Reads the file open at `fd` whole from its start, with the identity it had while
// read. The identity is taken before and after reading; when the file changed in
// between (a program writing it in place), it is read again, a few times at most.
// `settled` as Settled tells; false too when the file kept changing.
bool ReadWhole(int fd, std::string& bytes, FileIdentity& identity, bool& settled);

// The lock a writer holds across reading, changing and replacing a settings file: an
// exclusive flock(2) on the settings file itself. Since the file is replaced by a
// rename, a writer that waited on the file it opened checks that it is still the one
// at the path once it holds the lock, and otherwise locks the one that is there now;
// so every writer of the suite reads the file the last one wrote. The wait for the
// lock is bounded (FileSeams::lockWait): a writer that stopped while it holds the
// lock costs the others a refused write, never a hang. The file is opened for writing
// where this process may write it, as a network file system's lock needs; where it
// may not, it is opened to be read, and a file system that keeps no locks (or none on
// such a descriptor) takes the write unlocked, as it did before there was a lock.
// A settings file reached through symbolic links is the file they name: the lock,
// the temporary file and the rename are all done there, and the links stay. A missing
// file is made (empty, with the mode new files get) to be locked; a write that then
// fails removes it again.
class WriteLock {
public:
    WriteLock() = default;
    ~WriteLock();
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

    // False when the path cannot hold a settings file (no folder, a link loop, a FIFO,
    // a socket, a folder), cannot be opened to be read, or another writer held the
    // lock for longer than the wait.
    bool Acquire(const std::string& path);
    int Fd() const { return m_fd; }
    const std::string& Target() const { return m_target; }
    const struct stat& Stat() const { return m_stat; }
    bool Created() const { return m_created; }
    // A file that gives no one the right to write it (no write bit, as the read-only
    // attribute on Windows, which holds for administrators too), or not this process.
    bool ReadOnly() const;
    // After a failed write: the empty file made for the lock goes again.
    void DropCreated();

private:
    int m_fd = -1;
    std::string m_target;
    struct stat m_stat {};
    bool m_created = false;
};

// Writes `bytes` into a new temporary file beside `target` (made exclusively, never
// through a link, readable by this user only until it is complete), gives it the
// owner (where this process may) and mode of `like`, flushes it to disk and renames it
// over `target`. The new file's descriptor, or -1 with the temporary file removed and
// `target` untouched.
// The temporary file, named "." + the name of `target` + ".profile-write-" + six
// letters or digits (a name only this layer makes), is locked (flock) while it exists,
// so that one whose writer died before it could rename or remove it (killed, or the
// machine went down) is told from one still being written; each call first removes
// those abandoned beside `target`, and no other file. Called with the lock held.
int ReplaceFile(const std::string& target, const struct stat& like, std::string_view bytes);

}  // namespace platform::profile
