#pragma once
// The journal of an essay hand-in and the repair of hand-ins that were cut.
//
// Every hand-in keeps a journal of its folders in "<work>/hand-ins/<random>.journal" on
// this computer while it runs: the server, the user, the submission folder, the hidden
// folder of its pages, the hidden name the earlier hand-in steps aside to, the token of
// the name locks its stores and renames take on the server, and its stage ("pages"
// while pages are stored, "swap" from right before the earlier one steps aside).
// The journal is on disk before the first lock is taken, so that a lock a cut hand-in
// left holding its submission's name is known by its token as that hand-in's own and
// taken back at once; a lock of any other token is another's and is waited on.
// The journal is written whole under another name, synced and renamed into place, and
// the running hand-in holds flock on it: a journal whose lock can be taken belongs to a
// hand-in that ended without finishing (a killed program, a dropped link). The next
// file-server session of that user on that server (the writing board's start, once its
// server answers, or else a hand-in or the run's first session) puts its earlier hand-in back (or leaves the new one where
// it took the name) and removes its hidden folders and its locks.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kits/fileclient/FileClient.h"
#include "quillpad/HandInMark.h"

class CFileTransferAgent;

inline constexpr char kJournalSuffix[] = ".journal";

struct JournalText {
    std::string server, user, stage;
    std::wstring submission, pages, earlier;
    std::string lock;  // empty in a journal of an earlier version, which recorded none
};

std::string ComposeJournal(const JournalText& journal);
// The folder of the journals, made when missing (0700); empty without a work folder.
std::string JournalFolder();
// The file server of the board's session as a journal names it.
std::string ServerOfSession();
// Writes `text` whole beside `path`, syncs it, takes its lock and renames it over
// `path`; the locked descriptor, or -1 with `error` said.
int WriteLockedWhole(const std::string& path, const std::string& text, std::string& error);
// `what` with the text of errno.
std::string ErrnoText(const char* what);

// The form of a hand-in's files under the submission folder `submission` (a path; its
// last name counts) of `user`: its pages alone, at least one, each named
// "<title>-<number>.<kind>_<user>" for that folder (its mark is named so too). The names
// alone prove no hand-in: what is set aside goes only for a hand-in that HandInCheck
// confirmed, and then while what is aside holds files of this form.
std::function<bool(const std::vector<std::wstring>& names)> PagesForm(const std::wstring& submission,
                                                                      const std::wstring& user);

// The journals in the work folder `work` of hand-ins that did not finish: they outlive
// the clearing of the work folder, so that the next session puts those right.
std::vector<std::filesystem::path> HandInJournals(const std::wstring& work);

// Puts right, one folder step at a time through a dialog's kit session, the hand-ins of
// this user and server that were cut; each journal's lock is held until it is done.
class CutHandInRepair {
public:
    explicit CutHandInRepair(CFileTransferAgent& agent) : m_agent(agent) {}
    ~CutHandInRepair() { Close(); }
    CutHandInRepair(const CutHandInRepair&) = delete;
    CutHandInRepair& operator=(const CutHandInRepair&) = delete;

    // Takes up the journals of cut hand-ins and asks for the first step. `done` is called
    // once: true when every one is put right (also at once when there is none), false
    // with what failed when a step failed (logged; the journal stays for the next time).
    // With `lookOver`, the user's hand-in folder is then looked over for what a cut swap
    // of any computer left, which no journal here names (see LookOver).
    void Start(std::function<void(bool ok, const std::string& what)> done, bool lookOver = false);
    // After a hand-in took its name: the same look over the user's hand-in folder, and
    // besides, a hidden folder of pages that a cut hand-in of any computer left is
    // removed once it is certainly abandoned (see DeadPages). `serverNow`: the server's
    // time of the hand-in's last page, seconds since 1970 (0: none are removed).
    void LookOverAfterHandIn(std::function<void(bool ok, const std::string& what)> done, std::int64_t serverNow);
    bool Running() const { return static_cast<bool>(m_done); }
    // A kit event while running; true when it was one of the repair's (a step's end, or
    // an entry of a listing or a file it asked for). Every event goes through here: a
    // step may list and read back before it removes anything (HandInCheck).
    bool OnTransferEvent(int dispId, const kits::FileClientArgs& args);
    // Lets go of the journals still held.
    void Close();
    // Whether a repair ran to its end in this run of the program.
    static bool RanThisRun();
    // Whether a cut hand-in of this user and server is on record (its journal's lock free).
    static bool Pending(CFileTransferAgent& agent);

private:
    bool OnTransferEvent(int dispId, std::int64_t code);
    // The steps that put a cut hand-in right, in their order.
    enum Step { kEarlierBack, kEarlierGone, kPagesGone, kSubmissionUnlocked, kEarlierUnlocked, kDone };
    struct Cut {
        std::string path;
        int fd = -1;
        std::wstring submission, pages, earlier;
        std::string lock;  // its locks' token; empty when its journal names none
        bool swapping = false;
        int next = kEarlierBack;
    };
    void Find();
    void Next();
    void OnStep(std::int64_t code);
    void End(bool ok, const std::string& what);
    // The look over the user's hand-in folder, one request at a time.
    enum class Look { kNone, kHidden, kInside, kPutBack, kRemove };
    void LookOver();
    void LookIntoNext();
    void OnLook(int dispId, const kits::FileClientArgs& args);
    // Removes `aside` only once the name `submission` is confirmed to hold a hand-in in
    // its own form later than it (HandInCheck), and then under the name's lock while it
    // still holds exactly that; the removal's end comes as the kit's OnDeleteFolderDone.
    void RemoveConfirmed(const std::wstring& submission, const std::wstring& aside, bool laterByOrder);

    CFileTransferAgent& m_agent;
    std::vector<Cut> m_cut;
    std::function<void(bool, const std::string&)> m_done;
    bool m_lookOver = false;
    Look m_look = Look::kNone;
    std::wstring m_student;                // the user's hand-in folder on the server
    std::vector<std::wstring> m_parts;     // its hidden folders of the store's part form, not yet looked into
    std::vector<std::wstring> m_locks;     // its locks
    std::vector<std::wstring> m_inside;    // the entries of the hidden folder looked into
    std::wstring m_part;                   // that hidden folder
    std::wstring m_name;                   // the submission folder it was set aside from, or whose pages it holds
    std::int64_t m_serverNow = 0;          // see LookOverAfterHandIn
    std::vector<std::int64_t> m_partTimes; // the server's time of each of m_parts (0: unknown)
    std::int64_t m_newest = 0;             // the newest time in the hidden folder looked into (-1: one unknown)
    HandInCheck m_check{m_agent};
};
