#pragma once
// The second stage of an update ("/CopyFile"): reads the two file lists of the
// unpacked archive and moves every listed file into the install folder.
//
// Nothing is moved unless both lists read, every entry passes the rules of
// ListedFiles.h against the archive (held once, as a file, no two names for one place),
// and every listed file lies unpacked as a regular file. A name or ipath that is
// absolute, has a ".." segment or leads through a symbolic link is refused and logged.
//
// The lists say which version is installed: an update whose lists would not both land in
// the config folder under their own names (ListedFiles.h) is refused before anything moves.
//
// The update goes in whole or not at all. Every missing folder level of a destination
// below the install folder is made. Every file replaces its old copy by a move over it
// (written beside and renamed when the folders lie on different file systems); a file
// listed for several folders is copied to all but the last. Each change is written to
// the journal in the install folder before it is made (MoveJournal.h: a replaced file is
// kept as a backup beside it, an added file, a made folder), through the install folder the
// journal holds open and locked. The lists move last and only when every other listed
// file stands at its place as the file this update put there (the identity the journal
// recorded) with the size the archive gives it; then the journal's commit record makes
// the update stand. When any step fails, the changes are taken back in reverse order: the
// install folder is as it was, the archive is kept and the next run tries the update
// again. On success the backups go and so does the archive. A run cut short is finished
// by the next start (CMoveJournal::Recover, also at the start of this stage, before the
// lists are read).
//
// The unpack folder is removed with everything left in it when the run ends, also
// after a failure: nothing in it is used again. A run cut short leaves what the next run
// of the install clears under the lock (ClearEarlierRuns). The archive is opened once,
// without waiting, and only a regular file is taken for one.
//
// A run that does not install the update says why in one line (Why): the first stage
// hands it on to the person.
//
// The journal records what the first stage read of the archive it unpacked ("/ASZ" size,
// "/ASH" SHA-256, "/AXR" whether its programs may run; MoveJournal.h, the Z record).
// With "/FWD" the run finishes a damaged install forward from that archive: under the
// install's lock, held from the start of the run to its end, the journal must name this
// archive with its size and digest (one of an earlier version, naming it alone, is
// refused), the archive must still be that file, and it unpacks into a folder of this
// run alone, with the modes recorded; then the update goes forward over the damage as
// any update does. A run that finds the install whole (another start finished it) has
// nothing to do.
#include <functional>
#include <string>
#include <vector>

#include "freshet/ArchiveSeal.h"
#include "freshet/ListedFiles.h"
#include "freshet/MoveJournal.h"
#include "freshet/XmlFileList.h"

// The folder an update archive unpacks into: its path without the extension (a slash
// or a backslash ends a folder name).
std::wstring UnpackFolderOf(const std::wstring& archive);

// With the install's lock held by `journal`, whose FinishEarlier answered `recovery`:
// clears what earlier runs of the install left in its own download folder
// `downloadFolder` (CParam::GetUpgradePath: no other install downloads there); without the
// lock (no install folder), nothing. Every folder a finish forward unpacked into and left
// when it was cut short (named "<archive stem>.forward-" and six letters or digits, a
// folder of this user that no live run holds locked): one with the mark that run wrote
// into it first, naming this install folder or one that stood at this path before (removed
// and installed again), is removed whole without following a link; one with no mark (cut
// before it was marked) only when it is empty. When the earlier update stood (Kept), its
// archive goes too while that is still the file the journal records (its size and
// SHA-256), unless it is named `keep` (the archive of the calling run), and so does the
// folder it was unpacked into beside it (its name without the extension) while that holds
// nothing but files of this user that the archive holds, byte for byte as its directory
// declares them (IsUnpackOf). Only "not there" is nothing to do: any other failure is
// logged and returned (empty: everything is cleared).
// `shared`: the folder is the one every install of the product downloaded into before
// each install had its own (IsSharedDownloadFolder): only what is provably this install's
// goes there, an unpack folder marked by this very install folder or by one that stood at
// its path before (the mark names the path; a mark without it cannot be told from another
// install's); an update taken back
// (TakenBack) leaves its archive spent there as one that stood does.
std::string ClearEarlierRuns(const std::string& downloadFolder, const CMoveJournal& journal,
                             CMoveJournal::Recovery recovery, const std::string& keep = {}, bool shared = false);
// Whether `downloadFolder` has the form of the download folder the releases before this
// one shared between every install of a product ("<product>/upgrade"), not an install's
// own ("<product>/upgrade/<key>").
bool IsSharedDownloadFolder(const std::string& downloadFolder);
// Whether the folder `name` of the open folder `parent` holds nothing but regular files of
// this user (one name each) and folders, each file a file of the archive open as
// `archive` at the same relative name, with the size and CRC-32 its directory declares:
// what unpacking that archive left, and nothing of anyone else's.
bool IsUnpackOf(int parent, const std::string& name, int archive);

class CUnzipMove {
public:
    CUnzipMove();
    virtual ~CUnzipMove();

    // ParseCommandLine, the master list, the product list, the checks against the
    // archive, the moves. True when every listed file is in place and the lists moved.
    bool Run(const wchar_t* switchText);

    // "/DNP" archive path, "/MML" master list name, "/PML" product list name, "/SEP"
    // install folder (switches without case; a switch without a value is ignored).
    bool ParseCommandLine(const wchar_t* switchText);
    // Adds the entries of the unpack folder's list `listName` + ".xml"; false when the
    // list does not read.
    bool parseXMLFile(const std::wstring& listName);
    // Moves the unpacked `name` to <install folder>/<destFolder>/<name>, making the
    // missing folders on the way; a failed move changes nothing.
    bool MovefileCust(const std::wstring& destFolder, const std::wstring& name);

    // How long Run waits for an update under way in the same install folder to end.
    void SetUpdateWait(unsigned waitMs) { m_updateWaitMs = waitMs; }

    const std::wstring& GetArchivePath() const { return m_archivePath; }
    const std::wstring& GetMasterName() const { return m_masterName; }
    const std::wstring& GetProductName() const { return m_productName; }
    const std::wstring& GetInstallFolder() const { return m_installFolder; }
    // The archive path without its extension, with a trailing '/'.
    const std::wstring& GetUnpackFolder() const { return m_unpackFolder; }
    // The entries taken from the lists so far, in list order.
    std::vector<FileListEntry> GetEntries() const;
    // Whether Run failed as this user may not write into the install folder (the
    // system refused a change for want of permission; a read-only file system is told by
    // its own reason instead).
    bool CannotWrite() const { return m_cannotWrite; }
    // The exit code of the second stage for this run's outcome (SecondStage.h).
    int ExitCode(bool installed) const;
    // Why the run did not install the update: the first reason met (empty when it did,
    // or had nothing to do).
    const std::string& Why() const { return m_why; }

private:
    // Every listed name and both lists held once as files by the archive, their sizes;
    // both lists named for the folder of the installed lists.
    bool CheckArchive(const std::string& archive);
    // Moves the files under `journal` (its lock held): a new journal, or with
    // `overDamaged` the damaged update's, which this one finishes forward.
    bool MoveFiles(CMoveJournal& journal, bool overDamaged);
    // Moves (or with `keepSource` copies) the unpacked `name` to <install>/<destFolder>/<name>,
    // noting the changes in `journal`.
    bool PlaceFile(const std::wstring& destFolder, const std::wstring& name, bool keepSource,
                   CMoveJournal& journal);
    // Whether `file` stands at its place as the file this update put there (the identity
    // `journal` recorded) with the archive's size; logs why not.
    bool InPlace(const ListedFile& file, const CMoveJournal& journal);
    void RemoveUnpackFolder() const;
    // Why `place` could not be put in place (after PlaceFile failed), for Why.
    std::string PlaceWhy(const std::string& place) const;
    // Keeps `why` as the run's reason unless one was met before; false.
    bool Said(const std::string& why)
    {
        if (m_why.empty())
            m_why = why;
        return false;
    }
    // "/FWD": unpacks the archive the journal records, checked, into a folder of this run.
    bool UnpackRecorded(const CMoveJournal& journal);

    std::wstring m_archivePath;
    std::wstring m_masterName;
    std::wstring m_productName;
    std::wstring m_installFolder;
    std::wstring m_unpackFolder;
    CListedFiles m_listed;
    unsigned m_updateWaitMs = CMoveJournal::kDefaultWaitMs;
    // A listed file is refused, missing or not put in place: the update is not installed.
    bool m_incomplete = false;
    // Why the last PlaceFile failed.
    std::string m_placeError;
    std::string m_why;
    bool m_cannotWrite = false;
    // "/ASZ", "/ASH", "/AXR": the archive as the first stage read it.
    ArchiveSeal m_seal;
    bool m_forward = false;
    // Finishing forward was refused: the archive is not the recorded one, or does not
    // unpack whole.
    bool m_archiveRefused = false;
    bool m_archiveDamaged = false;
    // Finishing forward: the archive, open once; its lists are checked against what it
    // holds through this descriptor.
    int m_archiveFd = -1;
    // The finish forward's own unpack folder, open and locked (flock) for as long as this
    // run lives: a start of the install clears only an unpack folder no run holds.
    int m_unpackLock = -1;
};
