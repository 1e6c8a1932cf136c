#include "platform/DiskAllowance.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>
#include <utility>
#include <map>
#include <optional>
#include <vector>

#include "platform/DiskRecordListing.h"
#include "platform/ModuleLog.h"

namespace platform {

namespace {

// How long a share that does not fit waits for other shares' bytes to come back.
std::chrono::milliseconds AllowanceWait()
{
    return disk_files::WaitFromEnvironment("VARSK_ALLOWANCE_WAIT_MS", std::chrono::milliseconds(30000));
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

// More than any disk's shares ever keep.
constexpr std::uint64_t kMostKept = UINT64_MAX / 4;

// The live shares whose figures could have been taken, of those `found`, beside this
// share's `own`: an account's shares are believed whole or not at all, and none whose
// shares together hold more than `most`; then, while more would be held than `most`
// altogether, the account holding most is not believed, this user's own last. `doubted`
// says that a figure was not believed.
std::vector<disk_files::Holding> Believed(const std::vector<disk_files::Holding>& found, std::uint64_t own,
                                          std::uint64_t most, bool& doubted)
{
    std::map<uid_t, std::uint64_t> held;
    for (const disk_files::Holding& h : found)
        held[h.account] = disk_files::AddCapped(held[h.account], h.bytes);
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
    std::vector<disk_files::Holding> counted;
    for (const disk_files::Holding& h : found)
        if (std::find(believed.begin(), believed.end(), h.account) != believed.end())
            counted.push_back(h);
    return counted;
}

}  // namespace

// What a change sees of the shares: this one's entry, and every other live share whose
// figure is believed.
struct DiskAllowance::Holdings {
    std::uint64_t own = 0;
    bool ownFound = false;  // this share's entry was in its record
    bool waiting = false;   // this share waits for the allowance (written with its entry)
    std::vector<disk_files::Holding> others;
    int accountLive = 0;  // live entries of this user's records, believed or not

    std::uint64_t Others() const
    {
        std::uint64_t sum = 0;
        for (const disk_files::Holding& h : others)
            sum = disk_files::AddCapped(sum, h.bytes);
        return sum;
    }
    std::uint64_t Used(const DiskLedger& ledger) const
    {
        return disk_files::AddCapped(ledger.kept, disk_files::AddCapped(own, Others()));
    }
};

std::unique_ptr<DiskAllowance> DiskAllowance::Open(const std::string& ledgers, const std::string& folder,
                                                   const Measure& measure, LedgerTrouble* trouble,
                                                   const std::string& own)
{
    LedgerTrouble ignored;
    LedgerTrouble& why = trouble ? *trouble : ignored;
    why = {};
    struct stat place{};
    if (::stat(folder.c_str(), &place) != 0) {
        why = {folder, disk_files::ErrorText(errno)};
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
        share->m_aloneFolder = own;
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
        why = {folder, disk_files::ErrorText(errno)};
        return nullptr;
    }
    if (!disk_files::LedgerFolder(ledgers, own, why)) {
        LogWriteln(TRUE, L"DiskAllowance: the ledgers' folder %hs %hs", why.path.c_str(), why.reason.c_str());
        return nullptr;
    }
    std::unique_ptr<DiskAllowance> share(new DiskAllowance);
    share->m_openedHere = true;
    share->m_disk = static_cast<std::uint64_t>(place.st_dev);
    share->m_ledgers = ledgers;
    share->m_path = ledgers + "/" + disk_files::LedgerName(share->m_disk);
    share->m_folder = folder;
    share->m_measure = measure;
    share->m_measures = true;
    share->m_keptPath = share->m_path + ".kept-" + std::to_string(::geteuid());
    share->m_ledgersPrivate = own;
    share->m_ledger = disk_files::OpenLedgerFile(share->m_path, own, why);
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
            ledger.allowance = disk_files::DrawAllowance();
            ledger.bound = measure(AvailableBytes(folder));
            share->m_openMeasure = ledger.bound;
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
    const std::string prefix = disk_files::RecordPrefix(m_disk);
    const std::string plain = prefix + std::to_string(self);
    const auto lockIn = [&](int fd, const std::string& name) {
        for (int slot = 0; slot < DiskLedger::kMostShares; ++slot)
            if (disk_files::TryLockByte(fd, disk_files::SlotByte(slot))) {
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
    disk_files::ForEachRecordName(m_ledgers, prefix, [&](int folderFd, const char* name, uid_t account) {
        if (m_share >= 0 || account != self)
            return;
        const int fd = ::openat(folderFd, name, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        struct stat st{};
        if (fd < 0)
            return;
        if (::fstat(fd, &st) != 0 || !disk_files::OnlyItsAccountWrites(st, self)) {
            ::close(fd);
            return;
        }
        // In a folder of this user's own, its records are this user's alone (one an older
        // program made for every user to read is narrowed).
        if (m_ledgersPrivate && (st.st_mode & 07777) != 0600)
            ::fchmod(fd, 0600);
        if (lockIn(fd, name))
            return;
        bool live = false;
        for (int slot = 0; slot < DiskLedger::kMostShares && !live; ++slot)
            live = disk_files::WriteLocked(fd, slot);
        if (!live && name != plain && ::unlinkat(folderFd, name, 0) != 0)
            LogWriteln(TRUE, L"DiskAllowance: the ended record %hs/%hs cannot be removed: %hs", m_ledgers.c_str(),
                       name, disk_files::ErrorText(errno).c_str());
        ::close(fd);
    });
    if (m_share >= 0)
        return true;
    // A new record: at the plain name, or, where another account made that first (or this
    // user's own record there has no byte to have), at a name of this user's drawn at
    // random. Read by every account in a shared folder; this user's alone in its own.
    const mode_t mode = m_ledgersPrivate ? 0600 : 0644;
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string name = attempt == 0 ? plain : plain + "." + disk_files::RandomSuffix();
        const std::string path = m_ledgers + "/" + name;
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, mode);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0) {
            why = {path, "cannot be made: " + disk_files::ErrorText(errno)};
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
                          ? disk_files::Number(std::string_view(name).substr(kDisk.size(), live - kDisk.size()))
                          : std::nullopt;
    struct stat st{};
    if (!disk || disk_files::RecordAccount(std::string_view(name).substr(live + 6)) != ::geteuid() ||
        ::fstat(descriptor, &st) != 0 || !disk_files::OnlyItsAccountWrites(st, ::geteuid()))
        return nullptr;
    std::unique_ptr<DiskAllowance> share(new DiskAllowance);
    share->m_disk = *disk;
    share->m_ledgers = record.substr(0, slash);
    share->m_path = share->m_ledgers + "/" + disk_files::LedgerName(*disk);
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
    const int probe = disk_files::ReadingDescription(descriptor);
    if (probe < 0)
        return nullptr;
    for (int slot = 0; slot < DiskLedger::kMostShares && share->m_slot < 0; ++slot) {
        if (disk_files::WriteLocked(probe, slot) && disk_files::FreeAsSeenBy(descriptor, slot))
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
        // Its user's record named the allowance already (ChangeLocked); the ledger only
        // where the record names none.
        if (share->m_allowance == 0)
            share->m_allowance = ledger.open ? ledger.allowance : disk_files::DrawAllowance();
        share->Restore(ledger);
        return true;
    });
    return read ? std::move(share) : nullptr;
}

DiskAllowance::~DiskAllowance()
{
    if (m_openedHere && m_slot >= 0) {
        m_closing = true;
        Change([this](DiskLedger& ledger, Holdings& holdings) {
            Restore(ledger);
            // Never more than the share could have taken: held within the bound.
            const std::uint64_t kept = std::min(holdings.own, ledger.bound - std::min(ledger.kept, ledger.bound));
            ledger.kept += kept;
            if (kept > 0 && !m_keptPath.empty())
                disk_files::AddOwnKept(m_keptPath, m_allowance, kept, !m_ledgersPrivate, m_keptTroubleSaid);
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
    if (m_openedHere && m_share >= 0)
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
    if (!disk_files::LockByte(m_ledger, disk_files::kLedgerByte)) {
        const int error = errno;
        m_trouble = {m_path.empty() ? "/proc/self/fd/" + std::to_string(m_ledger) : m_path,
                     error == EAGAIN ? "is held locked by another program for more than " +
                                           std::to_string(disk_files::LockWait().count()) + " ms without a change"
                     : error == EBUSY
                         ? "is kept locked by changes of other programs for more than " +
                               std::to_string(disk_files::LockWait().count() * disk_files::kHandsBound) + " ms"
                         : "cannot be locked: " + disk_files::ErrorText(error)};
        LogWriteln(TRUE, L"DiskAllowance: the ledger %hs %hs", m_trouble.path.c_str(), m_trouble.reason.c_str());
        if (!GoAlone() || !disk_files::LockByte(m_ledger, disk_files::kLedgerByte))
            return false;
        m_trouble = {};
    }
    const bool done = ChangeLocked(change);
    disk_files::UnlockByte(m_ledger, disk_files::kLedgerByte);
    return done;
}

bool DiskAllowance::GoAlone()
{
    if (!m_openedHere || m_ledgersPrivate || m_aloneFolder.empty() || !m_measures || m_closing || m_share < 0)
        return false;
    // What this share holds, as its own record says (no other account writes it).
    std::uint64_t held = 0;
    if (const int fd = disk_files::ReadingDescription(m_share); fd >= 0) {
        const std::optional<std::string> text = disk_files::ReadLedger(fd);
        if (const auto record = text ? DiskLiveRecord::Parse(*text) : std::nullopt)
            if (const auto entry = record->entries.find(m_slot); entry != record->entries.end())
                held = entry->second.bytes;
        ::close(fd);
    }
    LedgerTrouble why;
    bool full = false;
    std::unique_ptr<DiskAllowance> alone = OpenIn(m_aloneFolder, true, m_folder, m_measure, why, full);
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
               m_folder.c_str(), m_aloneFolder.c_str());
    // The shared entry's lock goes with its description (a child handed it keeps it, and
    // so its figure counted there, while it lives).
    ::close(m_ledger);
    ::close(m_share);
    m_ledger = std::exchange(alone->m_ledger, -1);
    m_share = std::exchange(alone->m_share, -1);
    m_slot = std::exchange(alone->m_slot, -1);
    m_ledgersPrivate = true;
    m_path = alone->m_path;
    m_ledgers = alone->m_ledgers;
    m_recordPath = alone->m_recordPath;
    m_keptPath = alone->m_keptPath;
    m_allowance = alone->m_allowance;
    m_bound = alone->m_bound.load();
    m_openMeasure = alone->m_openMeasure;
    return true;
}

bool DiskAllowance::ChangeLocked(const std::function<bool(DiskLedger&, Holdings&)>& change)
{
    const std::optional<std::string> text = disk_files::ReadLedger(m_ledger);
    if (!text) {
        m_trouble = {m_path, "cannot be read: " + disk_files::ErrorText(errno)};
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
    const auto readOwn = [&](DiskLiveRecord& record, Holdings* holdings, std::vector<disk_files::Holding>& found,
                             struct stat& file) {
        const int fd = disk_files::ReadingDescription(m_share);
        if (fd < 0 || ::fstat(fd, &file) != 0) {
            m_trouble = {m_recordPath, "cannot be read: " + disk_files::ErrorText(errno)};
            if (fd >= 0)
                ::close(fd);
            return false;
        }
        const std::optional<std::string> text = disk_files::ReadLedger(fd);
        std::optional<DiskLiveRecord> read = text ? DiskLiveRecord::Parse(*text) : std::nullopt;
        if (!read && text && !text->empty())
            LogWriteln(TRUE, L"DiskAllowance: the record of live shares %hs is damaged; written afresh",
                       m_recordPath.c_str());
        record = read ? *read : DiskLiveRecord{};
        std::erase_if(record.entries, [&](const auto& entry) {
            if (entry.first == m_slot)
                return false;
            if (!disk_files::WriteLocked(fd, entry.first))
                return true;
            found.push_back(disk_files::Holding{::geteuid(), entry.second.bytes, entry.second.waiting});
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
    std::vector<disk_files::Holding> found;
    DiskLiveRecord own;
    struct stat ownFile{};
    const bool hadRecord = m_share >= 0;
    if (hadRecord && !readOwn(own, &holdings, found, ownFile))
        return false;
    bool bounded = false;
    if (!disk_files::LiveEntries(m_ledgers, disk_files::RecordPrefix(m_disk), hadRecord ? &ownFile : nullptr,
                                 m_ledgersPrivate, found, bounded)) {
        m_trouble = {m_ledgers, "cannot be read: " + disk_files::ErrorText(errno)};
        return false;
    }
    if (bounded && !std::exchange(m_boundSaid, true))
        LogWriteln(TRUE,
                   L"DiskAllowance: %hs holds more names of records than a change looks at (%d of all accounts, %d "
                   L"of one): the shares of those left are not counted",
                   m_ledgers.c_str(), disk_files::RecordListingBounds{}.records,
                   disk_files::RecordListingBounds{}.ofOneAccount);
    for (const disk_files::Holding& h : found)
        holdings.accountLive += h.account == ::geteuid();
    // The most a share could have taken: the allowance of the whole disk by this share's
    // measure (and a sixteenth of it, as below), or as this user's measuring share last
    // wrote it for a share that does not measure.
    // A child handed the share that sees the disk measures it as its user's measuring
    // share does (its record says how).
    if (!m_openedHere && !m_folder.empty() && own.measure.most > 0) {
        m_measure = own.measure;
        m_measures = true;
    }
    if (m_measures) {
        const std::uint64_t whole = m_measure(DiskBytes(m_folder));
        m_most = disk_files::AddCapped(whole, whole / 16);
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
    // A child handed a share takes it from its user's record, which its parent wrote and no
    // other account can: the ledger's number may have been rewritten since the opening.
    if (m_allowance == 0 && !m_openedHere && own.allowance != 0)
        m_allowance = own.allowance;
    if (ledger->open && m_allowance == 0)
        m_allowance = ledger->allowance;
    // The bound this share takes from, where it measures; the ledger keeps `shared` for
    // the others.
    std::optional<std::uint64_t> shared;
    if (ledger->open && m_measures) {
        const std::uint64_t available = AvailableBytes(m_folder);
        const std::uint64_t measured = m_measure(available);
        const std::uint64_t live = disk_files::AddCapped(holdings.own, holdings.Others());
        // What the shares that closed kept counts as the records of kept bytes of their
        // own accounts say (no account writes another's), whoever saw them close, never
        // as the ledger's figure: kept bytes raised there refuse no one, and the kept
        // bytes of another account count whole, not only as far as the disk's measure
        // shows them. No honest kept figure comes near what 64 bits hold: one that does
        // is cut, so that the sums below stay exact.
        const std::uint64_t ownKept =
            std::min(disk_files::OwnKept(m_keptPath, m_allowance, m_keptTroubleSaid), kMostKept);
        const std::uint64_t othersKept =
            m_ledgersPrivate ? 0
                             : std::min(disk_files::KeptOfOthers(m_ledgers, disk_files::KeptPrefix(m_disk),
                                                                 m_allowance, m_most > 0 ? m_most : UINT64_MAX),
                                        kMostKept);
        ledger->kept = ownKept + othersKept;
        const std::uint64_t used = holdings.Used(*ledger);
        // The most: the allowance as the disk gives it, the measure of what is free with
        // what the counted bytes took of it (each byte once: a byte written is no longer
        // free), or that measure at this share's first change. Files the shares do not
        // count (a program's own files, the file system's blocks) lower the measure after
        // that, and cut no bound this share measured. A bound written higher gives no
        // share room past it, nor a child that joins later, whatever the shares hold.
        const std::uint64_t whole = m_measure(disk_files::AddCapped(available, used));
        if (m_openMeasure == 0)
            m_openMeasure = whole;
        const std::uint64_t most = std::max(whole, m_openMeasure);
        // The least, so that a bound written lower refuses no one: the measure of what is
        // free with the kept bytes (written, whoever kept them), and what this user's
        // measuring share last took from (its record, no other account's figure). Not the
        // live shares' bytes: those taken and not yet written are still free on the disk,
        // and would raise the bound by what the measure gives of them.
        std::uint64_t least = std::max(m_measure(disk_files::AddCapped(available, ledger->kept)), ledger->kept);
        if (own.allowance == m_allowance)
            least = std::max(least, std::min(own.bound, most));
        // The ledger keeps, for the others, a bound within a sixteenth above this share's
        // most (one measured before such files lowered the disk's measure is not cut);
        // this share takes from no more than its most.
        const std::uint64_t bound =
            std::clamp(ledger->bound, least, std::max(least, disk_files::AddCapped(most, most / 16)));
        if (bound != ledger->bound) {
            LogWriteln(TRUE,
                       L"DiskAllowance: the ledger %hs holds a bound of %llu bytes for %llu used; the disk "
                       L"allows %llu more, live shares hold %llu: the bound is %llu",
                       m_path.c_str(), static_cast<unsigned long long>(ledger->bound),
                       static_cast<unsigned long long>(used), static_cast<unsigned long long>(measured),
                       static_cast<unsigned long long>(live), static_cast<unsigned long long>(bound));
        }
        shared = bound;
        ledger->bound = std::min(bound, std::max(least, most));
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
        ledger->bound =
            disk_files::AddCapped(ledger->kept, std::min(ledger->bound - ledger->kept, own.bound - own.kept));
    }
    const std::uint64_t taking = ledger->bound;
    const std::uint64_t allowance = ledger->allowance;
    const bool done = change(*ledger, holdings);
    // What this share took from, for a child that does not measure; the bound it shows
    // (Bound(), the figure a refusal names) is the one the ledger keeps for all.
    const std::uint64_t took = ledger->open ? ledger->bound : m_bound.load();
    if (shared && ledger->open && ledger->allowance == allowance && ledger->bound == taking)
        ledger->bound = *shared;
    if (ledger->open)
        m_bound = ledger->bound;
    // The ledger keeps what others wrote, where this share did not measure.
    if (!m_measures && written.open && ledger->open) {
        ledger->bound = written.bound;
        ledger->kept = written.kept;
    }
    if (!disk_files::WriteLedger(m_ledger, ledger->Text())) {
        m_trouble = {m_path, "cannot be written: " + disk_files::ErrorText(errno)};
        return false;
    }
    // This share's entry in its record, as the change left it.
    if (m_share >= 0) {
        if (!hadRecord && !readOwn(own, nullptr, found, ownFile))
            return false;
        if (m_measures) {
            own.bound = took;
            own.kept = ledger->open ? ledger->kept : 0;
            own.most = m_most;
            own.allowance = m_allowance;
            // How it measures, so that a child handed the share measures as it does.
            own.measure = m_measure;
        }
        if (m_closing)
            own.entries.erase(m_slot);
        else
            own.entries[m_slot] = DiskLiveRecord::Entry{holdings.own, holdings.waiting};
        if (!disk_files::WriteLedger(m_share, own.Text())) {
            m_trouble = {m_recordPath, "cannot be written: " + disk_files::ErrorText(errno)};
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
                                                  [](const disk_files::Holding& h) {
                                                      return h.bytes > 0 && !h.waiting;
                                                  });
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
