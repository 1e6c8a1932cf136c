#pragma once
// The journal of the changes one update makes below the install folder, kept on disk so
// that an update cut short (a kill, a crash, a power cut) is finished by the next start.
//
// One update at a time: an update holds an advisory lock (flock) on the install folder
// itself from before its first record until its journal is gone. The kernel drops the
// lock when the process ends however it ends, so a journal whose folder can be locked
// has no live owner. Recovery takes the lock before it reads the journal and never acts
// on a journal whose owner is alive: it waits for that update to end, within a bound.
//
// The lock, the journal and every change name one folder. The install folder is opened
// once (its path may be a link); once the lock is held the path must still lead to that
// folder, or the start opens the folder the path names now and waits for its lock
// instead: a folder renamed away or a link re-pointed while a start waited is never
// taken for the install. From then on the journal and every name below the install
// folder are reached through that open folder, level by level, without following a link.
//
// The journal is the file kFileName in the install folder. Its first line is kHeader;
// every change is written to it (and synced) before it is made, and the update's end is
// marked by a commit record written (and synced) once everything is in place:
//   F <path>                         a folder is about to be made
//   A <path> <temp>                  a file is about to be added
//   R <path> <backup> <temp> <old>   a file (identity <old>) is about to be kept as
//                                    <backup> and replaced
//   I <identity>                     the folder or file the step above made, or the file
//                                    it is about to rename into place (several: the last
//                                    is the one in place)
//   D <path>                         a file an update changed whose old and new copies
//                                    cannot be told (an update of an earlier journal
//                                    format went forward over it): damaged until an
//                                    update commits
//   B <backup>                       after D: the backup that earlier update left,
//                                    known only by its name; removed once an update
//                                    commits
//   Z <name> <size> <sha256> <run>   the update's archive, by its file name in the
//                                    updater's download folder, with what the update
//                                    decided when it was downloaded: its size, its
//                                    SHA-256 and whether its programs may run (1 or
//                                    0). A start that finds the install damaged may
//                                    finish forward from that very archive, with those
//                                    modes (written with the header, or after W). A
//                                    journal of an earlier version names the archive
//                                    alone (Z <name>): such an archive is never used
//                                    again, as nothing tells it is the one downloaded.
//   C                                every file is in place: the update stands
//   W                                the changes above are never taken back: this
//                                    update goes forward over a damaged one (Adopt)
// Paths are relative to the install folder, each written as <length>:<bytes>; an
// identity is <device>.<inode>.<size> written the same way. <backup> and <temp> are names
// the update makes beside the file, with a marker of this program and its process id.
//
// Recovery trusts no name and no file: every name of a record must stay inside the
// install folder and lead through no link, and a file or folder is removed or moved back
// only while it still is the one the record identifies. Anything else stays and is
// logged. Only a name that is not there is nothing to do: a name that cannot be reached
// (a link or a file where a folder was, a folder that does not open: EIO, EACCES,
// EMFILE) or a change the disk refuses stops the take-back there; the journal stays, the
// failure and its reason are logged, and the next start tries again. With a commit record the update is kept (the backups and temporary files go);
// without one it is taken back, the last change first, but only when every replaced file
// can come back: when an old file is gone (its backup removed or no longer the old file)
// or a file the update did not make holds its place, nothing is taken back, the install
// is reported damaged with the files named, and the journal stays until an update goes
// forward over it (Adopt). A record cut short (no line end) was never acted on and ends
// the journal; a journal that is not a regular file, has another name (a hard link), is
// larger than 64 MB, does not read whole, or holds a record this program would not write
// (a name leaving the folder among them) is left alone and the update refused.
//
// A journal of the earlier format (kEarlierHeader: the same records without identities)
// is read by its own rules. Committed, its update stands and the journal goes; its
// temporary files, which nothing identifies, stay and are logged, and so do its backups
// until the next update commits: before the journal goes, the names of its backups (a
// regular file of that one name, named as this program names backups) are kept in the
// list kLeftFileName beside it, which that commit (Keep, or the recovery of a committed
// journal) reads, removing each name that still is such a file, and then the list. The
// list is no journal: it never makes the install damaged nor stops an update from
// beginning, and a list this program would not write is left alone (logged). Cut short,
// every file it replaced or added is damaged: the next update that carries them goes
// forward over it, and its journal keeps the names of the earlier update's backups (B),
// which go once that update commits: a file of that one name, named as this program
// names backups.
//
// A made folder's identity is written right after it is made: a cut between the two
// leaves that folder (empty) in place, logged, as it cannot be told from one made by
// someone else. A copied file's temporary is the same: it stays when the cut comes before
// its identity was written.
//
// Test seams, in a process that called ArmStepSeam (the second stage does):
// VARSK_FRESHET_STOP_AFTER_STEP=N ends the process as `kill -9` does right after its N-th
// step (a record written, a change made or taken back, the journal made, replaced or
// removed), so that a test can cut an update, or the finishing of one, short at every
// point; VARSK_FRESHET_PAUSE_AFTER_STEP=N stops it (SIGSTOP) there instead, until a
// SIGCONT; VARSK_FRESHET_PAUSE_AT_EXIT=1 stops the second stage once its run has ended
// and its lock is dropped, right before it exits (AtExitSeam), so that a test can take
// the install's lock before the first stage looks at it again.
#include <sys/types.h>

#include <functional>
#include <optional>

#include "freshet/ArchiveSeal.h"
#include <string>
#include <utility>
#include <vector>

class CMoveJournal {
public:
    static constexpr const char* kFileName = ".freshet-update.journal";
    static constexpr const char* kHeader = "freshet update journal 2";
    // The first line of a journal an earlier version of this program wrote.
    static constexpr const char* kEarlierHeader = "freshet update journal 1";
    // The names of the backups a committed update of the earlier format left, removed
    // once the next update commits; its first line is kLeftHeader, then one line per
    // backup: B <path> <backup>.
    static constexpr const char* kLeftFileName = ".freshet-update.left";
    static constexpr const char* kLeftHeader = "freshet left backups 1";
    // How long a start waits for an update under way to end, unless told otherwise.
    static constexpr unsigned kDefaultWaitMs = 120000;

    // What identifies a file or folder the update made: device, inode and, for a file,
    // its size.
    struct Identity {
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = 0;
    };

    explicit CMoveJournal(std::string installFolder);
    // Closes the journal and drops the lock; what it records stays for the next start
    // unless Keep or Undo finished it.
    ~CMoveJournal();
    CMoveJournal(const CMoveJournal&) = delete;
    CMoveJournal& operator=(const CMoveJournal&) = delete;

    enum class Lock { Held, UnderWay, Failed };
    // Takes the install folder's update lock, waiting up to `waitMs` for an update under
    // way to end. Held until this object goes, on the folder the path named when the
    // lock was taken.
    Lock TakeLock(unsigned waitMs);
    // The install folder the lock is held on, open; -1 before the lock is taken.
    int Folder() const { return m_folder; }
    // The install folder as its path was given.
    const std::string& Path() const { return m_install; }

    // Writes a new journal, synced with the install folder, before anything moves. Takes
    // the lock without waiting when it is not held. False when the lock is another's, the
    // journal cannot be written or a journal is there already (Recover first). `archive`:
    // the update's archive in the download folder as the update found it (its name
    // empty: none).
    bool Begin(const ArchiveSeal& archive = {});
    // After Recover answered Damaged (the lock still held): this update goes forward over
    // the damaged one, whose changes are kept. False unless every file named damaged is
    // one of `places` (paths relative to the install folder) and the journal takes the
    // mark. The journal is written anew (what was read, then the mark) and replaces the
    // old one in one rename. From here on a cut leaves the install damaged until an update
    // commits.
    bool Adopt(const std::vector<std::string>& places, const ArchiveSeal& archive = {});
    // Makes every missing folder of `relative` (segments separated by '/') below the
    // install folder. False when a name on the way is held by something not a folder (a
    // link included) or a folder cannot be made.
    bool MakeFolders(const std::string& relative);
    // Calls `note` with the new file right before it is renamed into place; false from it
    // stops the put.
    using NoteIdentity = std::function<bool(const struct stat& file)>;
    // Where a put writes: the names `leaf` (the place) and `temp` (free, beside it) in the
    // open folder `folder`, reached from the locked install folder without links.
    struct Target {
        int folder;
        const char* leaf;
        const char* temp;
    };
    // Puts a new file at `relative` (its folder made already) through `put`, which moves
    // or copies it to the target's leaf in one step and may write beside it under the
    // target's temporary name; it calls `note` with the file it is about to rename into
    // place. An existing file there is kept under a backup name beside it first: a second
    // link to it, or where the file system refuses links, the old file renamed. A folder
    // is never replaced.
    bool Replace(const std::string& relative, const std::function<bool(const Target& target, const NoteIdentity& note)>& put);
    // The file at `relative` when it is the one this update put there last (the identity
    // its journal recorded, size included); none when it is gone or another file.
    std::optional<Identity> Standing(const std::string& relative) const;
    // Every change is made: syncs the install folder's file system, then the commit
    // record. From here on the update stands, also when the process ends before Keep.
    bool Commit();
    // Takes every change back, the last first, then removes the journal (an adopted
    // update: only its own changes, and the journal stays). Nothing is taken back when a
    // replaced file could not come back (Damaged() names it). False when the install is
    // not as it was before the update (the journal stays for the next start); Error()
    // then says why, and is empty when only the damaged update gone forward over stays.
    bool Undo();
    // After Commit: the backups go, then the journal.
    void Keep();
    // Why the last failed call failed, with the system's reason.
    const std::string& Error() const { return m_error; }
    // The system's error number of the last failed Begin, Adopt, MakeFolders or Replace.
    int ErrorNumber() const { return m_errno; }

    enum class Recovery { Nothing, TakenBack, Kept, Failed, Damaged, UnderWay };
    // Finishes an update that an earlier run left unfinished, with the lock taken first
    // (waiting up to `waitMs` for an update under way). The lock stays held by this
    // object. Failed when a journal is there that is not this program's or a change
    // could not be made; Damaged when the old files cannot all come back (Damaged() names
    // them); UnderWay when the update under way did not end in time. Error() says why.
    Recovery FinishEarlier(unsigned waitMs);
    // The files an unfinished update left neither old nor new (after Damaged).
    const std::vector<std::string>& Damaged() const { return m_damaged; }
    // The unfinished update's archive in the download folder as its journal records it
    // (after Damaged); its name is empty when the journal names none.
    const ArchiveSeal& Archive() const { return m_archive; }
    // Why FinishEarlier answered Failed: the install folder could not be opened or
    // locked; a journal this program would not write is there (left alone until someone
    // removes it); or the journal could not be read or its update finished (it stays, and
    // the next start tries again).
    enum class Failure { Folder, Foreign, Unfinished };
    Failure FailedFor() const { return m_failure; }
    // The names of `files` for a message, separated by commas: the first `shown`, and
    // how many more there are.
    static std::string ListedNames(const std::vector<std::string>& files, std::size_t shown = 10);
    // FinishEarlier on `installFolder`, the lock dropped afterwards; `reason` gets
    // Error() when it is given.
    static Recovery Recover(const std::string& installFolder, unsigned waitMs = kDefaultWaitMs,
                            std::string* reason = nullptr);
    // Reads the test seams for this process (see above).
    static void ArmStepSeam();
    // The seam right before the second stage exits (see above).
    static void AtExitSeam();

private:
    enum class Change : char { Folder = 'F', Added = 'A', Replaced = 'R', Unknown = 'D' };
    struct Step {
        Change change;
        std::string path;
        std::string backup;
        std::string temp;
        Identity old;                // Replaced: the file kept as the backup
        std::vector<Identity> made;  // what the step made or put in place
    };
    // A `suffix` (`marker`, this process's id, a number) that makes `leaf` + `suffix` a
    // name the open folder `folder` does not hold yet.
    bool FreeName(int folder, const std::string& leaf, const char* marker, std::string& suffix);
    bool Note(const std::string& record);
    bool NoteMade(const struct stat& made);
    bool Fail(const std::string& what, int error);
    // A change of a take-back (or of the end of a kept update) that could not be made:
    // `why` is logged and becomes Error(); false.
    bool Unfinished(const std::string& why);
    // The files whose take-back would not be whole, into `lost`: an old file gone, or
    // kept while a file the update did not make holds its place; a file whose copies
    // cannot be told. False (Error() says why) when a place or backup cannot be reached:
    // then whether the take-back would be whole is not known.
    bool Lost(std::vector<std::string>& lost);
    // Takes back (or with `keep`, keeps) every step, then removes the journal unless a
    // change could not be made. False in that case (Error() says why). A take-back stops
    // at the first step it cannot make: only a name that is not there is nothing to do.
    bool Finish(bool keep);
    bool TakeBack(const Step& step);
    // Removes `relative`, a backup an update of the earlier format left, when it is a
    // file of that one name; true when it is not there or not such a file.
    bool RemoveLeftBackup(const std::string& relative);
    // The backups of the list kLeftFileName (path, backup), into `left`: true when the
    // list is not there (none) or is read whole and names only backups as this program
    // names them; false (logged, the list left alone) otherwise.
    using LeftBackups = std::vector<std::pair<std::string, std::string>>;
    bool ReadLeft(LeftBackups& left);
    // Adds the backups `found` to the list (written anew beside it and renamed over it);
    // when it cannot, they stay unlisted and the log says so.
    void RecordLeft(const LeftBackups& found);
    // The update that follows has committed: the listed backups go, then the list (it
    // stays, logged, while one of them cannot be removed).
    void RemoveLeft();
    // Removes the file `relative` of `step` when it still is one the step made (`ids`);
    // true when it is not there or not the step's. False when it cannot be reached or
    // removed.
    bool RemoveMade(const std::string& relative, const std::vector<Identity>& ids, bool withSize);
    bool RemoveJournal();
    // Reads the records of `text`; false when the journal is refused (logged).
    bool Read(const std::string& text, bool& committed);
    // The records of every step read or made so far, in the current format.
    std::string Records() const;

    std::string m_install;
    // The install folder, opened once: it carries the lock, and every name below it is
    // reached through it.
    int m_folder = -1;
    int m_fd = -1;
    std::vector<Step> m_steps;
    // Steps before this index belong to a damaged update this one went forward over.
    std::size_t m_adopted = 0;
    // The update's archive (Z), the last named.
    ArchiveSeal m_archive;
    // The journal read was of the earlier format.
    bool m_earlier = false;
    std::vector<std::string> m_damaged;
    Failure m_failure = Failure::Folder;
    std::string m_error;
    int m_errno = 0;
};
