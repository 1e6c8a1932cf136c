#pragma once
// The journal of the changes one update makes below the install folder, kept on disk so
// that an update cut short (a kill, a crash, a power cut) is finished by the next start.
//
// The journal is the file kFileName in the install folder. Its first line is kHeader;
// every change is written to it (and synced) before it is made, and the update's end is
// marked by a commit record written (and synced) once everything is in place:
//   F <path>                   a folder is about to be made
//   A <path> <temp>            a file is about to be added
//   R <path> <backup> <temp>   a file is about to be kept as <backup> and replaced
//   C                          every file is in place: the update stands
// Paths are relative to the install folder, each written as <length>:<bytes>. <backup>
// and <temp> are names the update makes beside the file, with a marker of this program
// and its process id; only the names written in the journal are ever removed, so no file
// of anyone else is taken for a backup.
//
// Recover finishes what a journal records: with a commit record the update is kept (the
// backups and temporary files go), without one it is taken back, the last change first.
// A record cut short was never acted on and ends the journal. The journal goes once the
// install folder is whole again; when a change cannot be taken back it stays, so that a
// later start tries again.
//
// A test seam: in a process that called ArmStepSeam (the second stage does),
// VARSK_FRESHET_STOP_AFTER_STEP=N ends the process as `kill -9` does right after its
// N-th step (a record written, a change made or taken back, the journal made or removed),
// so that a test can cut an update, or the finishing of one, short at every point.
#include <functional>
#include <string>
#include <vector>

class CMoveJournal {
public:
    static constexpr const char* kFileName = ".freshet-update.journal";
    static constexpr const char* kHeader = "freshet update journal 1";

    explicit CMoveJournal(std::string installFolder);
    // Closes the journal; what it records stays for Recover unless Keep or Undo ran.
    ~CMoveJournal();
    CMoveJournal(const CMoveJournal&) = delete;
    CMoveJournal& operator=(const CMoveJournal&) = delete;

    // Writes a new journal, synced with the install folder, before anything moves. False
    // when it cannot be written or a journal is there already (Recover first).
    bool Begin();
    // Makes every missing folder of `relative` (segments separated by '/') below the
    // install folder. False when a name on the way is held by something not a folder (a
    // link included) or a folder cannot be made.
    bool MakeFolders(const std::string& relative);
    // Puts a new file at `relative` through `put`, which moves or copies it there in one
    // step and may write beside it under the temporary name it is given. An existing file
    // there is kept under a backup name beside it first: a second link to it, or where
    // the file system refuses links, the old file renamed. A folder is never replaced.
    bool Replace(const std::string& relative, const std::function<bool(const std::string& temp)>& put);
    // Every change is made: syncs the install folder's file system, then the commit
    // record. From here on the update stands, also when the process ends before Keep.
    bool Commit();
    // Takes every change back, the last first, then removes the journal.
    void Undo();
    // After Commit: the backups go, then the journal.
    void Keep();
    // Why the last failed call failed, with the system's reason.
    const std::string& Error() const { return m_error; }

    enum class Recovery { Nothing, TakenBack, Kept, Failed };
    // Finishes an update that an earlier run left unfinished in `installFolder`. Failed
    // when a journal is there that is not this program's, or a change could not be taken
    // back (the journal stays).
    static Recovery Recover(const std::string& installFolder);
    // Reads the test seam's step for this process (see above).
    static void ArmStepSeam();

private:
    enum class Change : char { Folder = 'F', Added = 'A', Replaced = 'R' };
    struct Step {
        Change change;
        std::string path;
        std::string backup;
        std::string temp;
    };
    std::string Full(const std::string& relative) const;
    // A name beside `relative` that does not exist yet: <relative><marker><pid>-<n>.
    bool FreeName(const std::string& relative, const char* marker, std::string& name);
    bool Note(const std::string& record);
    bool Fail(const std::string& what, int error);
    // Takes back (or with `keep`, keeps) every step, then removes the journal unless a
    // change could not be taken back. False in that case.
    bool Finish(bool keep);
    bool TakeBack(const Step& step);
    bool Discard(const std::string& relative, std::size_t after);
    bool RemoveJournal();

    std::string m_install;
    int m_fd = -1;
    std::vector<Step> m_steps;
    std::string m_error;
};
