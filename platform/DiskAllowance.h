#pragma once
// An allowance of bytes that every program writing on one disk takes from, whichever
// user runs it: a ledger file for that disk (named after the disk's device number, which
// it also records) in a folder those programs share, read and rewritten under a lock of
// its first byte for each change.
//
// A share's figure is never the ledger's: any account may rewrite the ledger (it is
// writable by every user) and take locks of its bytes. Each user's live shares are
// entries of a record of that user's own beside the ledger ("<ledger>.live-<uid>", or
// that name with a random ending of its own where another account made the plain name
// first, or keeps every free byte of the record with read locks, or the record became
// writable by others): a plain file of one name that only its user may write (0644),
// read by every user; the ledger holds no share's figure. Each share holds
// a write lock of its entry's byte of the record, which only a program of that user can
// take (another account may open the record for reading, and so take read locks only).
// The lock belongs to an open file description, so it lasts while any descriptor of that
// description is open (a child the share is handed to holds it too, and finds the record
// and the ledger from it) and goes when the last one closes, also when its programs are
// killed. A figure counts only while its entry's byte is locked for writing, only from a
// record that only its own user can write, and only where it could have been taken: no
// entry and no user's live shares together more than the allowance of the whole disk
// (by the share's measure, and a sixteenth of it), and, while more than that is held
// altogether, the user holding most is not believed (this share's own user last). So no
// account changes or makes up another's share, and one that writes figures it could not
// have taken stands in no one's way. Nothing is ever told apart by a process number.
//
// The allowance opens with the first live share, measured then and given a number drawn
// at random, and closes with the last one. Bytes a share took and did not give back when
// it closed (files kept) are noted as kept while the allowance is open, in the ledger and
// in the record of kept bytes of its user's own (a file of that user's alone beside the
// ledger, which no other account can write); the next allowance measures the disk again.
//
// The ledger is read as outside input: a file that is not a plain file of one name is not
// used, and one that does not read as a ledger (or names another disk) is started afresh
// under the lock. The folder of the ledgers is used only when it is a folder of root's or
// of this user's, and sticky when other users may write in it (no other user can then
// remove or replace a ledger or a record). Whatever keeps a share from the ledger is
// told (LedgerTrouble): the file or folder and what is wrong with it. A shared ledger
// this user cannot use as it should (another account made it first, narrowed its mode,
// put a pipe, a link or a folder in its place, or holds its lock past the wait) refuses
// nothing where the share is given a folder of the user's own: the share counts alone
// there, measuring the disk as every share does, and the log says why; a live share
// whose shared ledger another program then holds locked past the wait goes on alone
// there with what it holds (a child it was handed to keeps to the shared one). In a folder of
// the user's own, the folder is 0700 and its files 0600, and only this user's records
// count. A listing of the ledgers' folder looks at record names only as far as a bound
// (of all accounts, and of one), so that a folder filled with names neither slows a
// change nor refuses a share; a record counts for the account that owns its file, so
// names another account makes in the form of this user's push none of this user's out
// (DiskRecordListing.h). This user's ended records beyond the first are removed.
//
// Nothing of the ledger's figures is taken on trust: a share that measures the disk
// (Open) measures it again at each change and takes from a bound of at most the disk's
// measure of what is free with what the counted bytes took of it (each byte once), now or
// at its first change (files the shares do not count, which lower the measure after it,
// cut no bound it measured), and at least that measure now. The ledger keeps for the
// others a bound up to a sixteenth above (one measured before such files came). What the
// shares that closed kept counts from each account's own record of kept bytes (beside
// the ledger, a file only that account can write), never from the ledger's figure. So a
// bound written higher gives no share, nor a child that joins it later, room past what
// the disk allows; kept bytes or a bound written lower refuse no honest share; and every
// account's kept files count whole, whenever they were kept. A share
// that does not measure (a child handed one) but is given a folder on the disk leaves no
// more than its user's measuring share last left, less what the live shares took since
// and what else the disk lost since (both written in their record): no figure of the
// ledger's counts for it, so that kept bytes raised there refuse nothing, while a disk
// that fills shows in the disk itself. One not given a folder leaves no more than the
// ledger says, nor than its user's measuring share last left beside the kept bytes (the
// record). The measure is taken to grow with the bytes it is given: the allowance of the
// whole disk is the most of any. A child takes the allowance it belongs to from its
// user's record, which its parent wrote, not from the ledger another account may rewrite
// between the parent's opening and its joining.
//
// A share that does not fit while other shares hold bytes that would make room waits for
// them (VARSK_ALLOWANCE_WAIT_MS, 30 s) as long as one of those shares is not waiting
// itself (it may end, or give way): a share that does not fit while every other share
// that holds bytes waits gives way (is refused at once), so that its bytes come back to
// those waiting and the shares never all wait for each other. A share marks that it waits
// in its entry. A share that could not fit even if every other gave back is refused at
// once. The ledger's lock is waited for while other programs change the ledger, however
// slowly a busy machine runs them, and at most VARSK_ALLOWANCE_LOCK_MS (2 s) past the last
// change seen (a holder lets go within microseconds of its change), fifteen times that in
// all (DiskLedgerFiles.h, LockByte).
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/DiskLedgerFiles.h"
#include "platform/WinTypes.h"

namespace platform {

class SUITE_EXPORT DiskAllowance {
public:
    using Measure = DiskMeasure;

    // A new share of the allowance of the disk that holds `folder`, its ledger in the
    // folder `ledgers` (made, for every user, when missing). Null when there is none to
    // have: no such folder, no ledger that can be used, every entry taken.
    // `trouble`, when given, says why there is none. `own`, when given, is a folder of
    // this user's own (made 0700, its files 0600, whatever the shared folder's modes):
    // where the ledger in `ledgers` or that folder cannot be used as it should (another
    // account made it first, changed its mode, put a pipe, a link or a folder in its
    // place, or holds its lock past the wait), the share counts alone in a ledger there,
    // and the log says why.
    static std::unique_ptr<DiskAllowance> Open(const std::string& ledgers, const std::string& folder,
                                               const Measure& measure, LedgerTrouble* trouble = nullptr,
                                               const std::string& own = {});
    // The share whose descriptor (Descriptor()) this process was handed by the program
    // that holds it: what it takes goes to that share. Null when the descriptor holds no
    // share of a ledger. `folder`, a folder on the share's disk (where the child writes),
    // lets it see the disk (below); without it, it keeps to the ledger's figures too.
    static std::unique_ptr<DiskAllowance> Join(int descriptor, const std::string& folder = {});

    // A share opened here ends: what it still holds stays counted while the allowance is
    // open. A joined one only lets go of the ledger.
    ~DiskAllowance();
    DiskAllowance(const DiskAllowance&) = delete;
    DiskAllowance& operator=(const DiskAllowance&) = delete;

    // False, and nothing taken, when fewer than `bytes` are left of the allowance after
    // the wait above (or the ledger cannot be read and written now: Trouble()).
    bool Take(std::uint64_t bytes);
    // Why the last change of the ledger could not be made; none after one that was.
    LedgerTrouble Trouble() const;
    // Never more than the share holds comes back.
    void GiveBack(std::uint64_t bytes);
    // The allowance's bound as the share last saw it in the ledger (what a refusal names):
    // the share itself takes from no more than the disk's measure allows it (Left()).
    std::uint64_t Bound() const;
    // What is left of the allowance now, and what this share holds of it.
    std::uint64_t Left();
    std::uint64_t Held();
    // The descriptor that holds the share (of its user's record), for a child that writes
    // for it (Join): it is closed on exec unless the child is handed it.
    int Descriptor() const { return m_share; }

private:
    struct Holdings;
    DiskAllowance() = default;
    // A share in the ledgers' folder `ledgers`, shared by every user or this user's own
    // (`own`); `full` when this user's live shares take every entry.
    static std::unique_ptr<DiskAllowance> OpenIn(const std::string& ledgers, bool own, const std::string& folder,
                                                 const Measure& measure, LedgerTrouble& why, bool& full);
    // Runs `change` on the ledger and the live shares under the ledger's lock and writes
    // what it leaves; false when the ledger or the records could not be locked, read or
    // written, or `change` says so.
    bool Change(const std::function<bool(DiskLedger&, Holdings&)>& change);
    bool ChangeLocked(const std::function<bool(DiskLedger&, Holdings&)>& change);
    // Under the ledger's lock: an entry of a record of this user's own, locked for this
    // share; false, with why in `why` where none can be had or made.
    bool TakeSlot(LedgerTrouble& why);
    // A share of the shared ledger that was given a folder of this user's own, whose
    // ledger another program holds locked past the wait: it goes on alone in a ledger
    // there, holding what it held (m_mutex held). False where it cannot.
    bool GoAlone();
    // The ledger as this share needs it: open.
    void Restore(DiskLedger& ledger) const;

    int m_share = -1;   // the description of the record that holds the share's lock
    int m_ledger = -1;  // this object's own description of the ledger: its lock, reads, writes
    bool m_openedHere = false;  // opened by this program (Open), not joined (Join): its end closes the entry
    bool m_ledgersPrivate = false;  // the ledgers' folder is this user's own: its files are this user's alone
    std::string m_aloneFolder;  // the ledgers' folder of this user's own where it goes on alone (GoAlone)
    bool m_closing = false;   // the share's last change: its entry goes
    int m_slot = -1;
    std::string m_path;        // the ledger's path
    std::string m_ledgers;     // the ledgers' folder
    std::string m_recordPath;  // the record of the share's entry
    std::string m_folder;      // the folder whose disk it counts (a share that measures)
    Measure m_measure;
    // The share measures the disk: one opened here, or a child handed it that sees the
    // disk (a folder on it) and whose user's record says how (m_mutex).
    bool m_measures = false;
    LedgerTrouble m_trouble;   // of the last change (m_mutex)
    std::uint64_t m_disk = 0;
    std::atomic<std::uint64_t> m_bound{0};
    // The allowance by this share's own measure at its first change: the disk's measure of
    // what was free then with what the counted bytes took of it (m_mutex).
    std::uint64_t m_openMeasure = 0;
    // The most a share could have taken: the allowance of the whole disk (m_mutex).
    std::uint64_t m_most = 0;
    bool m_doubtSaid = false;  // figures not believed are said once (m_mutex)
    bool m_boundSaid = false;  // records past a listing's bound are said once (m_mutex)
    // The allowance the share belongs to, and the record of what this user's shares of
    // it kept (a share that measures).
    std::uint64_t m_allowance = 0;
    std::string m_keptPath;
    bool m_keptTroubleSaid = false;  // a record that cannot be used is said once (m_mutex)
    mutable std::mutex m_mutex;  // one change at a time from this object (its lock is its description's)
};

}  // namespace platform
