// The records of part files and locks on this computer, and their sweeps.
#include "kits/ftpclient/FtpStoreRecords.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <cstdio>
#include <random>

#include "kits/ftpclient/FtpStoreRights.h"
#include "platform/FileLockWait.h"
#include "platform/FileOps.h"
#include "platform/ModuleLog.h"
#include "platform/RegularFile.h"
#include "platform/TextCodec.h"

namespace kits::ftpdetail {
namespace {

using Presence = FtpCommands::Presence;

// How long a record waits for a sweep that holds its lock (a sweep holds it for moments).
constexpr std::chrono::milliseconds kRecordLockBound{10000};

// Part files on record. Before a store sends its first byte it writes a record of its
// part file into the caller's folder on this computer ("<random>.part-record": the
// server, the account and the part's path) and holds flock on it while it runs; the
// record goes once the part file has its name or is known gone. A record whose lock
// can be taken is of a store that ended without that (a killed program, a lost
// connection): its part file is certainly abandoned. Nothing else ever names a part
// file as abandoned: another client's may be on its way at this moment.
constexpr char kRecordSuffix[] = ".part-record";
constexpr char kRecordHead[] = "part record 1";
constexpr char kLockRecordHead[] = "lock record 1";

}  // namespace

// Ends a store's record: removed when its part file is gone, otherwise left (unlocked)
// for the next sweep.
void EndRecord(int fd, const std::string& path, bool partGone)
{
    if (fd < 0)
        return;
    if (partGone && ::unlink(path.c_str()) != 0 && errno != ENOENT)
        platform::LogWriteln(TRUE, L"file server store: cannot remove %hs: %hs", path.c_str(),
                             ErrnoText(errno).c_str());
    ::close(fd);
}

namespace {

// A record whose store ended (its lock taken here, -1 otherwise) and its text; an
// empty record (a store killed before it wrote a word, which sent nothing) is removed.
int OpenEndedRecord(const std::string& path, std::string& text)
{
    const int fd = platform::OpenRegularFile(path, true);
    if (fd < 0) {
        if (errno != ENOENT)
            platform::LogWriteln(TRUE, L"file server store: cannot open %hs: %hs", path.c_str(),
                                 ErrnoText(errno).c_str());
        return -1;
    }
    // A lock that cannot be taken is a store that still runs.
    struct stat held{}, named{};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &held) != 0 || ::stat(path.c_str(), &named) != 0 ||
        held.st_ino != named.st_ino || held.st_dev != named.st_dev) {
        ::close(fd);
        return -1;
    }
    if (held.st_size == 0) {
        ::unlink(path.c_str());
        ::close(fd);
        return -1;
    }
    text.assign(static_cast<std::size_t>(std::min<off_t>(held.st_size, 8192)), '\0');
    const ssize_t got = ::pread(fd, text.data(), text.size(), 0);
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return fd;
}

// The part file a record names; nothing when the record is not one a store writes
// whole, or names anything but a file of the part form.
std::optional<Segments> RecordedPart(const std::string& text)
{
    const std::string marker = "\npart /";
    const auto at = text.find(marker);
    if (text.rfind(std::string(kRecordHead) + "\n", 0) != 0 || at == std::string::npos || text.back() != '\n')
        return std::nullopt;
    const std::string path = text.substr(at + marker.size(), text.size() - 1 - at - marker.size());
    Segments part;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        part.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    for (const std::string& segment : part)
        if (segment.empty() || segment == "." || segment == ".." || HasControlCharacter(segment))
            return std::nullopt;
    if (!IsPartName(part.back()))
        return std::nullopt;
    return part;
}

}  // namespace

std::string FtpStoreProtocol::RecordText(const Segments& part) const
{
    return std::string(kRecordHead) + "\nserver " + m_client.ServerUrl() + "\nuser " + m_client.Account() + "\npart " +
           AbsolutePath(part) + "\n";
}

// The record of a part file, locked; -1 with the failure said when it cannot be made.
int FtpStoreProtocol::RecordPart(const Segments& part, std::string& path)
{
    return WriteRecord(RecordText(part), kRecordSuffix, "the part file", path);
}

std::string FtpStoreProtocol::LockRecordText(const Segments& name, const std::string& token) const
{
    return std::string(kLockRecordHead) + "\nserver " + m_client.ServerUrl() + "\nuser " + m_client.Account() +
           "\ntoken " + token + "\nname " + AbsolutePath(name) + "\n";
}

namespace {

// The record's text written whole into `fd`: 0, or what failed (errno).
int WriteText(int fd, const std::string& text)
{
    int error = 0;
    return platform::WriteAll(fd, text.data(), text.size(), &error) ? 0 : error != 0 ? error : EIO;
}

}  // namespace

// A record of `text` in the records folder, locked; -1 with the failure said.
//
// The record is made without a name (O_TMPFILE), locked, written whole, and only then
// given its name: a sweep never sees it unwritten or unlocked, so no sweep takes it for
// the record of a store that ended, and taking its lock waits on nobody. Where the
// folder's file system makes no file without a name, it is made under its name, and a
// sweep may hold its lock for the moment it takes to find it empty.
int FtpStoreProtocol::WriteRecord(const std::string& text, const char* suffix, const char* what, std::string& path)
{
    static thread_local std::mt19937_64 random{std::random_device{}()};
    const auto fail = [&](const std::string& why) {
        m_client.Fail("cannot record " + std::string(what) + " of the store in " + path + ": " + why);
        return -1;
    };
    const auto drawName = [&] { path = partRecords + "/" + Hex(random(), 16) + Hex(random(), 16) + suffix; };
    drawName();
    const int unnamed = ::open(partRecords.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (unnamed >= 0) {
        // Nobody else can open a file without a name: its lock is free.
        if (::flock(unnamed, LOCK_EX | LOCK_NB) != 0) {
            const int why = errno;
            ::close(unnamed);
            return fail(ErrnoText(why));
        }
        if (const int why = WriteText(unnamed, text); why != 0) {
            ::close(unnamed);
            return fail(ErrnoText(why));
        }
        const std::string self = "/proc/self/fd/" + std::to_string(unnamed);
        // A name drawn again (a forked process draws what its parent would) is drawn anew.
        for (int attempt = 0; attempt < 16; ++attempt) {
            if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
                return unnamed;
            if (errno != EEXIST)
                break;
            drawName();
        }
        const int why = errno;
        ::close(unnamed);
        return fail(ErrnoText(why));
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return fail(ErrnoText(errno));

    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        if (attempt > 0)
            drawName();
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return fail(ErrnoText(errno));
    // A sweep may hold the lock for a moment while it finds the record empty (it
    // then removes it): the store waits for it, up to a bound (a sweep that keeps it
    // longer stopped while it held it, and is named), and finds out below.
    std::wstring holders;
    if (!platform::FlockWithin(fd, LOCK_EX, kRecordLockBound, &holders)) {
        const int why = errno;
        ::close(fd);
        ::unlink(path.c_str());
        return fail(why == EWOULDBLOCK ? "its lock is held by " + platform::ToUtf8(holders) : ErrnoText(why));
    }
    struct stat st{};
    const int why = WriteText(fd, text);
    if (why != 0 || ::fstat(fd, &st) != 0 || st.st_nlink == 0) {
        ::close(fd);
        ::unlink(path.c_str());
        return fail(why != 0 ? ErrnoText(why) : std::string("removed while it was written"));
    }
    // Written through the page cache, which a killed program does not lose; a record
    // lost to a power cut leaves a part file unswept, never a wrong one swept.
    return fd;
}

// Removes a part file of the store's own: true once it is known gone (deleted, or
// not there); `refused` when the server refused by permission, so that it stays
// for good.
bool FtpStoreProtocol::RemovePart(const Segments& part, bool& refused)
{
    const std::wstring error = m_client.lastError;
    bool gone = m_client.Command({{"DELE", AbsolutePath(part)}});
    refused = !gone && m_client.Connected() && Refusal(m_client.ReplyTo("DELE " + AbsolutePath(part)));
    // A part file the server refuses to remove stays only when it is there.
    if (!gone && m_client.Connected())
        gone = m_client.Lookup(part) == Presence::Absent;
    refused = refused && !gone;
    m_client.lastError = error;
    return gone;
}

// The part files of records of this server and account whose store ended, removed.
int FtpStoreProtocol::SweepPartRecords()
{
    if (partRecords.empty() || !m_client.RequireConnection())
        return 0;
    SweepLockRecords();
    if (!m_client.Connected())
        return 0;
    int removed = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(partRecords, ec)) {
        const std::string path = entry.path().string();
        if (!path.ends_with(kRecordSuffix))
            continue;
        std::string text;
        const int fd = OpenEndedRecord(path, text);
        if (fd < 0)
            continue;
        const std::optional<Segments> part = RecordedPart(text);
        if (!part) {
            platform::LogWriteln(TRUE, L"file server store: the record %hs cannot be read; it is left as it is",
                                 path.c_str());
            ::close(fd);
            continue;
        }
        if (text != RecordText(*part)) {
            ::close(fd);  // of another server or account
            continue;
        }
        bool refused = false;
        if (RemovePart(*part, refused)) {
            ++removed;
            EndRecord(fd, path, true);
        } else if (refused) {
            platform::LogWriteln(TRUE, L"file server store: the part file %hs stays on the server: this account "
                                 L"may not remove it", AbsolutePath(*part).c_str());
            EndRecord(fd, path, true);
        } else {
            platform::LogWriteln(TRUE, L"file server store: the part file %hs could not be removed now: %ls",
                                 AbsolutePath(*part).c_str(), m_client.lastError.c_str());
            EndRecord(fd, path, false);
            if (!m_client.Connected())
                break;
        }
    }
    return removed;
}

// The locks that holders of this account on this computer left when they ended:
// their tokens count as ended from now on, and each such lock still marked with its
// token is removed; a record goes once its lock is gone or another's.
void FtpStoreProtocol::SweepLockRecords()
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(partRecords, ec)) {
        const std::string path = entry.path().string();
        if (!path.ends_with(kLockRecordSuffix))
            continue;
        std::string text;
        const int fd = OpenEndedRecord(path, text);
        if (fd < 0)
            continue;
        const std::size_t tokenAt = text.find("\ntoken ");
        const std::size_t nameAt = text.find("\nname /");
        std::optional<Segments> name;
        std::string token;
        if (text.rfind(std::string(kLockRecordHead) + "\n", 0) == 0 && tokenAt != std::string::npos &&
            nameAt != std::string::npos && text.back() == '\n') {
            token = text.substr(tokenAt + 7, 16);
            const std::size_t nameEnd = text.find('\n', nameAt + 6);
            name = m_client.Resolve(platform::FromUtf8(text.substr(nameAt + 6, nameEnd - nameAt - 6)));
        }
        // "held" after the text: the lock was made (see NameLock::Take).
        const bool made = name && text == LockRecordText(*name, token) + "held\n";
        if (!name || name->empty() || (!made && text != LockRecordText(*name, token))) {
            ::close(fd);  // of another server or account, or not a record this kit writes
            continue;
        }
        if (std::find(m_sweptTokens.begin(), m_sweptTokens.end(), token) == m_sweptTokens.end())
            m_sweptTokens.push_back(token);
        const FtpStore cleared = ClearEndedLock(*name, made);
        if (cleared == FtpStore::Failed)
            platform::LogWriteln(TRUE, L"file server store: the lock of %hs left by an ended store could not be "
                                 L"removed now: %ls", AbsolutePath(*name).c_str(), m_client.lastError.c_str());
        EndRecord(fd, path, cleared != FtpStore::Failed);
        if (!m_client.Connected())
            break;
    }
}

// The first sight of another's lock as it is now, kept beside the records
// ("<check>.lock-sight", one per lock of this server and account): a store that gave up
// waiting for a lock (its caller stopped it) leaves the sight, and the next store of the
// name counts the lock's bound from it, not from its own start, so that a lock left by
// a store that broke off on another computer is taken over once its bound has passed
// however many stores were tried meanwhile. The time is the monotonic clock's, which
// every process of this computer shares until it starts again: a sight of another start
// (another boot id) counts for nothing.
namespace {

constexpr char kSightHead[] = "lock sight 1";

// A small file's text; false when it cannot be read whole.
bool ReadSmall(const std::string& path, std::string& text)
{
    const int fd = platform::OpenRegularFile(path, true);
    if (fd < 0)
        return false;
    text.assign(4096, '\0');
    const ssize_t got = ::read(fd, text.data(), text.size());
    ::close(fd);
    if (got < 0 || static_cast<std::size_t>(got) == text.size())
        return false;
    text.resize(static_cast<std::size_t>(got));
    return true;
}

// Writes a file whole under its name: beside it first, then renamed over it.
bool WriteWhole(const std::string& path, const std::string& text)
{
    const std::string temp = path + ".new";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written = platform::WriteAll(fd, text.data(), text.size(), nullptr);
    if (::close(fd) != 0 || !written || ::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

std::string BootId()
{
    std::string id;
    if (!ReadSmall("/proc/sys/kernel/random/boot_id", id))
        return {};
    while (!id.empty() && (id.back() == '\n' || id.back() == ' '))
        id.pop_back();
    return id;
}

std::string SeenText(const std::optional<std::string>& seen)
{
    if (!seen)
        return "-";
    std::string text = "t";
    for (unsigned char c : *seen)
        text += Hex(c, 2);
    return text;
}

}  // namespace

std::string FtpStoreProtocol::SightPath(const Segments& lock) const
{
    const std::string check = LockName(m_client.ServerUrl() + "\n" + m_client.Account() + "\n" + AbsolutePath(lock));
    return partRecords + "/" + check.substr(check.find('-') + 1) + ".lock-sight";
}

std::chrono::steady_clock::time_point FtpStoreProtocol::FirstSight(const Segments& lock,
                                                                   const std::optional<std::string>& seen,
                                                                   std::chrono::steady_clock::time_point now)
{
    const std::string boot = partRecords.empty() ? std::string() : BootId();
    if (boot.empty())
        return now;
    const std::string path = SightPath(lock);
    const std::string head = std::string(kSightHead) + "\nboot " + boot + "\nlock " + AbsolutePath(lock) + "\nseen " +
                             SeenText(seen) + "\nsince ";
    std::string text;
    if (ReadSmall(path, text) && text.rfind(head, 0) == 0 && text.back() == '\n') {
        long long since = 0;
        if (std::sscanf(text.c_str() + head.size(), "%lld", &since) == 1) {
            const std::chrono::steady_clock::time_point at{std::chrono::steady_clock::duration(since)};
            if (at <= now)
                return at;
        }
    }
    const std::string written = head + std::to_string(now.time_since_epoch().count()) + "\n";
    if (!WriteWhole(path, written))
        platform::LogWriteln(TRUE, L"file server store: cannot keep the first sight of the lock %hs in %hs: %hs",
                             AbsolutePath(lock).c_str(), path.c_str(), ErrnoText(errno).c_str());
    return now;
}

void FtpStoreProtocol::ForgetSight(const Segments& lock)
{
    if (partRecords.empty())
        return;
    const std::string path = SightPath(lock);
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        platform::LogWriteln(TRUE, L"file server store: cannot remove %hs: %hs", path.c_str(), ErrnoText(errno).c_str());
}

}  // namespace kits::ftpdetail
