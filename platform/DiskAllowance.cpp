#include "platform/DiskAllowance.h"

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

constexpr std::string_view kFirstLine = "disk-allowance 2";

// The ledger's own lock is byte 0 of its file; entry n's is byte n + 1.
constexpr off_t kLedgerByte = 0;
off_t SlotByte(int slot) { return 1 + static_cast<off_t>(slot); }

// The lock a share holds while it waits for the allowance.
off_t WaitByte(int slot) { return DiskLedger::kFirstWaitByte + static_cast<off_t>(slot); }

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

// A plain file of one name, opened read-write without following a link; created (for
// every user) when there is none. -1, with what is wrong in `trouble`, otherwise.
int OpenLedgerFile(const std::string& path, LedgerTrouble& trouble)
{
    trouble = LedgerTrouble{path, "could not be made in its folder"};
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Opened first without O_CREAT: in a folder shared by users with the sticky bit,
        // the system refuses O_CREAT on another user's file (protected_regular).
        int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0 && errno == ENOENT) {
            fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
            if (fd < 0 && errno == EEXIST)
                continue;
            if (fd >= 0)
                ::fchmod(fd, 0666);
        }
        if (fd < 0) {
            const int error = errno;
            trouble.reason = error == ELOOP || error == EISDIR || error == ENXIO ? KindOf(path) : ErrorText(error);
            return -1;
        }
        struct stat st{};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
            ::close(fd);
            trouble.reason = KindOf(path);
            return -1;
        }
        trouble = {};
        return fd;
    }
    return -1;
}

// Another open file description of the file `fd` is open on: one that locks apart from
// it. -1 when it cannot be had or is not that file.
int OwnDescription(int fd)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    const int own = ::open(self.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (own < 0)
        return -1;
    struct stat a{};
    struct stat b{};
    if (::fstat(fd, &a) != 0 || ::fstat(own, &b) != 0 || a.st_dev != b.st_dev || a.st_ino != b.st_ino ||
        !S_ISREG(b.st_mode)) {
        ::close(own);
        return -1;
    }
    return own;
}

// The folder of the ledgers: made when missing, writable by every user and sticky (one
// user's ledger cannot be removed or replaced by another), never a link. A folder that is
// there is used only when it is root's or this user's, and sticky when others may write
// in it: the owner of a folder may remove and replace any file in it.
bool LedgerFolder(const std::string& folder, LedgerTrouble& trouble)
{
    trouble = LedgerTrouble{folder, {}};
    const std::size_t slash = folder.rfind('/');
    if (slash != std::string::npos && slash > 0 && !CreateFolderChain(folder.substr(0, slash))) {
        trouble.reason = "cannot be made: " + ErrorText(errno);
        return false;
    }
    if (::mkdir(folder.c_str(), 0700) == 0)
        ::chmod(folder.c_str(), 01777);
    else if (errno != EEXIST) {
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

}  // namespace

std::uint64_t DiskLedger::Used() const
{
    std::uint64_t used = kept;
    for (const auto& [slot, bytes] : shares)
        used += bytes;
    return used;
}

std::optional<DiskLedger> DiskLedger::Parse(std::string_view text)
{
    DiskLedger ledger;
    if (text.empty())
        return ledger;
    if (text.size() > kMostBytes || text.back() != '\n')
        return std::nullopt;
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (lines.size() < 5 || lines[0] != kFirstLine)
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
    std::uint64_t used = *kept;
    int last = -1;
    for (std::size_t i = 5; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        constexpr std::string_view key = "share ";
        if (line.substr(0, key.size()) != key)
            return std::nullopt;
        const std::string_view rest = line.substr(key.size());
        const std::size_t space = rest.find(' ');
        if (space == std::string_view::npos)
            return std::nullopt;
        const auto slot = Number(rest.substr(0, space));
        const auto bytes = Number(rest.substr(space + 1));
        if (!slot || !bytes || *slot >= static_cast<std::uint64_t>(kMostShares) || static_cast<int>(*slot) <= last)
            return std::nullopt;
        // Held together never more than the bound: checked a term at a time, so the sum
        // cannot wrap.
        if (*bytes > *bound - used)
            return std::nullopt;
        used += *bytes;
        last = static_cast<int>(*slot);
        ledger.shares[last] = *bytes;
    }
    return ledger;
}

std::string DiskLedger::Text() const
{
    if (!open)
        return {};
    std::string text(kFirstLine);
    text += "\ndisk " + std::to_string(disk) + "\nallowance " + std::to_string(allowance) + "\nbound " +
            std::to_string(bound) + "\nkept " + std::to_string(kept) + "\n";
    for (const auto& [slot, bytes] : shares)
        text += "share " + std::to_string(slot) + " " + std::to_string(bytes) + "\n";
    return text;
}

std::unique_ptr<DiskAllowance> DiskAllowance::Open(const std::string& ledgers, const std::string& folder,
                                                   const Measure& measure, LedgerTrouble* trouble)
{
    LedgerTrouble ignored;
    LedgerTrouble& why = trouble ? *trouble : ignored;
    why = {};
    struct stat place{};
    if (::stat(folder.c_str(), &place) != 0) {
        why = {folder, ErrorText(errno)};
        return nullptr;
    }
    if (!LedgerFolder(ledgers, why)) {
        LogWriteln(TRUE, L"DiskAllowance: the ledgers' folder %hs %hs", why.path.c_str(), why.reason.c_str());
        return nullptr;
    }
    std::unique_ptr<DiskAllowance> share(new DiskAllowance);
    share->m_owner = true;
    share->m_disk = static_cast<std::uint64_t>(place.st_dev);
    share->m_path = ledgers + "/disk-" + std::to_string(share->m_disk);
    share->m_folder = folder;
    share->m_measure = measure;
    share->m_keptPath = share->m_path + ".kept-" + std::to_string(::geteuid());
    share->m_share = OpenLedgerFile(share->m_path, why);
    if (share->m_share < 0) {
        LogWriteln(TRUE, L"DiskAllowance: the ledger %hs %hs", why.path.c_str(), why.reason.c_str());
        return nullptr;
    }
    share->m_ledger = OwnDescription(share->m_share);
    if (share->m_ledger < 0) {
        why = {share->m_path, "cannot be opened again: " + ErrorText(errno)};
        return nullptr;
    }
    bool full = false;
    const bool opened = share->Change([&](DiskLedger& ledger) {
        // No live share: the allowance opens now, measured now.
        if (!ledger.open || ledger.shares.empty()) {
            ledger = DiskLedger{};
            ledger.open = true;
            ledger.disk = share->m_disk;
            ledger.allowance = DrawAllowance();
            ledger.bound = measure(AvailableBytes(folder));
            share->m_openMost = ledger.bound;
        }
        share->m_allowance = ledger.allowance;
        for (int slot = 0; slot < DiskLedger::kMostShares; ++slot) {
            // An entry the ledger lost (started afresh) may still be held by its share.
            if (ledger.shares.count(slot) || !TryLockByte(share->m_share, SlotByte(slot)))
                continue;
            share->m_slot = slot;
            ledger.shares[slot] = 0;
            share->m_bound = ledger.bound;
            return true;
        }
        full = true;
        return false;
    });
    if (!opened) {
        why = full ? LedgerTrouble{share->m_path, "has every one of its " + std::to_string(DiskLedger::kMostShares) +
                                                      " entries taken"}
                   : share->Trouble();
        LogWriteln(TRUE, L"DiskAllowance: no share of the allowance of %hs: %hs %hs", folder.c_str(),
                   why.path.c_str(), why.reason.c_str());
        return nullptr;
    }
    return share;
}

std::unique_ptr<DiskAllowance> DiskAllowance::Join(int descriptor)
{
    if (descriptor < 0)
        return nullptr;
    std::unique_ptr<DiskAllowance> share(new DiskAllowance);
    share->m_ledger = OwnDescription(descriptor);
    if (share->m_ledger < 0)
        return nullptr;
    // The share's entry is the one whose lock the handed description holds: locked as
    // this description sees it, free as the handed one does.
    const auto held = [&](int slot) {
        struct flock own = ByteLock(F_WRLCK, SlotByte(slot));
        return ::fcntl(descriptor, F_OFD_GETLK, &own) == 0 && own.l_type == F_UNLCK && share->SlotLive(slot);
    };
    for (int slot = 0; slot < DiskLedger::kMostShares && share->m_slot < 0; ++slot)
        if (held(slot))
            share->m_slot = slot;
    if (share->m_slot < 0)
        return nullptr;
    share->m_share = descriptor;
    std::error_code ignored;
    share->m_path = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(descriptor), ignored).string();
    const bool read = share->Change([&](DiskLedger& ledger) {
        if (!ledger.open || !ledger.shares.count(share->m_slot))
            return false;
        share->m_disk = ledger.disk;
        share->m_allowance = ledger.allowance;
        share->m_bound = ledger.bound;
        return true;
    });
    return read ? std::move(share) : nullptr;
}

DiskAllowance::~DiskAllowance()
{
    if (m_owner && m_slot >= 0) {
        Change([this](DiskLedger& ledger) {
            if (const auto entry = ledger.shares.find(m_slot); entry != ledger.shares.end()) {
                // Never more than the share could have taken: held within the bound.
                const std::uint64_t kept = std::min(entry->second, ledger.bound - ledger.kept);
                ledger.kept += kept;
                if (kept > 0 && !m_keptPath.empty())
                    AddOwnKept(m_keptPath, m_allowance, kept, m_keptTroubleSaid);
                ledger.shares.erase(entry);
            }
            // The last share closes the allowance.
            if (ledger.shares.empty())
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

bool DiskAllowance::SlotWaiting(int slot) const
{
    struct flock probe = ByteLock(F_WRLCK, WaitByte(slot));
    return ::fcntl(m_ledger, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

bool DiskAllowance::SlotLive(int slot) const
{
    struct flock probe = ByteLock(F_WRLCK, SlotByte(slot));
    // A lock that cannot be asked about is taken as held: its bytes stay counted.
    return ::fcntl(m_ledger, F_OFD_GETLK, &probe) != 0 || probe.l_type != F_UNLCK;
}

void DiskAllowance::Restore(DiskLedger& ledger) const
{
    if (!ledger.open) {
        ledger.open = true;
        ledger.disk = m_disk;
        ledger.allowance = m_allowance;
        ledger.bound = m_bound;
    }
    ledger.shares.emplace(m_slot, 0);
}

bool DiskAllowance::Change(const std::function<bool(DiskLedger&)>& change)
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
        return false;
    }
    bool done = false;
    bool written = false;
    if (const std::optional<std::string> text = ReadLedger(m_ledger)) {
        std::optional<DiskLedger> ledger = DiskLedger::Parse(*text);
        if (!ledger || (ledger->open && m_disk != 0 && ledger->disk != m_disk)) {
            LogWriteln(TRUE, L"DiskAllowance: the ledger of disk %llu is damaged; started afresh",
                       static_cast<unsigned long long>(m_disk));
            ledger = DiskLedger{};
        }
        // A share whose lock is free ended without closing: its bytes come back.
        std::erase_if(ledger->shares,
                      [this](const auto& entry) { return entry.first != m_slot && !SlotLive(entry.first); });
        // The bound is what the disk allows, not what the file says (any account may
        // write it): measured again at each change by a share that measures the disk.
        // What is left is never more than the disk's measure now, and never less than
        // that measure less what the live shares hold (they may still write it) and what
        // this user's own record says its shares kept: bytes other accounts' shares kept
        // lie on the disk and count through its measure, so a figure written too high
        // refuses no one's honest work.
        if (ledger->open && m_measure) {
            const std::uint64_t measured = m_measure(AvailableBytes(m_folder));
            std::uint64_t live = 0;
            for (const auto& [slot, bytes] : ledger->shares)
                live += bytes;
            // The most: what is used and what the disk allows now, or what this share
            // found at its opening. Files the shares do not count (a program's own
            // files, the file system's blocks) lower the measure after the allowance
            // opened: a sixteenth of the measure is left for them, so that an honest
            // bound is not cut, while a bound written higher still is.
            if (m_openMost == 0) {
                const std::uint64_t slack = measured / 16;
                m_openMost = measured + live + slack < measured ? UINT64_MAX : measured + live + slack;
            }
            // What this user's own shares of this allowance kept counts whenever they
            // closed, whoever saw them (its record no other account can write), and a
            // kept figure written lower is raised to it; any other kept bytes count only
            // as the disk's measure shows them.
            const std::uint64_t own = std::min(OwnKept(m_keptPath, m_allowance, m_keptTroubleSaid), UINT64_MAX - live);
            if (ledger->kept < own)
                ledger->kept = own;
            const std::uint64_t used = ledger->Used();
            const std::uint64_t most =
                std::max(used + measured < used ? UINT64_MAX : used + measured, m_openMost);
            const std::uint64_t counted = live + own;
            const std::uint64_t least = measured > counted ? used + (measured - counted) : used;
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
        }
        done = change(*ledger);
        if (ledger->open)
            m_bound = ledger->bound;
        written = WriteLedger(m_ledger, ledger->Text());
        if (!written)
            m_trouble = {m_path, "cannot be written: " + ErrorText(errno)};
    } else {
        m_trouble = {m_path, "cannot be read: " + ErrorText(errno)};
    }
    if (written)
        m_trouble = {};
    UnlockByte(m_ledger, kLedgerByte);
    return done && written;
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
    bool waiting = false;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        Outcome outcome = Outcome::Refused;
        const bool changed = Change([&](DiskLedger& ledger) {
            Restore(ledger);
            const std::uint64_t used = ledger.Used();
            const std::uint64_t left = used < ledger.bound ? ledger.bound - used : 0;
            if (bytes <= left) {
                ledger.shares[m_slot] += bytes;
                outcome = Outcome::Taken;
                return true;
            }
            // What the other live shares hold may come back (a conversion refused removes
            // its files); what shares that closed kept does not.
            const std::uint64_t others = used - ledger.kept - ledger.shares[m_slot];
            if (bytes - left > others)
                return true;
            // Waiting is worth it while a share that holds bytes still works: when every
            // one of them waits too, this one gives way. Decided and marked under the
            // ledger's lock, so that two shares never both count on the other.
            const bool someoneWorks = std::any_of(ledger.shares.begin(), ledger.shares.end(), [&](const auto& e) {
                return e.first != m_slot && e.second > 0 && !SlotWaiting(e.first);
            });
            if (someoneWorks && (waiting || (waiting = TryLockByte(m_ledger, WaitByte(m_slot)))))
                outcome = Outcome::Wait;
            return true;
        });
        if (!changed || std::chrono::steady_clock::now() >= deadline)
            outcome = outcome == Outcome::Taken ? Outcome::Taken : Outcome::Refused;
        if (outcome != Outcome::Wait) {
            if (waiting)
                UnlockByte(m_ledger, WaitByte(m_slot));
            return outcome == Outcome::Taken;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

void DiskAllowance::GiveBack(std::uint64_t bytes)
{
    Change([&](DiskLedger& ledger) {
        Restore(ledger);
        std::uint64_t& held = ledger.shares[m_slot];
        held -= std::min(held, bytes);
        return true;
    });
}

std::uint64_t DiskAllowance::Bound() const { return m_bound; }

std::uint64_t DiskAllowance::Left()
{
    std::uint64_t left = 0;
    Change([&](DiskLedger& ledger) {
        Restore(ledger);
        const std::uint64_t used = ledger.Used();
        left = used < ledger.bound ? ledger.bound - used : 0;
        return true;
    });
    return left;
}

std::uint64_t DiskAllowance::Held()
{
    std::uint64_t held = 0;
    Change([&](DiskLedger& ledger) {
        Restore(ledger);
        held = ledger.shares[m_slot];
        return true;
    });
    return held;
}

}  // namespace platform
