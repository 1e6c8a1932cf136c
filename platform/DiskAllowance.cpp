#include "platform/DiskAllowance.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <thread>
#include <utility>
#include <vector>

#include "platform/FileOps.h"
#include "platform/ModuleLog.h"

namespace platform {

namespace {

constexpr std::string_view kFirstLine = "disk-allowance 3";
constexpr std::string_view kRecordFirstLine = "disk-allowance-live 2";

// The ledger's own lock is byte 0 of its file; entry n's is byte n + 1 of its record.
constexpr off_t kLedgerByte = 0;
off_t SlotByte(int slot) { return 1 + static_cast<off_t>(slot); }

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

// How long a share that does not fit waits for other shares' bytes to come back.
std::chrono::milliseconds AllowanceWait()
{
    return WaitFromEnvironment("VARSK_ALLOWANCE_WAIT_MS", std::chrono::milliseconds(30000));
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

struct flock ByteLock(short type, off_t byte)
{
    struct flock lock{};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = byte;
    lock.l_len = 1;
    return lock;
}

bool LockByte(int fd, off_t byte)
{
    const auto deadline = std::chrono::steady_clock::now() + LockWait();
    auto pause = std::chrono::microseconds(50);
    for (;;) {
        struct flock lock = ByteLock(F_WRLCK, byte);
        if (::fcntl(fd, F_OFD_SETLK, &lock) == 0)
            return true;
        if (errno != EAGAIN && errno != EACCES && errno != EINTR)
            return false;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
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

// "<key> <number>" exactly; the number when `line` is that.
std::optional<std::uint64_t> KeyedNumber(std::string_view line, std::string_view key)
{
    if (line.size() <= key.size() + 1 || line.substr(0, key.size()) != key || line[key.size()] != ' ')
        return std::nullopt;
    return Number(line.substr(key.size() + 1));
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

// A plain file of one name, opened read-write without following a link; created when
// there is none: for every user in a shared folder, this user's alone (0600) in a folder
// of its own (`own`), where one that is not so (left by an older program, or another
// account's from when the folder was open to all) is put right or removed first. -1,
// with what is wrong in `trouble`, otherwise.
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

// The folder of the ledgers: made when missing, writable by every user and sticky (one
// user's ledger cannot be removed or replaced by another), never a link. A folder that is
// there is used only when it is root's or this user's, and sticky when others may write
// in it: the owner of a folder may remove and replace any file in it. A folder of this
// user's own (`own`) is this user's alone: made 0700, and made so again when it is open
// to others (as an older program made it), whatever the shared folder's modes.
bool LedgerFolder(const std::string& folder, bool own, LedgerTrouble& trouble)
{
    trouble = LedgerTrouble{folder, {}};
    const std::size_t slash = folder.rfind('/');
    if (slash != std::string::npos && slash > 0 && !CreateFolderChain(folder.substr(0, slash))) {
        trouble.reason = "cannot be made: " + ErrorText(errno);
        return false;
    }
    if (::mkdir(folder.c_str(), 0700) == 0) {
        if (!own)
            ::chmod(folder.c_str(), 01777);
    } else if (errno != EEXIST) {
        trouble.reason = "cannot be made: " + ErrorText(errno);
        return false;
    }
    struct stat st{};
    if (::lstat(folder.c_str(), &st) != 0) {
        trouble.reason = ErrorText(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        trouble.reason = S_ISLNK(st.st_mode) ? "is a symbolic link, not a folder" : "is not a folder";
        return false;
    }
    if (own) {
        if (st.st_uid != ::geteuid()) {
            trouble.reason = "belongs to another user (uid " + std::to_string(st.st_uid) + "), not to this one";
            return false;
        }
        if ((st.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) {
            trouble.reason = "cannot be made this user's alone: " + ErrorText(errno);
            return false;
        }
        trouble = {};
        return true;
    }
    if (st.st_uid != 0 && st.st_uid != ::geteuid()) {
        trouble.reason = "belongs to another user (uid " + std::to_string(st.st_uid) + "), not to root";
        return false;
    }
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (st.st_mode & S_ISVTX) == 0) {
        trouble.reason = "is writable by other users without the sticky bit (mode 1777 is needed)";
        return false;
    }
    trouble = {};
    return true;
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

// What this user's shares of one allowance kept when they closed: "<allowance> <bytes>".
// A file of this user's alone (0600) beside the ledger: in the ledgers' folder, sticky
// when shared, no other account can write, remove or replace it, so its figure is this
// user's own. One that another account made first at its name, or that is not a plain
// file of one name, is not used (said in the log): this user's kept files then count
// through the disk's measure, like any other account's.
struct KeptRecord {
    std::uint64_t allowance = 0;
    std::uint64_t bytes = 0;
};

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

// The record opened read-write, made when `make` and missing; -1 when it is not there,
// or cannot be used: said in the log once (`said`), not at each change.
int OpenKept(const std::string& path, bool make, bool& said)
{
    int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0 && errno == ENOENT) {
        if (!make)
            return -1;
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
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

// What the record says this user's shares of `allowance` kept: none for another allowance
// or a record that is not there or does not read as one.
std::uint64_t OwnKept(const std::string& path, std::uint64_t allowance, bool& said)
{
    const int fd = OpenKept(path, false, said);
    if (fd < 0)
        return 0;
    const std::optional<std::string> text = ReadLedger(fd);
    ::close(fd);
    const std::optional<KeptRecord> record = text ? ParseKept(*text) : std::nullopt;
    return record && record->allowance == allowance ? record->bytes : 0;
}

// Adds `bytes` to what this user's shares of `allowance` kept (a record of another
// allowance starts again from none).
void AddOwnKept(const std::string& path, std::uint64_t allowance, std::uint64_t bytes, bool& said)
{
    const int fd = OpenKept(path, true, said);
    if (fd < 0)
        return;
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

std::uint64_t AvailableBytes(const std::string& folder)
{
    struct statvfs disk{};
    if (::statvfs(folder.c_str(), &disk) != 0)
        return 0;
    return std::uint64_t(disk.f_bavail) * disk.f_frsize;
}

// The bytes of the disk that holds `folder`, free or not.
std::uint64_t DiskBytes(const std::string& folder)
{
    struct statvfs disk{};
    if (::statvfs(folder.c_str(), &disk) != 0)
        return 0;
    return std::uint64_t(disk.f_blocks) * disk.f_frsize;
}

std::uint64_t AddCapped(std::uint64_t a, std::uint64_t b) { return a + b < a ? UINT64_MAX : a + b; }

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

// More than any disk's shares ever keep.
constexpr std::uint64_t kMostKept = UINT64_MAX / 4;

}  // namespace

std::optional<DiskLiveRecord> DiskLiveRecord::Parse(std::string_view text)
{
    if (text.empty() || text.size() > DiskLedger::kMostBytes || text.back() != '\n')
        return std::nullopt;
    const std::vector<std::string_view> lines = Lines(text);
    if (lines.size() < 5 || lines[0] != kRecordFirstLine)
        return std::nullopt;
    const auto bound = KeyedNumber(lines[1], "bound");
    const auto kept = KeyedNumber(lines[2], "kept");
    const auto most = KeyedNumber(lines[3], "most");
    std::optional<std::uint64_t> measureMost, measurePart;
    if (constexpr std::string_view key = "measure "; lines[4].substr(0, key.size()) == key) {
        const std::string_view figures = lines[4].substr(key.size());
        const std::size_t space = figures.find(' ');
        if (space != std::string_view::npos) {
            measureMost = Number(figures.substr(0, space));
            measurePart = Number(figures.substr(space + 1));
        }
    }
    if (!bound || !kept || !most || !measureMost || !measurePart || *kept > *bound)
        return std::nullopt;
    DiskLiveRecord record;
    record.bound = *bound;
    record.kept = *kept;
    record.most = *most;
    record.measure = DiskMeasure{*measureMost, *measurePart};
    int last = -1;
    for (std::size_t i = 5; i < lines.size(); ++i) {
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
        const auto slot = Number(line.substr(0, space));
        const auto bytes = Number(line.substr(space + 1));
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
    text += "\nbound " + std::to_string(bound) + "\nkept " + std::to_string(kept) + "\nmost " +
            std::to_string(most) + "\nmeasure " + std::to_string(measure.most) + " " + std::to_string(measure.part) +
            "\n";
    for (const auto& [slot, entry] : entries)
        text += "share " + std::to_string(slot) + " " + std::to_string(entry.bytes) +
                (entry.waiting ? " waiting\n" : "\n");
    return text;
}

namespace {

// The ledger's name, and the start of its records' names: "disk-<device>.live-".
std::string LedgerName(std::uint64_t disk) { return "disk-" + std::to_string(disk); }
std::string RecordPrefix(std::uint64_t disk) { return LedgerName(disk) + ".live-"; }

// The account a record's name gives after its prefix: "<uid>", or "<uid>.<16 hex digits>"
// for a record of that account's whose plain name another account made first.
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

// Whether the entry's byte is locked for writing by another description than `fd`'s. Asked
// as a read lock would be, which only a write lock keeps out: a write lock needs the file
// open for writing, which only its account can have, while any account may take read
// locks of a file it may read. A lock that cannot be asked about is taken as held.
bool WriteLocked(int fd, int slot)
{
    struct flock probe = ByteLock(F_RDLCK, SlotByte(slot));
    return ::fcntl(fd, F_OFD_GETLK, &probe) != 0 || probe.l_type != F_UNLCK;
}

// How far a listing of the ledgers' folder looks: names read, and names of records
// opened, of all accounts and of one. An honest account keeps one record, and one more
// for each time another account kept it from the first (its ended ones go); a folder
// that any account may fill with names neither slows a change nor keeps it past the
// ledger's lock wait. Past a bound, records are not looked at: their shares are not
// counted, which refuses no one, and no share still takes more than the disk's measure.
constexpr int kMostNamesRead = 1 << 14;
constexpr int kMostRecordsLookedAt = 256;
constexpr int kMostRecordsOfOneAccount = 8;

// Calls `each(folderFd, name, account)` for the names in `folder` that name a record
// after `prefix`, as far as the bounds above (this user's own as far as the bound of one
// account, whatever the others' names); false (errno set) when the folder cannot be
// read. `bounded` says that names were left.
template <class Each>
bool ForEachRecordName(const std::string& folder, const std::string& prefix, const Each& each,
                       bool* bounded = nullptr)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    std::vector<std::pair<std::string, uid_t>> records;
    std::map<uid_t, int> ofAccount;
    int read = 0;
    bool left = false;
    errno = 0;
    while (const struct dirent* entry = ::readdir(dir)) {
        if (++read > kMostNamesRead) {
            left = true;
            break;
        }
        const std::string_view name = entry->d_name;
        if (name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix)
            if (const auto account = RecordAccount(name.substr(prefix.size()))) {
                if (++ofAccount[*account] > kMostRecordsOfOneAccount ||
                    (*account != ::geteuid() && static_cast<int>(records.size()) >= kMostRecordsLookedAt))
                    left = true;
                else
                    records.emplace_back(entry->d_name, *account);
            }
        errno = 0;
    }
    const int error = errno;
    if (error == 0)
        for (const auto& [name, account] : records)
            each(::dirfd(dir), name.c_str(), account);
    ::closedir(dir);
    if (bounded)
        *bounded = left;
    errno = error;
    return error == 0;
}

// A share another than this one, as the records show it.
struct Holding {
    uid_t account = 0;
    std::uint64_t bytes = 0;
    bool waiting = false;
};

// Every live entry of the records of `prefix` in `folder`, but those of the record `skip`:
// of a record only that account can write and that reads as one (of this user's alone in
// a folder of its own, `onlyOwn`: another account's there is none of its business). False
// when the folder cannot be read; `bounded` when names were left (ForEachRecordName).
bool LiveEntries(const std::string& folder, const std::string& prefix, const struct stat* skip, bool onlyOwn,
                 std::vector<Holding>& found, bool& bounded)
{
    return ForEachRecordName(folder, prefix, [&](int folderFd, const char* name, uid_t account) {
        if (onlyOwn && account != ::geteuid())
            return;
        const int fd = ::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            return;
        struct stat st{};
        const bool use = ::fstat(fd, &st) == 0 && OnlyItsAccountWrites(st, account) &&
                         !(skip && st.st_dev == skip->st_dev && st.st_ino == skip->st_ino);
        const std::optional<std::string> text = use ? ReadLedger(fd) : std::nullopt;
        if (const std::optional<DiskLiveRecord> record = text ? DiskLiveRecord::Parse(*text) : std::nullopt)
            for (const auto& [slot, entry] : record->entries)
                if (WriteLocked(fd, slot))
                    found.push_back(Holding{account, entry.bytes, entry.waiting});
        ::close(fd);
    }, &bounded);
}

// The live shares whose figures could have been taken, of those `found`, beside this
// share's `own`: an account's shares are believed whole or not at all, and none whose
// shares together hold more than `most`; then, while more would be held than `most`
// altogether, the account holding most is not believed, this user's own last. `doubted`
// says that a figure was not believed.
std::vector<Holding> Believed(const std::vector<Holding>& found, std::uint64_t own, std::uint64_t most,
                              bool& doubted)
{
    std::map<uid_t, std::uint64_t> held;
    for (const Holding& h : found)
        held[h.account] = AddCapped(held[h.account], h.bytes);
    const uid_t self = ::geteuid();
    std::vector<std::pair<std::uint64_t, uid_t>> order;
    for (const auto& [account, bytes] : held)
        order.emplace_back(account == self ? 0 : bytes, account);
    std::sort(order.begin(), order.end());
    std::uint64_t total = std::min(own, most);
    std::vector<uid_t> believed;
    doubted = false;
    for (const auto& [rank, account] : order) {
        if (held[account] <= most - total) {
            total += held[account];
            believed.push_back(account);
        } else {
            doubted = true;
        }
    }
    std::vector<Holding> counted;
    for (const Holding& h : found)
        if (std::find(believed.begin(), believed.end(), h.account) != believed.end())
            counted.push_back(h);
    return counted;
}

// A description of its own, for reading, of the file `fd` is open on.
int ReadingDescription(int fd)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::open(self.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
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

}  // namespace

// What a change sees of the shares: this one's entry, and every other live share whose
// figure is believed.
struct DiskAllowance::Holdings {
    std::uint64_t own = 0;
    bool ownFound = false;  // this share's entry was in its record
    bool waiting = false;   // this share waits for the allowance (written with its entry)
    std::vector<Holding> others;
    int accountLive = 0;  // live entries of this user's records, believed or not

    std::uint64_t Others() const
    {
        std::uint64_t sum = 0;
        for (const Holding& h : others)
            sum = AddCapped(sum, h.bytes);
        return sum;
    }
    std::uint64_t Used(const DiskLedger& ledger) const { return AddCapped(ledger.kept, AddCapped(own, Others())); }
};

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

std::unique_ptr<DiskAllowance> DiskAllowance::Open(const std::string& ledgers, const std::string& folder,
                                                   const Measure& measure, LedgerTrouble* trouble,
                                                   const std::string& own)
{
    LedgerTrouble ignored;
    LedgerTrouble& why = trouble ? *trouble : ignored;
    why = {};
    struct stat place{};
    if (::stat(folder.c_str(), &place) != 0) {
        why = {folder, ErrorText(errno)};
        return nullptr;
    }
    bool full = false;
    if (!own.empty() && ledgers == own)
        return OpenIn(own, true, folder, measure, why, full);
    std::unique_ptr<DiskAllowance> share = OpenIn(ledgers, false, folder, measure, why, full);
    // A shared ledger (or folder) this user cannot use as it should is another account's
    // doing or an install's: no reason to refuse this user's work, which then counts
    // alone in a ledger of its own, measuring the disk as every share does. Only a user
    // whose own shares take every entry is refused.
    if (share) {
        share->m_ownLedgers = own;
        return share;
    }
    if (full || own.empty())
        return share;
    LogWriteln(TRUE,
               L"DiskAllowance: the shared ledger cannot be used (%hs %hs): this user's shares of the disk of %hs "
               L"count alone in %hs",
               why.path.c_str(), why.reason.c_str(), folder.c_str(), own.c_str());
    why = {};
    return OpenIn(own, true, folder, measure, why, full);
}

std::unique_ptr<DiskAllowance> DiskAllowance::OpenIn(const std::string& ledgers, bool own, const std::string& folder,
                                                     const Measure& measure, LedgerTrouble& why, bool& full)
{
    struct stat place{};
    if (::stat(folder.c_str(), &place) != 0) {
        why = {folder, ErrorText(errno)};
        return nullptr;
    }
    if (!LedgerFolder(ledgers, own, why)) {
        LogWriteln(TRUE, L"DiskAllowance: the ledgers' folder %hs %hs", why.path.c_str(), why.reason.c_str());
        return nullptr;
    }
    std::unique_ptr<DiskAllowance> share(new DiskAllowance);
    share->m_owner = true;
    share->m_disk = static_cast<std::uint64_t>(place.st_dev);
    share->m_ledgers = ledgers;
    share->m_path = ledgers + "/" + LedgerName(share->m_disk);
    share->m_folder = folder;
    share->m_measure = measure;
    share->m_measures = true;
    share->m_keptPath = share->m_path + ".kept-" + std::to_string(::geteuid());
    share->m_own = own;
    share->m_ledger = OpenLedgerFile(share->m_path, own, why);
    if (share->m_ledger < 0) {
        LogWriteln(TRUE, L"DiskAllowance: the ledger %hs %hs", why.path.c_str(), why.reason.c_str());
        return nullptr;
    }
    LedgerTrouble slotTrouble;
    const bool opened = share->Change([&](DiskLedger& ledger, Holdings& holdings) {
        // Every entry a user may hold is taken by that user's live shares.
        if (holdings.accountLive >= DiskLedger::kMostShares) {
            full = true;
            return false;
        }
        // No live share: the allowance opens now, measured now.
        if (!ledger.open || holdings.others.empty()) {
            ledger = DiskLedger{};
            ledger.open = true;
            ledger.disk = share->m_disk;
            ledger.allowance = DrawAllowance();
            ledger.bound = measure(AvailableBytes(folder));
            share->m_openMost = ledger.bound;
        }
        share->m_allowance = ledger.allowance;
        if (!share->TakeSlot(slotTrouble))
            return false;
        holdings.own = 0;
        holdings.ownFound = true;
        share->m_bound = ledger.bound;
        return true;
    });
    if (!opened) {
        why = full ? LedgerTrouble{share->m_path, "has every one of its " + std::to_string(DiskLedger::kMostShares) +
                                                      " entries for this user taken"}
              : slotTrouble.Any() ? slotTrouble
                                  : share->Trouble();
        LogWriteln(TRUE, L"DiskAllowance: no share of the allowance of %hs: %hs %hs", folder.c_str(),
                   why.path.c_str(), why.reason.c_str());
        share->m_slot = -1;  // nothing to close
        return nullptr;
    }
    return share;
}

bool DiskAllowance::TakeSlot(LedgerTrouble& why)
{
    const uid_t self = ::geteuid();
    const std::string prefix = RecordPrefix(m_disk);
    const std::string plain = prefix + std::to_string(self);
    const auto lockIn = [&](int fd, const std::string& name) {
        for (int slot = 0; slot < DiskLedger::kMostShares; ++slot)
            if (TryLockByte(fd, SlotByte(slot))) {
                m_share = fd;
                m_slot = slot;
                m_recordPath = m_ledgers + "/" + name;
                return true;
            }
        return false;
    };
    // A record of this user's with a byte free. A byte may also be kept from this user by
    // another account's read lock: a record whose free bytes are all kept so is left for
    // a new one, and removed when none of its entries is live (under the ledger's lock,
    // where this user's shares make and take their entries), so that this user's records
    // stay within what a listing looks at.
    ForEachRecordName(m_ledgers, prefix, [&](int folderFd, const char* name, uid_t account) {
        if (m_share >= 0 || account != self)
            return;
        const int fd = ::openat(folderFd, name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        struct stat st{};
        if (fd < 0)
            return;
        if (::fstat(fd, &st) != 0 || !OnlyItsAccountWrites(st, self)) {
            ::close(fd);
            return;
        }
        // In a folder of this user's own, its records are this user's alone (one an older
        // program made for every user to read is narrowed).
        if (m_own && (st.st_mode & 07777) != 0600)
            ::fchmod(fd, 0600);
        if (lockIn(fd, name))
            return;
        bool live = false;
        for (int slot = 0; slot < DiskLedger::kMostShares && !live; ++slot)
            live = WriteLocked(fd, slot);
        if (!live && name != plain && ::unlinkat(folderFd, name, 0) != 0)
            LogWriteln(TRUE, L"DiskAllowance: the ended record %hs/%hs cannot be removed: %hs", m_ledgers.c_str(),
                       name, ErrorText(errno).c_str());
        ::close(fd);
    });
    if (m_share >= 0)
        return true;
    // A new record: at the plain name, or, where another account made that first (or this
    // user's own record there has no byte to have), at a name of this user's drawn at
    // random. Read by every account in a shared folder; this user's alone in its own.
    const mode_t mode = m_own ? 0600 : 0644;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string name = attempt == 0 ? plain : plain + "." + RandomSuffix();
        const std::string path = m_ledgers + "/" + name;
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0) {
            why = {path, "cannot be made: " + ErrorText(errno)};
            return false;
        }
        ::fchmod(fd, mode);
        if (lockIn(fd, name))
            return true;
        ::close(fd);
    }
    why = {m_ledgers + "/" + plain, "cannot be made under a name of this user's own"};
    return false;
}

std::unique_ptr<DiskAllowance> DiskAllowance::Join(int descriptor, const std::string& folder)
{
    if (descriptor < 0)
        return nullptr;
    // The handed description is of a record of this user's: the ledger's path follows
    // from its name.
    std::error_code error;
    const std::string record =
        std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(descriptor), error).string();
    const std::size_t slash = record.rfind('/');
    if (error || slash == std::string::npos)
        return nullptr;
    const std::string name = record.substr(slash + 1);
    const std::size_t live = name.find(".live-");
    constexpr std::string_view kDisk = "disk-";
    const auto disk = live != std::string::npos && name.substr(0, kDisk.size()) == kDisk
                          ? Number(std::string_view(name).substr(kDisk.size(), live - kDisk.size()))
                          : std::nullopt;
    struct stat st{};
    if (!disk || RecordAccount(std::string_view(name).substr(live + 6)) != ::geteuid() ||
        ::fstat(descriptor, &st) != 0 || !OnlyItsAccountWrites(st, ::geteuid()))
        return nullptr;
    std::unique_ptr<DiskAllowance> share(new DiskAllowance);
    share->m_disk = *disk;
    share->m_ledgers = record.substr(0, slash);
    share->m_path = share->m_ledgers + "/" + LedgerName(*disk);
    share->m_recordPath = record;
    share->m_keptPath = share->m_path + ".kept-" + std::to_string(::geteuid());
    if (struct stat place{}; !folder.empty()) {
        if (::stat(folder.c_str(), &place) == 0 && static_cast<std::uint64_t>(place.st_dev) == *disk)
            share->m_folder = folder;
        else
            LogWriteln(TRUE, L"DiskAllowance: %hs is not on the disk of the share handed over: the share keeps to the "
                             L"ledger's figures", folder.c_str());
    }
    // The share's entry is the one whose lock the handed description holds: locked as
    // another description sees it, free as the handed one does.
    const int probe = ReadingDescription(descriptor);
    if (probe < 0)
        return nullptr;
    for (int slot = 0; slot < DiskLedger::kMostShares && share->m_slot < 0; ++slot) {
        struct flock own = ByteLock(F_WRLCK, SlotByte(slot));
        if (WriteLocked(probe, slot) && ::fcntl(descriptor, F_OFD_GETLK, &own) == 0 && own.l_type == F_UNLCK)
            share->m_slot = slot;
    }
    ::close(probe);
    if (share->m_slot < 0)
        return nullptr;
    share->m_ledger = ::open(share->m_path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    struct stat ledger{};
    if (share->m_ledger < 0 || ::fstat(share->m_ledger, &ledger) != 0 || !S_ISREG(ledger.st_mode) ||
        ledger.st_nlink != 1) {
        share->m_slot = -1;
        return nullptr;
    }
    share->m_share = descriptor;
    const bool read = share->Change([&](DiskLedger& ledger, Holdings& holdings) {
        if (!holdings.ownFound)
            return false;
        if (ledger.open)
            share->m_allowance = ledger.allowance;
        else
            share->m_allowance = DrawAllowance();
        share->Restore(ledger);
        return true;
    });
    return read ? std::move(share) : nullptr;
}

DiskAllowance::~DiskAllowance()
{
    if (m_owner && m_slot >= 0) {
        m_closing = true;
        Change([this](DiskLedger& ledger, Holdings& holdings) {
            Restore(ledger);
            // Never more than the share could have taken: held within the bound.
            const std::uint64_t kept = std::min(holdings.own, ledger.bound - std::min(ledger.kept, ledger.bound));
            ledger.kept += kept;
            if (kept > 0 && !m_keptPath.empty())
                AddOwnKept(m_keptPath, m_allowance, kept, m_keptTroubleSaid);
            holdings.own = 0;
            // The last share closes the allowance.
            if (holdings.others.empty())
                ledger = DiskLedger{};
            return true;
        });
    }
    if (m_ledger >= 0)
        ::close(m_ledger);
    // The entry's lock goes with the last descriptor of its description.
    if (m_owner && m_share >= 0)
        ::close(m_share);
}

void DiskAllowance::Restore(DiskLedger& ledger) const
{
    if (!ledger.open) {
        ledger.open = true;
        ledger.disk = m_disk;
        ledger.allowance = m_allowance;
        ledger.bound = m_bound;
    }
}

bool DiskAllowance::Change(const std::function<bool(DiskLedger&, Holdings&)>& change)
{
    std::lock_guard guard(m_mutex);
    if (!LockByte(m_ledger, kLedgerByte)) {
        const int error = errno;
        m_trouble = {m_path.empty() ? "/proc/self/fd/" + std::to_string(m_ledger) : m_path,
                     error == EAGAIN || error == EACCES || error == EINTR
                         ? "is held locked by another program for more than " +
                               std::to_string(LockWait().count()) + " ms"
                         : "cannot be locked: " + ErrorText(error)};
        LogWriteln(TRUE, L"DiskAllowance: the ledger %hs %hs", m_trouble.path.c_str(), m_trouble.reason.c_str());
        if (!GoAlone() || !LockByte(m_ledger, kLedgerByte))
            return false;
        m_trouble = {};
    }
    const bool done = ChangeLocked(change);
    UnlockByte(m_ledger, kLedgerByte);
    return done;
}

bool DiskAllowance::GoAlone()
{
    if (!m_owner || m_own || m_ownLedgers.empty() || !m_measures || m_closing || m_share < 0)
        return false;
    // What this share holds, as its own record says (no other account writes it).
    std::uint64_t held = 0;
    if (const int fd = ReadingDescription(m_share); fd >= 0) {
        const std::optional<std::string> text = ReadLedger(fd);
        if (const auto record = text ? DiskLiveRecord::Parse(*text) : std::nullopt)
            if (const auto entry = record->entries.find(m_slot); entry != record->entries.end())
                held = entry->second.bytes;
        ::close(fd);
    }
    LedgerTrouble why;
    bool full = false;
    std::unique_ptr<DiskAllowance> alone = OpenIn(m_ownLedgers, true, m_folder, m_measure, why, full);
    if (!alone) {
        LogWriteln(TRUE, L"DiskAllowance: no ledger of this user's own to go on in: %hs %hs", why.path.c_str(),
                   why.reason.c_str());
        return false;
    }
    // It goes on holding what it held: those bytes are written already.
    if (held > 0 && !alone->Change([&](DiskLedger& ledger, Holdings& holdings) {
            alone->Restore(ledger);
            holdings.own = held;
            return true;
        }))
        return false;
    LogWriteln(TRUE, L"DiskAllowance: %hs: this share of the disk of %hs goes on alone in %hs", m_path.c_str(),
               m_folder.c_str(), m_ownLedgers.c_str());
    // The shared entry's lock goes with its description (a child handed it keeps it, and
    // so its figure counted there, while it lives).
    ::close(m_ledger);
    ::close(m_share);
    m_ledger = std::exchange(alone->m_ledger, -1);
    m_share = std::exchange(alone->m_share, -1);
    m_slot = std::exchange(alone->m_slot, -1);
    m_own = true;
    m_path = alone->m_path;
    m_ledgers = alone->m_ledgers;
    m_recordPath = alone->m_recordPath;
    m_keptPath = alone->m_keptPath;
    m_allowance = alone->m_allowance;
    m_bound = alone->m_bound.load();
    m_openMost = alone->m_openMost;
    return true;
}

bool DiskAllowance::ChangeLocked(const std::function<bool(DiskLedger&, Holdings&)>& change)
{
    const std::optional<std::string> text = ReadLedger(m_ledger);
    if (!text) {
        m_trouble = {m_path, "cannot be read: " + ErrorText(errno)};
        return false;
    }
    std::optional<DiskLedger> ledger = DiskLedger::Parse(*text);
    if (!ledger || (ledger->open && m_disk != 0 && ledger->disk != m_disk)) {
        LogWriteln(TRUE, L"DiskAllowance: the ledger of disk %llu is damaged; started afresh",
                   static_cast<unsigned long long>(m_disk));
        ledger = DiskLedger{};
    }
    // This share's record: its entry, and this user's other live shares in it (entries
    // of shares that ended go).
    const auto readOwn = [&](DiskLiveRecord& record, Holdings* holdings, std::vector<Holding>& found,
                             struct stat& file) {
        const int fd = ReadingDescription(m_share);
        if (fd < 0 || ::fstat(fd, &file) != 0) {
            m_trouble = {m_recordPath, "cannot be read: " + ErrorText(errno)};
            if (fd >= 0)
                ::close(fd);
            return false;
        }
        const std::optional<std::string> text = ReadLedger(fd);
        std::optional<DiskLiveRecord> read = text ? DiskLiveRecord::Parse(*text) : std::nullopt;
        if (!read && text && !text->empty())
            LogWriteln(TRUE, L"DiskAllowance: the record of live shares %hs is damaged; written afresh",
                       m_recordPath.c_str());
        record = read ? *read : DiskLiveRecord{};
        std::erase_if(record.entries, [&](const auto& entry) {
            if (entry.first == m_slot)
                return false;
            if (!WriteLocked(fd, entry.first))
                return true;
            found.push_back(Holding{::geteuid(), entry.second.bytes, entry.second.waiting});
            return false;
        });
        ::close(fd);
        if (const auto entry = record.entries.find(m_slot); holdings && entry != record.entries.end()) {
            holdings->own = entry->second.bytes;
            holdings->ownFound = true;
        }
        return true;
    };
    // The live shares, from the records of their accounts' own: whatever the ledger says,
    // a share counts only as its own account wrote it and only while its lock is held.
    Holdings holdings;
    std::vector<Holding> found;
    DiskLiveRecord own;
    struct stat ownFile{};
    const bool hadRecord = m_share >= 0;
    if (hadRecord && !readOwn(own, &holdings, found, ownFile))
        return false;
    bool bounded = false;
    if (!LiveEntries(m_ledgers, RecordPrefix(m_disk), hadRecord ? &ownFile : nullptr, m_own, found, bounded)) {
        m_trouble = {m_ledgers, "cannot be read: " + ErrorText(errno)};
        return false;
    }
    if (bounded && !std::exchange(m_boundSaid, true))
        LogWriteln(TRUE,
                   L"DiskAllowance: %hs holds more names of records than a change looks at (%d of all accounts, %d "
                   L"of one): the shares of those left are not counted",
                   m_ledgers.c_str(), kMostRecordsLookedAt, kMostRecordsOfOneAccount);
    for (const Holding& h : found)
        holdings.accountLive += h.account == ::geteuid();
    // The most a share could have taken: the allowance of the whole disk by this share's
    // measure (and a sixteenth of it, as below), or as this user's measuring share last
    // wrote it for a share that does not measure.
    // A child handed the share that sees the disk measures it as its user's measuring
    // share does (its record says how).
    if (!m_owner && !m_folder.empty() && own.measure.most > 0) {
        m_measure = own.measure;
        m_measures = true;
    }
    if (m_measures) {
        const std::uint64_t whole = m_measure(DiskBytes(m_folder));
        m_most = AddCapped(whole, whole / 16);
    } else if (own.most > 0) {
        m_most = own.most;
    }
    const std::uint64_t most = m_most > 0 ? m_most : UINT64_MAX;
    holdings.own = std::min(holdings.own, most);
    bool doubted = false;
    holdings.others = Believed(found, holdings.own, most, doubted);
    if (doubted && !std::exchange(m_doubtSaid, true))
        LogWriteln(TRUE,
                   L"DiskAllowance: the records beside %hs hold live shares of more than %llu bytes, more than "
                   L"they could have taken: those figures are not counted",
                   m_path.c_str(), static_cast<unsigned long long>(most));
    // The bound is what the disk allows, not what the file says (any account may write
    // it): measured again at each change by a share that measures the disk. What is left
    // is never more than the disk's measure now, and never less than that measure less
    // what the live shares hold (they may still write it) and what this user's own record
    // says its shares kept: bytes other accounts' shares kept lie on the disk and count
    // through its measure, so a figure written too high refuses no one's honest work.
    const DiskLedger written = *ledger;
    // The allowance a share belongs to is the one open when it first changes the ledger
    // (its opening, or a child's joining): known before it measures, so that what its
    // user's shares kept of it counts in that first change too. Measured without it, the
    // kept bytes would be taken for other accounts' (counted by the disk's measure), and
    // the bound written higher by all of them.
    if (ledger->open && m_allowance == 0)
        m_allowance = ledger->allowance;
    if (ledger->open && m_measures) {
        const std::uint64_t measured = m_measure(AvailableBytes(m_folder));
        const std::uint64_t live = AddCapped(holdings.own, holdings.Others());
        // No honest kept figure comes near what 64 bits hold: one that does is cut, so
        // that the sums below stay exact.
        ledger->kept = std::min(ledger->kept, kMostKept);
        // The most: what is used and what the disk allows now, or what this share
        // found at its opening. Files the shares do not count (a program's own
        // files, the file system's blocks) lower the measure after the allowance
        // opened: a sixteenth of the measure is left for them, so that an honest
        // bound is not cut, while a bound written higher still is.
        if (m_openMost == 0)
            m_openMost = AddCapped(AddCapped(measured, live), measured / 16);
        // What this user's own shares of this allowance kept counts whenever they
        // closed, whoever saw them (its record no other account can write), and a
        // kept figure written lower is raised to it; any other kept bytes count only
        // as the disk's measure shows them.
        const std::uint64_t ownKept = std::min(OwnKept(m_keptPath, m_allowance, m_keptTroubleSaid), UINT64_MAX - live);
        if (ledger->kept < ownKept)
            ledger->kept = ownKept;
        const std::uint64_t used = holdings.Used(*ledger);
        const std::uint64_t most = std::max(AddCapped(used, measured), m_openMost);
        const std::uint64_t counted = live + ownKept;
        const std::uint64_t least = measured > counted ? AddCapped(used, measured - counted) : used;
        const std::uint64_t bound = std::clamp(ledger->bound, least, most);
        if (bound != ledger->bound) {
            LogWriteln(TRUE,
                       L"DiskAllowance: the ledger %hs holds a bound of %llu bytes for %llu used; the disk "
                       L"allows %llu more, live shares hold %llu: the bound is %llu",
                       m_path.c_str(), static_cast<unsigned long long>(ledger->bound),
                       static_cast<unsigned long long>(used), static_cast<unsigned long long>(measured),
                       static_cast<unsigned long long>(live), static_cast<unsigned long long>(bound));
            ledger->bound = bound;
        }
    } else if (!m_measures && own.bound > 0) {
        // A share that does not measure (a child handed it) leaves no more than the ledger
        // says, nor than its user's measuring share last left beside the kept bytes (any
        // account may raise the ledger's bound); what the live shares hold it counts now.
        if (!ledger->open) {
            Restore(*ledger);
            ledger->bound = own.bound;
            ledger->kept = own.kept;
        }
        ledger->kept = std::min(ledger->kept, kMostKept);
        ledger->bound = AddCapped(ledger->kept, std::min(ledger->bound - ledger->kept, own.bound - own.kept));
    }
    const bool done = change(*ledger, holdings);
    if (ledger->open)
        m_bound = ledger->bound;
    // The ledger keeps what others wrote, where this share did not measure.
    if (!m_measures && written.open && ledger->open) {
        ledger->bound = written.bound;
        ledger->kept = written.kept;
    }
    if (!WriteLedger(m_ledger, ledger->Text())) {
        m_trouble = {m_path, "cannot be written: " + ErrorText(errno)};
        return false;
    }
    // This share's entry in its record, as the change left it.
    if (m_share >= 0) {
        if (!hadRecord && !readOwn(own, nullptr, found, ownFile))
            return false;
        if (m_measures) {
            own.bound = ledger->open ? ledger->bound : m_bound.load();
            own.kept = ledger->open ? ledger->kept : 0;
            own.most = m_most;
            // How it measures, so that a child handed the share measures as it does.
            own.measure = m_measure;
        }
        if (m_closing)
            own.entries.erase(m_slot);
        else
            own.entries[m_slot] = DiskLiveRecord::Entry{holdings.own, holdings.waiting};
        if (!WriteLedger(m_share, own.Text())) {
            m_trouble = {m_recordPath, "cannot be written: " + ErrorText(errno)};
            return false;
        }
    }
    m_trouble = {};
    return done;
}

LedgerTrouble DiskAllowance::Trouble() const
{
    std::lock_guard guard(m_mutex);
    return m_trouble;
}

bool DiskAllowance::Take(std::uint64_t bytes)
{
    enum class Outcome { Taken, Wait, Refused };
    const auto deadline = std::chrono::steady_clock::now() + AllowanceWait();
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        const bool last = std::chrono::steady_clock::now() >= deadline;
        Outcome outcome = Outcome::Refused;
        const bool changed = Change([&](DiskLedger& ledger, Holdings& holdings) {
            Restore(ledger);
            const std::uint64_t used = holdings.Used(ledger);
            const std::uint64_t left = used < ledger.bound ? ledger.bound - used : 0;
            if (bytes <= left) {
                holdings.own += bytes;
                outcome = Outcome::Taken;
                return true;
            }
            // What the other live shares hold may come back (a conversion refused removes
            // its files); what shares that closed kept does not.
            if (bytes - left > holdings.Others())
                return true;
            // Waiting is worth it while a share that holds bytes still works: when every
            // one of them waits too, this one gives way. Decided and marked in its entry
            // under the ledger's lock, so that two shares never both count on the other;
            // any other change of the share clears the mark.
            const bool someoneWorks = std::any_of(holdings.others.begin(), holdings.others.end(),
                                                  [](const Holding& h) { return h.bytes > 0 && !h.waiting; });
            if (someoneWorks && !last) {
                holdings.waiting = true;
                outcome = Outcome::Wait;
            }
            return true;
        });
        if (!changed)
            return false;
        if (outcome != Outcome::Wait)
            return outcome == Outcome::Taken;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

void DiskAllowance::GiveBack(std::uint64_t bytes)
{
    Change([&](DiskLedger& ledger, Holdings& holdings) {
        Restore(ledger);
        holdings.own -= std::min(holdings.own, bytes);
        return true;
    });
}

std::uint64_t DiskAllowance::Bound() const { return m_bound; }

std::uint64_t DiskAllowance::Left()
{
    std::uint64_t left = 0;
    Change([&](DiskLedger& ledger, Holdings& holdings) {
        Restore(ledger);
        const std::uint64_t used = holdings.Used(ledger);
        left = used < ledger.bound ? ledger.bound - used : 0;
        return true;
    });
    return left;
}

std::uint64_t DiskAllowance::Held()
{
    std::uint64_t held = 0;
    Change([&](DiskLedger& ledger, Holdings& holdings) {
        Restore(ledger);
        held = holdings.own;
        return true;
    });
    return held;
}

}  // namespace platform
