#include "platform/DiskLedgerFiles.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "platform/AccountFolders.h"
#include "platform/FileOps.h"
#include "platform/ModuleLog.h"

namespace platform {

namespace {

constexpr std::string_view kFirstLine = "disk-allowance 3";
constexpr std::string_view kRecordFirstLine = "disk-allowance-live 3";

struct flock ByteLock(short type, off_t byte)
{
    struct flock lock{};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    return lock;
}

// "<key> <number>" exactly; the number when `line` is that.
std::optional<std::uint64_t> KeyedNumber(std::string_view line, std::string_view key)
{
    if (line.size() <= key.size() + 1 || line.substr(0, key.size()) != key || line[key.size()] != ' ')
        return std::nullopt;
    return disk_files::Number(line.substr(key.size() + 1));
}

// The lines of a text that ends with a line break, without their breaks.
std::vector<std::string_view> Lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// A record of kept bytes: "<allowance> <bytes>".
struct KeptRecord {
    std::uint64_t allowance = 0;
    std::uint64_t bytes = 0;
};

}  // namespace

namespace disk_files {

// A wait in milliseconds from the environment (the tests' seam), or `fallback`.
std::chrono::milliseconds WaitFromEnvironment(const char* name, std::chrono::milliseconds fallback)
{
    const char* value = std::getenv(name);
    if (!value || !*value)
        return fallback;
    char* end = nullptr;
    const unsigned long long ms = std::strtoull(value, &end, 10);
    return end && *end == '\0' ? std::chrono::milliseconds(std::min<unsigned long long>(ms, 3600000)) : fallback;
}

// A holder of the ledger's lock lets go within microseconds; one that does not (a
// stopped program, or one that holds it on purpose) costs the change, said as such,
// within two seconds.
std::chrono::milliseconds LockWait()
{
    return WaitFromEnvironment("VARSK_ALLOWANCE_LOCK_MS", std::chrono::milliseconds(2000));
}

std::string ErrorText(int error) { return std::strerror(error); }

// What a name that is not a plain file of one name is, for a person.
std::string KindOf(const std::string& path)
{
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0)
        return ErrorText(errno);
    if (S_ISLNK(st.st_mode))
        return "is a symbolic link, not a plain file";
    if (S_ISDIR(st.st_mode))
        return "is a folder, not a plain file";
    if (S_ISFIFO(st.st_mode))
        return "is a pipe, not a plain file";
    if (!S_ISREG(st.st_mode))
        return "is a device or a socket, not a plain file";
    if (st.st_nlink != 1)
        return "is a plain file with another name too (a hard link)";
    return "cannot be used";
}

// Not FlockWithin (FileLockWait.h): this lock is of one byte (F_OFD_SETLK), which flock(2) cannot take.
bool LockByte(int fd, off_t byte)
{
    // The wait is measured on the ledger's own clock: every change writes the ledger, so
    // while its times move, the lock changes hands among programs at work, however slowly
    // a busy machine runs them; a holder that keeps it past the wait with no change made
    // is stopped or holds it on purpose. A holder that keeps writing it cannot hold the
    // waiter for ever either: past kHandsBound waits in all, it is said as such.
    const auto start = std::chrono::steady_clock::now();
    const std::chrono::milliseconds wait = LockWait();
    auto stalled = start + wait;
    const auto most = start + wait * kHandsBound;
    struct stat last{};
    const bool seen = ::fstat(fd, &last) == 0;
    auto pause = std::chrono::microseconds(50);
    for (;;) {
        struct flock lock = ByteLock(F_WRLCK, byte);
        if (::fcntl(fd, F_OFD_SETLK, &lock) == 0)
            return true;
        if (errno != EAGAIN && errno != EACCES && errno != EINTR)
            return false;
        const auto now = std::chrono::steady_clock::now();
        struct stat st{};
        if (seen && ::fstat(fd, &st) == 0 &&
            (st.st_mtim.tv_sec != last.st_mtim.tv_sec || st.st_mtim.tv_nsec != last.st_mtim.tv_nsec ||
             st.st_ctim.tv_sec != last.st_ctim.tv_sec || st.st_ctim.tv_nsec != last.st_ctim.tv_nsec)) {
            last = st;
            stalled = now + wait;
        }
        if (now >= stalled) {
            errno = EAGAIN;
            return false;
        }
        if (now >= most) {
            errno = EBUSY;
            return false;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(5000));
    }
}

bool TryLockByte(int fd, off_t byte)
{
    struct flock lock = ByteLock(F_WRLCK, byte);
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

void UnlockByte(int fd, off_t byte)
{
    struct flock lock = ByteLock(F_UNLCK, byte);
    ::fcntl(fd, F_OFD_SETLK, &lock);
}

bool FreeAsSeenBy(int description, int slot)
{
    struct flock own = ByteLock(F_WRLCK, SlotByte(slot));
    return ::fcntl(description, F_OFD_GETLK, &own) == 0 && own.l_type == F_UNLCK;
}

bool WriteLocked(int fd, int slot)
{
    struct flock probe = ByteLock(F_RDLCK, SlotByte(slot));
    return ::fcntl(fd, F_OFD_GETLK, &probe) != 0 || probe.l_type != F_UNLCK;
}

int ReadingDescription(int fd)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::open(self.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
}

// A decimal number of 64 bits: digits only, no leading zero.
std::optional<std::uint64_t> Number(std::string_view text)
{
    if (text.empty() || (text.size() > 1 && text[0] == '0'))
        return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The whole file, or empty when it holds more than a ledger can.
std::optional<std::string> ReadLedger(int fd)
{
    std::string text(DiskLedger::kMostBytes + 1, '\0');
    std::size_t have = 0;
    while (have < text.size()) {
        const ssize_t got = ::pread(fd, text.data() + have, text.size() - have, static_cast<off_t>(have));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        have += static_cast<std::size_t>(got);
    }
    // A file longer than a ledger keeps one byte too many: it does not read as one.
    text.resize(have);
    return text;
}

bool WriteLedger(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = ::pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += static_cast<std::size_t>(wrote);
    }
    return ::ftruncate(fd, static_cast<off_t>(text.size())) == 0;
}

std::string LedgerName(std::uint64_t disk) { return "disk-" + std::to_string(disk); }
std::string RecordPrefix(std::uint64_t disk) { return LedgerName(disk) + ".live-"; }

std::optional<uid_t> RecordAccount(std::string_view rest)
{
    const std::size_t dot = rest.find('.');
    const auto uid = Number(rest.substr(0, dot));
    if (!uid || *uid >= static_cast<std::uint64_t>(static_cast<uid_t>(-1)))
        return std::nullopt;
    if (dot != std::string_view::npos) {
        const std::string_view suffix = rest.substr(dot + 1);
        if (suffix.size() != 16 || !std::all_of(suffix.begin(), suffix.end(), [](char c) {
                return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
            }))
            return std::nullopt;
    }
    return static_cast<uid_t>(*uid);
}

// Whether the file is one only `account` can write (and so lock for writing): a plain file
// of one name, that account's, that no group or other account may write.
bool OnlyItsAccountWrites(const struct stat& st, uid_t account)
{
    return S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == account && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

int OpenLedgerFile(const std::string& path, bool own, LedgerTrouble& trouble)
{
    trouble = LedgerTrouble{path, "could not be made in its folder"};
    const mode_t mode = own ? 0600 : 0666;
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Opened first without O_CREAT: in a folder shared by users with the sticky bit,
        // the system refuses O_CREAT on another user's file (protected_regular).
        int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0 && errno == ENOENT) {
            fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
            if (fd < 0 && errno == EEXIST)
                continue;
            if (fd >= 0)
                ::fchmod(fd, mode);
        }
        struct stat st{};
        const bool plain = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1;
        if (own && (!plain || st.st_uid != ::geteuid() || (st.st_mode & 07777) != 0600) && attempt < 2) {
            // The folder is this user's alone: what is at the name that is not a ledger of
            // this user's alone is removed (the folder's owner may), and the ledger made
            // afresh, so that no description another account opened while the folder was
            // open to it reaches the new one.
            if (fd >= 0)
                ::close(fd);
            if (::unlink(path.c_str()) != 0 && ::rmdir(path.c_str()) != 0 && errno != ENOENT) {
                trouble.reason = KindOf(path) + ", and cannot be removed: " + ErrorText(errno);
                return -1;
            }
            continue;
        }
        if (fd < 0) {
            const int error = errno;
            trouble.reason = error == ELOOP || error == EISDIR || error == ENXIO ? KindOf(path) : ErrorText(error);
            return -1;
        }
        if (!plain) {
            ::close(fd);
            trouble.reason = KindOf(path);
            return -1;
        }
        trouble = {};
        return fd;
    }
    return -1;
}

bool LedgerFolder(const std::string& folder, bool own, LedgerTrouble& trouble)
{
    // The folder rule is the platform's one (AccountFolders): the person's own folder is
    // theirs alone (0700, in a place no other account can move), the shared one is
    // root's or this account's, open to all only with the sticky bit.
    trouble = LedgerTrouble{folder, {}};
    std::string why;
    if (own ? OwnPrivateFolder(folder, why) : UsableSharedFolder(folder, why)) {
        trouble = {};
        return true;
    }
    // The words name the folder itself, or the folder or link above it that is wrong.
    trouble.reason = why.rfind(folder + " ", 0) == 0 ? why.substr(folder.size() + 1) : "cannot be used: " + why;
    return false;
}

// A number no earlier allowance of the ledger had, so that what a user's shares kept in
// one is never counted in another. Never 0.
std::uint64_t DrawAllowance()
{
    std::uint64_t drawn = 0;
    if (::getrandom(&drawn, sizeof drawn, 0) != static_cast<ssize_t>(sizeof drawn))
        drawn = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                (static_cast<std::uint64_t>(::getpid()) << 32);
    return drawn ? drawn : 1;
}

// A name of 16 hex digits drawn at random.
std::string RandomSuffix()
{
    std::uint64_t drawn = DrawAllowance();
    char text[17];
    for (int i = 15; i >= 0; --i, drawn >>= 4)
        text[i] = "0123456789abcdef"[drawn & 15];
    text[16] = '\0';
    return text;
}

}  // namespace disk_files

namespace {

using disk_files::ErrorText;
using disk_files::KindOf;
using disk_files::Number;
using disk_files::ReadLedger;
using disk_files::WriteLedger;

std::optional<KeptRecord> ParseKept(std::string_view text)
{
    if (text.empty() || text.back() != '\n')
        return std::nullopt;
    text.remove_suffix(1);
    const std::size_t space = text.find(' ');
    if (space == std::string_view::npos)
        return std::nullopt;
    const auto allowance = Number(text.substr(0, space));
    const auto bytes = Number(text.substr(space + 1));
    if (!allowance || !bytes)
        return std::nullopt;
    return KeptRecord{*allowance, *bytes};
}

// The record opened read-write, made when `make` and missing (with `mode`: read by every
// account in a shared folder, which counts it, this user's alone in its own); -1 when it
// is not there, or cannot be used: said in the log once (`said`), not at each change.
int OpenKept(const std::string& path, bool make, mode_t mode, bool& said)
{
    int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0 && errno == ENOENT) {
        if (!make)
            return -1;
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
    }
    if (fd < 0) {
        const int error = errno;
        if (!std::exchange(said, true))
            LogWriteln(TRUE,
                       L"DiskAllowance: the record of kept bytes %hs %hs; this user's kept files count through "
                       L"the disk's measure",
                       path.c_str(),
                       (error == ELOOP || error == EISDIR || error == ENXIO ? KindOf(path) : ErrorText(error)).c_str());
        return -1;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_uid != ::geteuid() ||
        (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        const std::string why = st.st_uid != ::geteuid() ? "belongs to another user (uid " +
                                                               std::to_string(st.st_uid) + ")"
                                : (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 ? "may be written by other users"
                                                                          : KindOf(path);
        ::close(fd);
        if (!std::exchange(said, true))
            LogWriteln(TRUE, L"DiskAllowance: the record of kept bytes %hs %hs: not used; this user's kept files "
                             L"count through the disk's measure",
                       path.c_str(), why.c_str());
        return -1;
    }
    return fd;
}

}  // namespace

namespace disk_files {

// What the record says this user's shares of `allowance` kept: none for another allowance
// or a record that is not there or does not read as one.
std::uint64_t OwnKept(const std::string& path, std::uint64_t allowance, bool& said)
{
    const int fd = OpenKept(path, false, 0600, said);
    if (fd < 0)
        return 0;
    const std::optional<std::string> text = ReadLedger(fd);
    ::close(fd);
    const std::optional<KeptRecord> record = text ? ParseKept(*text) : std::nullopt;
    return record && record->allowance == allowance ? record->bytes : 0;
}

std::uint64_t KeptIn(int fd, std::uint64_t allowance)
{
    const std::optional<std::string> text = ReadLedger(fd);
    const std::optional<KeptRecord> record = text ? ParseKept(*text) : std::nullopt;
    return record && record->allowance == allowance ? record->bytes : 0;
}

// Adds `bytes` to what this user's shares of `allowance` kept (a record of another
// allowance starts again from none).
void AddOwnKept(const std::string& path, std::uint64_t allowance, std::uint64_t bytes, bool shared, bool& said)
{
    const mode_t mode = shared ? 0644 : 0600;
    const int fd = OpenKept(path, true, mode, said);
    if (fd < 0)
        return;
    // One made this user's alone by an older program is opened to be read where the
    // others count it.
    if (struct stat st{}; ::fstat(fd, &st) == 0 && (st.st_mode & 07777) != mode)
        ::fchmod(fd, mode);
    const std::optional<std::string> text = ReadLedger(fd);
    std::optional<KeptRecord> record = text ? ParseKept(*text) : std::nullopt;
    if (!record || record->allowance != allowance)
        record = KeptRecord{allowance, 0};
    record->bytes = record->bytes + bytes < record->bytes ? UINT64_MAX : record->bytes + bytes;
    if (!WriteLedger(fd, std::to_string(record->allowance) + " " + std::to_string(record->bytes) + "\n"))
        LogWriteln(TRUE, L"DiskAllowance: the record of kept bytes %hs cannot be written: %hs", path.c_str(),
                   ErrorText(errno).c_str());
    ::close(fd);
}

}  // namespace disk_files

std::optional<DiskLiveRecord> DiskLiveRecord::Parse(std::string_view text)
{
    if (text.empty() || text.size() > DiskLedger::kMostBytes || text.back() != '\n')
        return std::nullopt;
    const std::vector<std::string_view> lines = Lines(text);
    if (lines.size() < 6 || lines[0] != kRecordFirstLine)
        return std::nullopt;
    const auto allowance = KeyedNumber(lines[1], "allowance");
    const auto bound = KeyedNumber(lines[2], "bound");
    const auto kept = KeyedNumber(lines[3], "kept");
    const auto most = KeyedNumber(lines[4], "most");
    std::optional<std::uint64_t> measureMost, measurePart;
    if (constexpr std::string_view key = "measure "; lines[5].substr(0, key.size()) == key) {
        const std::string_view figures = lines[5].substr(key.size());
        const std::size_t space = figures.find(' ');
        if (space != std::string_view::npos) {
            measureMost = disk_files::Number(figures.substr(0, space));
            measurePart = disk_files::Number(figures.substr(space + 1));
        }
    }
    if (!allowance || !bound || !kept || !most || !measureMost || !measurePart || *kept > *bound)
        return std::nullopt;
    DiskLiveRecord record;
    record.allowance = *allowance;
    record.bound = *bound;
    record.kept = *kept;
    record.most = *most;
    record.measure = DiskMeasure{*measureMost, *measurePart};
    int last = -1;
    for (std::size_t i = 6; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        constexpr std::string_view key = "share ";
        constexpr std::string_view waitMark = " waiting";
        if (line.substr(0, key.size()) != key)
            return std::nullopt;
        line.remove_prefix(key.size());
        const bool waiting = line.size() > waitMark.size() && line.substr(line.size() - waitMark.size()) == waitMark;
        if (waiting)
            line.remove_suffix(waitMark.size());
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos)
            return std::nullopt;
        const auto slot = disk_files::Number(line.substr(0, space));
        const auto bytes = disk_files::Number(line.substr(space + 1));
        if (!slot || !bytes || *slot >= static_cast<std::uint64_t>(DiskLedger::kMostShares) ||
            static_cast<int>(*slot) <= last)
            return std::nullopt;
        last = static_cast<int>(*slot);
        record.entries[last] = Entry{*bytes, waiting};
    }
    return record;
}

std::string DiskLiveRecord::Text() const
{
    std::string text(kRecordFirstLine);
    text += "\nallowance " + std::to_string(allowance) + "\nbound " + std::to_string(bound) + "\nkept " +
            std::to_string(kept) + "\nmost " + std::to_string(most) + "\nmeasure " + std::to_string(measure.most) +
            " " + std::to_string(measure.part) + "\n";
    for (const auto& [slot, entry] : entries)
        text += "share " + std::to_string(slot) + " " + std::to_string(entry.bytes) +
                (entry.waiting ? " waiting\n" : "\n");
    return text;
}

std::optional<DiskLedger> DiskLedger::Parse(std::string_view text)
{
    DiskLedger ledger;
    if (text.empty())
        return ledger;
    if (text.size() > kMostBytes || text.back() != '\n')
        return std::nullopt;
    const std::vector<std::string_view> lines = Lines(text);
    if (lines.size() != 5 || lines[0] != kFirstLine)
        return std::nullopt;
    const auto disk = KeyedNumber(lines[1], "disk");
    const auto allowance = KeyedNumber(lines[2], "allowance");
    const auto bound = KeyedNumber(lines[3], "bound");
    const auto kept = KeyedNumber(lines[4], "kept");
    if (!disk || !allowance || !bound || !kept || *kept > *bound)
        return std::nullopt;
    ledger.open = true;
    ledger.disk = *disk;
    ledger.allowance = *allowance;
    ledger.bound = *bound;
    ledger.kept = *kept;
    return ledger;
}

std::string DiskLedger::Text() const
{
    if (!open)
        return {};
    std::string text(kFirstLine);
    text += "\ndisk " + std::to_string(disk) + "\nallowance " + std::to_string(allowance) + "\nbound " +
            std::to_string(bound) + "\nkept " + std::to_string(kept) + "\n";
    return text;
}

}  // namespace platform
