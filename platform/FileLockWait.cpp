#include "platform/FileLockWait.h"

#include <dirent.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/TextCodec.h"

namespace platform {

namespace {

// A flock line of /proc/locks or of a /proc/PID/fdinfo file on the file `st` names:
// "1: FLOCK  ADVISORY  WRITE 4242 08:01:1234 0 EOF" (fdinfo: "lock:\t1: FLOCK ...");
// a waiter's line has "->" and names no holder. The pid the lock was taken by, or an
// empty text when the line is no flock held on that file.
std::string LockLinePid(const std::string& line, const struct stat& st)
{
    std::istringstream words(line);
    std::string first, number, kind, mode, access, pid, file;
    if (!(words >> first))
        return {};
    if (first == "lock:") {
        if (!(words >> number))
            return {};
    }
    if (!(words >> kind >> mode >> access >> pid >> file) || kind != "FLOCK")
        return {};
    unsigned major = 0, minor = 0;
    unsigned long long inode = 0;
    if (std::sscanf(file.c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3 || inode != st.st_ino ||
        major != ::major(st.st_dev) || minor != ::minor(st.st_dev))
        return {};
    return pid;
}

// The pids /proc/locks records for the flocks held on the file `st` (sorted, joined by
// ","): the lock itself, which stays the same while it is held whatever became of the
// process that took it. Empty when none is listed or /proc is not readable.
std::string RecordedLock(const struct stat& st)
{
    std::set<std::string> pids;
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        std::string pid = LockLinePid(line, st);
        if (!pid.empty())
            pids.insert(pid);
    }
    std::string joined;
    for (const std::string& pid : pids)
        joined += (joined.empty() ? "" : ",") + pid;
    return joined;
}

// The locks found stuck in this process: the file, the lock as /proc/locks records it,
// and the holders named when it was found.
struct StuckLock {
    dev_t device;
    ino_t inode;
    std::string lock;
    std::wstring holders;
};
std::mutex g_stuckMutex;
std::vector<StuckLock> g_stuck;

// The same files for a signal handler: atomics only. A slot is free while its inode is 0.
constexpr int kSignalSlots = 16;
std::atomic<unsigned long long> g_signalInode[kSignalSlots];
std::atomic<unsigned long long> g_signalDevice[kSignalSlots];

void MarkForSignals(dev_t device, ino_t inode) noexcept
{
    for (int i = 0; i < kSignalSlots; ++i) {
        if (g_signalInode[i].load() == inode && g_signalDevice[i].load() == device)
            return;
    }
    for (int i = 0; i < kSignalSlots; ++i) {
        unsigned long long free = 0;
        if (g_signalInode[i].compare_exchange_strong(free, inode)) {
            g_signalDevice[i].store(device);
            return;
        }
    }
}

void ClearForSignals(dev_t device, ino_t inode) noexcept
{
    for (int i = 0; i < kSignalSlots; ++i) {
        if (g_signalInode[i].load() == inode && g_signalDevice[i].load() == device) {
            g_signalDevice[i].store(0);
            g_signalInode[i].store(0);
        }
    }
}

void Forget(const struct stat& st)
{
    std::lock_guard<std::mutex> hold(g_stuckMutex);
    g_stuck.erase(std::remove_if(g_stuck.begin(), g_stuck.end(),
                                 [&](const StuckLock& s) { return s.device == st.st_dev && s.inode == st.st_ino; }),
                  g_stuck.end());
    ClearForSignals(st.st_dev, st.st_ino);
}

// The holders named when this lock (the same file, the same recorded lock) was found
// stuck; false when it was not.
bool KnownStuck(const struct stat& st, const std::string& lock, std::wstring* holders)
{
    std::lock_guard<std::mutex> hold(g_stuckMutex);
    for (const StuckLock& s : g_stuck) {
        if (s.device == st.st_dev && s.inode == st.st_ino && s.lock == lock) {
            if (holders)
                *holders = s.holders;
            return true;
        }
    }
    return false;
}

void Remember(const struct stat& st, const std::string& lock, const std::wstring& holders)
{
    {
        std::lock_guard<std::mutex> hold(g_stuckMutex);
        g_stuck.erase(std::remove_if(g_stuck.begin(), g_stuck.end(),
                                     [&](const StuckLock& s) {
                                         return s.device == st.st_dev && s.inode == st.st_ino;
                                     }),
                      g_stuck.end());
        g_stuck.push_back(StuckLock{st.st_dev, st.st_ino, lock, holders});
    }
    MarkForSignals(st.st_dev, st.st_ino);
}

// The process `pid` when one of its open files carries a flock on the file `st`.
bool CarriesLock(const std::string& pid, const struct stat& st)
{
    const std::string folder = "/proc/" + pid + "/fdinfo";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return false;
    bool carries = false;
    while (!carries) {
        const dirent* entry = ::readdir(dir);
        if (!entry)
            break;
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream info(folder + "/" + entry->d_name);
        for (std::string line; std::getline(info, line);) {
            if (line.rfind("lock:", 0) == 0 && !LockLinePid(line, st).empty()) {
                carries = true;
                break;
            }
        }
    }
    ::closedir(dir);
    return carries;
}

std::string Named(const std::string& pid)
{
    std::string name;
    std::getline(std::ifstream("/proc/" + pid + "/comm"), name);
    return std::string("프로세스 ") + pid + (name.empty() ? "" : " (" + name + ")");
}

}  // namespace

bool FlockWithin(int fd, int op, std::chrono::milliseconds bound, std::wstring* holders, bool* knownStuck)
{
    if (knownStuck)
        *knownStuck = false;
    struct stat st{};
    const bool known = ::fstat(fd, &st) == 0;
    const auto giveUp = std::chrono::steady_clock::now() + bound;
    // Short steps (doubling from 250 us to 2 ms): a holder that writes a small file lets
    // go within moments, and a busy writer that gives the lock up may take it again
    // within a fraction of a millisecond: a longer pause would let it keep the others
    // out for their whole wait.
    std::chrono::microseconds pause(250);
    for (bool first = true;; first = false) {
        if (::flock(fd, op | LOCK_NB) == 0) {
            if (known)
                Forget(st);
            return true;
        }
        const int error = errno;
        if (error != EWOULDBLOCK && error != EINTR)
            return false;
        if (first && known) {
            // The same lock found stuck before in this run is not waited on again.
            const std::string lock = RecordedLock(st);
            if (!lock.empty() && KnownStuck(st, lock, holders)) {
                if (knownStuck)
                    *knownStuck = true;
                errno = EWOULDBLOCK;
                return false;
            }
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= giveUp) {
            const std::wstring named = FlockHolders(fd);
            if (holders)
                *holders = named;
            // Remembered only on the lock's own record (a holder that cannot be told
            // apart from the next one is waited on again), and only after a wait: a
            // try (no bound) finds a holder busy, not stuck.
            const std::string lock = known && bound.count() > 0 ? RecordedLock(st) : std::string();
            if (!lock.empty())
                Remember(st, lock, named);
            errno = EWOULDBLOCK;
            return false;
        }
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, giveUp - now));
        pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::milliseconds(2));
    }
}

bool FlockHolderKnownStuck(int fd) noexcept
{
    struct stat st{};
    if (::fstat(fd, &st) != 0)
        return false;
    for (int i = 0; i < kSignalSlots; ++i) {
        if (g_signalInode[i].load() == st.st_ino && g_signalDevice[i].load() == st.st_dev)
            return true;
    }
    return false;
}

void RememberFlockHolderStuck(int fd) noexcept
{
    struct stat st{};
    if (::fstat(fd, &st) == 0)
        MarkForSignals(st.st_dev, st.st_ino);
}

std::wstring FlockHolders(int fd)
{
    struct stat st{};
    std::vector<std::string> named;
    if (::fstat(fd, &st) == 0) {
        // The process that took the lock, when it still carries it; else every live
        // process whose open files carry it (the lock lives in an open file, which a
        // fork or an exec hands on).
        std::set<std::string> recorded;
        std::ifstream locks("/proc/locks");
        for (std::string line; std::getline(locks, line);) {
            std::string pid = LockLinePid(line, st);
            if (!pid.empty())
                recorded.insert(pid);
        }
        for (const std::string& pid : recorded) {
            if (CarriesLock(pid, st))
                named.push_back(pid);
        }
        if (named.empty() && !recorded.empty()) {
            if (DIR* proc = ::opendir("/proc")) {
                while (const dirent* entry = ::readdir(proc)) {
                    const std::string pid = entry->d_name;
                    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos)
                        continue;
                    if (CarriesLock(pid, st))
                        named.push_back(pid);
                }
                ::closedir(proc);
            }
        }
    }
    std::sort(named.begin(), named.end(),
              [](const std::string& a, const std::string& b) { return std::atoll(a.c_str()) < std::atoll(b.c_str()); });
    std::string text;
    for (const std::string& pid : named)
        text += (text.empty() ? "" : ", ") + Named(pid);
    return text.empty() ? std::wstring(L"이름을 알 수 없는 다른 프로그램") : FromUtf8(text);
}

}  // namespace platform
