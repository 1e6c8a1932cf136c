#pragma once
// What the writing board keeps on this computer between runs, and who else uses its
// work folder.
//
// The kept list ("unsent-essays.txt" in the work folder) names every essay file that
// holds text the file server does not have, with the user who wrote it and the digest
// of the server draft the text was last in step with (empty when none is known). An
// essay is listed before its text is written to its file and before an upload starts,
// and taken off only after the server has stored exactly that file's bytes, so a board
// that is killed in between leaves it listed. Every change is a read and a whole write
// under a lock, because several boards (processes) may share one work folder.
//
// What the list could not take (its lock held past its bound) is written as a record of
// its own beside it ("unsent-essays.apart-<pid>-<n>.txt"), read as part of the list,
// and taken in by the next change of the list, which removes the record only once the
// list holding it is written.
//
// BoardPresence: each running board holds a shared lock on "board.lock" in the work
// folder. A board that ends clears the folder only when it can take that lock alone,
// so no file another running board has open is ever deleted.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct KeptEssay {
    std::wstring userId;
    std::wstring path;
    std::string serverDigest;  // hex SHA-256 of the server draft last in step; empty: none known
};

// The list's entries that name a file of this account's own in the work folder, reached
// through no link and with no second name; an empty list when there is none; nullopt
// when it is there and cannot be read (then nothing in the folder may be taken for
// unneeded).
std::optional<std::vector<KeptEssay>> ReadKeptEssays(const std::wstring& work);
// Where KeepEssay put an essay's entry.
enum class KeptWhere {
    kListed,   // on the list
    kApart,    // in a record of its own beside the list, which the next change of the list takes in
    kNowhere,  // neither could be written
};
// Adds `essay` (or replaces the entry of its path); when the list cannot be read or
// written, the entry is kept apart (ReadKeptEssays reads it as the list's, and the next
// change of the list takes it in). The list's lock is waited for at most
// BoardPresence::WaitBound(), and a holder that kept it that long is not waited on again
// in this run: `heldBy` (when given) names the holder ("프로세스 4242 (quillpadhost)"); it
// is left empty for any other failure.
KeptWhere KeepEssay(const std::wstring& work, const KeptEssay& essay, std::wstring* heldBy = nullptr);
// Takes `path` off the list. False when the list cannot be read or written; the lock
// and `heldBy` as for KeepEssay.
bool ForgetEssay(const std::wstring& work, const std::wstring& path, std::wstring* heldBy = nullptr);
// Removes each of `candidates` that no entry of the list (nor one kept apart) names and
// that `spent` still calls spent, with both read again under the list's lock right
// before the file goes. False when the list's lock or the list could not be had: then
// what was not yet looked at stays.
bool RemoveUnlisted(const std::wstring& work, const std::vector<std::wstring>& candidates,
                    const std::function<bool(const std::wstring& path)>& spent, std::wstring* heldBy = nullptr);

// Hex SHA-256 of a file's bytes; empty when it cannot be read.
std::string FileDigest(const std::wstring& path);

class BoardPresence {
public:
    BoardPresence() = default;
    ~BoardPresence();
    BoardPresence(const BoardPresence&) = delete;
    BoardPresence& operator=(const BoardPresence&) = delete;

    // Takes the shared lock in `work`, waiting while another board clears the folder, but
    // at most `bound`: a board that hung while it clears keeps no other from starting.
    // False when the lock file cannot be opened or locked, or another holds it alone past
    // the bound; HeldBy() then says what holds it.
    bool Enter(const std::wstring& work, std::chrono::milliseconds bound = WaitBound());
    // What held the lock alone when Enter gave up ("프로세스 4242 (quillpadhost)"); empty
    // when it did not give up for that.
    const std::wstring& HeldBy() const { return m_heldBy; }
    // How long a start waits for a board that clears the folder, and a change of the
    // kept list for another board's change: 10 s, or VARSK_BOARD_LOCK_WAIT_MS.
    static std::chrono::milliseconds WaitBound();
    // True when no other board holds the folder: the caller holds it alone until
    // Leave, and may clear it. False when another board runs there (or the lock
    // cannot be had).
    bool Alone();
    // Removes the lock file (when alone) and lets the lock go.
    void Leave();
    // The folder entered; empty when none is.
    const std::wstring& Folder() const { return m_folder; }

private:
    std::wstring m_folder;
    int m_fd = -1;
    bool m_alone = false;
    std::wstring m_path;
    std::wstring m_heldBy;
};
