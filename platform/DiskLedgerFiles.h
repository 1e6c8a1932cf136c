#pragma once
// The files of a disk's allowance (DiskAllowance.h says what they are for): the ledger,
// each user's record of live shares and record of kept bytes beside it, and the folder
// that holds them. Their text (strict: outside input), their opening and making with
// the repair of what another account or an older program left at their names, and the
// locks of their bytes.
//
// Every file here is read as outside input: one that is not a plain file of one name is
// not used, and what does not read as its kind, strictly, holds nothing.
#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

namespace platform {

// What a ledger holds. An empty ledger file holds no open allowance.
struct SUITE_EXPORT DiskLedger {
    // The live shares a user may hold, and the most bytes a ledger or a record is read as.
    // Byte 0 of the ledger is locked by each change; byte 1 + entry of a record by the
    // share of that entry.
    static constexpr int kMostShares = 256;
    static constexpr std::size_t kMostBytes = 16 * 1024;

    bool open = false;
    std::uint64_t disk = 0;       // the device number of the disk it counts
    std::uint64_t allowance = 0;  // drawn when the allowance opened: which allowance it is
    std::uint64_t bound = 0;  // what the shares may hold together
    std::uint64_t kept = 0;   // what shares that closed left counted

    // Strict: the lines of Text() and nothing else, no number past what 64 bits hold, no
    // more kept than the bound. Empty when it does not read so.
    static std::optional<DiskLedger> Parse(std::string_view text);
    std::string Text() const;
};

// An allowance's bytes when it opens, from the bytes the disk has free for a program:
// `most`, and no more than those bytes over `part` where `part` is not 0. Figures, not
// code, so that a child handed a share measures as its program does (its user's record
// says how).
struct DiskMeasure {
    std::uint64_t most = 0;
    std::uint64_t part = 0;
    std::uint64_t operator()(std::uint64_t available) const
    {
        return part == 0 ? most : std::min(most, available / part);
    }
};

// What a record of one user's live shares holds (a file of that user's beside the ledger):
//
//     disk-allowance-live 3
//     allowance <the allowance its shares belong to>
//     bound <the bound that user's last measuring share set>
//     kept <the kept bytes it counted then>
//     most <the most a share could have taken, by its measure>
//     measure <most> <part>      (how that share measures: DiskAllowance::Measure)
//     share <entry> <bytes>[ waiting]
//
// An entry counts only while its byte of the record (1 + entry) is locked for writing.
struct SUITE_EXPORT DiskLiveRecord {
    struct Entry {
        std::uint64_t bytes = 0;
        bool waiting = false;  // the share waits for the allowance
    };
    // The allowance its live shares belong to, as their opening found it: a child handed
    // one of them takes it from here, not from the ledger another account may rewrite.
    std::uint64_t allowance = 0;
    std::uint64_t bound = 0;
    std::uint64_t kept = 0;
    std::uint64_t most = 0;
    DiskMeasure measure;
    std::map<int, Entry> entries;  // entry number -> what its share holds

    // Strict, as a ledger: the lines of Text() and nothing else, entries in rising order
    // and below DiskLedger::kMostShares, no number past what 64 bits hold, no more kept
    // than the bound. Empty when it does not read so.
    static std::optional<DiskLiveRecord> Parse(std::string_view text);
    std::string Text() const;
};

// Why the ledger could not be used: the file or folder, and what is wrong with it.
struct SUITE_EXPORT LedgerTrouble {
    std::string path;
    std::string reason;
    bool Any() const { return !path.empty(); }
};

namespace disk_files {

// The ledger's own lock is byte 0 of its file; entry n's is byte n + 1 of its record.
constexpr off_t kLedgerByte = 0;
inline off_t SlotByte(int slot) { return 1 + static_cast<off_t>(slot); }

// A wait in milliseconds from the environment (the tests' seam), or `fallback`.
SUITE_EXPORT std::chrono::milliseconds WaitFromEnvironment(const char* name, std::chrono::milliseconds fallback);
// How long a change waits for the ledger's lock (VARSK_ALLOWANCE_LOCK_MS, 2 s).
SUITE_EXPORT std::chrono::milliseconds LockWait();

SUITE_EXPORT std::string ErrorText(int error);
// What a name that is not a plain file of one name is, for a person.
SUITE_EXPORT std::string KindOf(const std::string& path);

inline std::uint64_t AddCapped(std::uint64_t a, std::uint64_t b) { return a + b < a ? UINT64_MAX : a + b; }
// A decimal number of 64 bits: digits only, no leading zero.
SUITE_EXPORT std::optional<std::uint64_t> Number(std::string_view text);

// The byte `byte` of the ledger open as `fd`, locked for writing by that description.
// Waited for while other programs change the ledger (its times move) and up to LockWait()
// past the last change seen, in all no more than kHandsBound times LockWait(). False,
// errno set, when it was not had: EAGAIN for a holder that made no change within the
// wait, EBUSY for changes that went on past the whole bound.
constexpr int kHandsBound = 15;
SUITE_EXPORT bool LockByte(int fd, off_t byte);
SUITE_EXPORT bool TryLockByte(int fd, off_t byte);
SUITE_EXPORT void UnlockByte(int fd, off_t byte);
// Whether the entry's byte is free of locks as `description` sees it: its own locks do not
// count, so a byte locked for writing by it alone is free to it.
SUITE_EXPORT bool FreeAsSeenBy(int description, int slot);
// Whether the entry's byte is locked for writing by another description than `fd`'s. Asked
// as a read lock would be, which only a write lock keeps out: a write lock needs the file
// open for writing, which only its account can have, while any account may take read
// locks of a file it may read. A lock that cannot be asked about is taken as held.
SUITE_EXPORT bool WriteLocked(int fd, int slot);
// A description of its own, for reading, of the file `fd` is open on.
SUITE_EXPORT int ReadingDescription(int fd);

// The whole file, or empty when it cannot be read; a file longer than a ledger keeps one
// byte too many, so that it does not read as one.
SUITE_EXPORT std::optional<std::string> ReadLedger(int fd);
SUITE_EXPORT bool WriteLedger(int fd, const std::string& text);

// The ledger's name, and the start of its records' names: "disk-<device>.live-".
SUITE_EXPORT std::string LedgerName(std::uint64_t disk);
SUITE_EXPORT std::string RecordPrefix(std::uint64_t disk);
// The account a record's name gives after its prefix: "<uid>", or "<uid>.<16 hex digits>"
// for a record of that account's whose plain name another account made first.
SUITE_EXPORT std::optional<uid_t> RecordAccount(std::string_view rest);
// Whether the file is one only `account` can write (and so lock for writing): a plain file
// of one name, that account's, that no group or other account may write.
SUITE_EXPORT bool OnlyItsAccountWrites(const struct stat& st, uid_t account);

// A plain file of one name, opened read-write without following a link; created when
// there is none: for every user in a shared folder, this user's alone (0600) in a folder
// of its own (`own`), where one that is not so (left by an older program, or another
// account's from when the folder was open to all) is put right or removed first. -1,
// with what is wrong in `trouble`, otherwise.
SUITE_EXPORT int OpenLedgerFile(const std::string& path, bool own, LedgerTrouble& trouble);
// The folder of the ledgers: made when missing, writable by every user and sticky (one
// user's ledger cannot be removed or replaced by another), never a link. A folder that is
// there is used only when it is root's or this user's, and sticky when others may write
// in it: the owner of a folder may remove and replace any file in it. A folder of this
// user's own (`own`) is this user's alone: made 0700, and made so again when it is open
// to others (as an older program made it), whatever the shared folder's modes.
SUITE_EXPORT bool LedgerFolder(const std::string& folder, bool own, LedgerTrouble& trouble);

// A number no earlier allowance of the ledger had, so that what a user's shares kept in
// one is never counted in another. Never 0.
SUITE_EXPORT std::uint64_t DrawAllowance();
// A name of 16 hex digits drawn at random.
SUITE_EXPORT std::string RandomSuffix();

// What this user's shares of one allowance kept when they closed: a file only this user
// can write beside the ledger, "<allowance> <bytes>". In the ledgers' folder, sticky
// when shared, no other account can write, remove or replace it, so its figure is this
// user's own. One that another account made first at its name, or that is not a plain
// file of one name, is not used (said in the log once, `said`): this user's kept files
// then count through the disk's measure, like any other account's.
// What it says this user's shares of `allowance` kept: none for another allowance or a
// record that is not there or does not read as one.
SUITE_EXPORT std::uint64_t OwnKept(const std::string& path, std::uint64_t allowance, bool& said);
// What the record of kept bytes open as `fd` says its account's shares of `allowance`
// kept: none for another allowance or a text that does not read as one.
SUITE_EXPORT std::uint64_t KeptIn(int fd, std::uint64_t allowance);
// The start of the names of the records of kept bytes: "disk-<device>.kept-".
inline std::string KeptPrefix(std::uint64_t disk) { return LedgerName(disk) + ".kept-"; }
// Adds `bytes` to what this user's shares of `allowance` kept (a record of another
// allowance starts again from none).
// It is read by every account in a shared folder (`shared`, 0644: the others count it),
// this user's alone (0600) in a folder of its own.
SUITE_EXPORT void AddOwnKept(const std::string& path, std::uint64_t allowance, std::uint64_t bytes, bool shared,
                             bool& said);

}  // namespace disk_files

}  // namespace platform
