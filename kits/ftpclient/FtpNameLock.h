#pragma once
// Inside the FTP client: the lock of a name that every store and rename of this kit
// takes while it looks the name up and gives a file that name (FtpStore.cpp), and how a
// lock that a holder which certainly ended left is taken back (FtpStoreRecords.cpp keeps
// the records that say so).
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "kits/ftpclient/FtpCommands.h"
#include "kits/ftpclient/FtpStore.h"

namespace kits::ftpdetail {

// A lock's mark as an account sees it (see FtpStoreProtocol::NameLock::ViewMark).
struct MarkView {
    enum class Kind { Text, SizeOnly, Absent, Unknown } kind = Kind::Unknown;
    std::string text;           // Text
    std::int64_t size = -1;     // SizeOnly
    std::int64_t modified = 0;  // SizeOnly: the time the server names, 0 when none
    std::string refusal;        // SizeOnly: how the server refused to send it
    // What a waiter compares between two looks: a renewal changes the text, or the
    // size or time; nothing when there is no mark to see.
    std::optional<std::string> Seen() const
    {
        if (kind == Kind::Text)
            return text;
        if (kind == Kind::SizeOnly)
            return "size " + std::to_string(size) + " time " + std::to_string(modified);
        return std::nullopt;
    }
};

// Every store and rename that gives a file its name holds the name's lock while it
// looks the name up and renames: a folder beside it that MKD makes for one client
// only. Inside it a mark says whose the lock is and how long its holder may go
// without renewing it ("<token> <bound ms> <count>"); the holder writes the mark
// anew at least once a reply time-out while it holds the lock. A lock counts as left
// behind, and is taken over, only when its mark stayed as it was for longer than
// that bound, seen on the waiter's own clock: a holder that is slow or held up
// keeps its lock. The holder reads its mark right before it renames, so that one
// whose lock was taken over stores nothing under the name. Beside the mark, a file
// whose name carries the holder's token (kHolderPrefix) lets a holder that may not
// read files back tell its own lock from any other, never by chance.
class FtpStoreProtocol::NameLock final : public HeldLock {
public:
    explicit NameLock(FtpStoreProtocol& store) : m_store(store), m_client(store.m_client) {}
    ~NameLock();
    NameLock(const NameLock&) = delete;
    NameLock& operator=(const NameLock&) = delete;

    bool Take(const Segments& file);

    // Writes the mark anew when a reply time-out has gone by since it was last
    // written, once it is seen as still this holder's: a holder held up past its
    // bound whose lock was taken over (or removed) meanwhile finds another's mark, or
    // none, and lets go. A mark the server tells nothing of is not written over: it
    // may be another's.
    void RenewIfDue() override;

    // True while the mark is still this holder's; otherwise the lock is another's
    // now (or gone), and this holder no longer touches it.
    bool StillHeld();

    // Removes the lock only while its mark is still this holder's: a holder whose
    // lock was taken over during its last request (held up past its bound) leaves
    // the taker's lock as it is.
    void Release();

    bool Held() const { return m_held; }
    // The lock could not be taken because the account may not make folders.
    bool RefusedByPermission() const { return m_refusedByPermission; }

private:
    // A lock's mark as this account can see it: its text when it may read it; its size
    // (and time) when the server refuses to send it but names its size; that it is
    // not there; or nothing, when the server tells neither.
    MarkView ViewMark(const Segments& mark);

    // Whether the mark seen is this holder's: by its text, or where the account may
    // not read it, by the holder's file, whose name carries the token (see
    // kHolderPrefix); nothing when the server did not tell. Never by anything that
    // another holder's lock may share by chance.
    std::optional<bool> Mine(const MarkView& view);

    bool TakeWaiting(const Segments& file);
    std::string WaitWords(const std::optional<std::string>& mark, std::chrono::steady_clock::time_point since) const;
    void Lose();

    void Drop();

    // How long the holder of a lock may go without renewing it: a step of up to
    // eight replies, each within its reply time-out, as the holder declares it in its
    // mark. A lock without a mark that reads is given the longest of the bounds.
    std::chrono::milliseconds Bound() const { return 8 * m_client.replyTimeout + std::chrono::seconds(2); }
    static std::chrono::milliseconds BoundOf(const std::optional<std::string>& mark);

    void Renew();

    static std::uint64_t Random();

    FtpStoreProtocol& m_store;
    FtpCommands& m_client;
    std::string m_name;
    Segments m_path;
    Segments m_mark;
    std::string m_token;
    std::uint64_t m_count = 0;
    std::chrono::steady_clock::time_point m_renewed;
    bool m_held = false;
    bool m_looked = false;                 // another's lock was seen: m_seen since m_seenSince
    std::optional<std::string> m_seen;
    std::chrono::steady_clock::time_point m_seenSince;
    bool m_refusedByPermission = false;
    bool m_lost = false;
    bool m_toldByHolderFile = false;  // the note that the holder file told the lock this one's was made
    bool m_mayStay = false;  // this holder's lock may be on the server still
    int m_record = -1;       // the lock's record on this computer, held while it runs
    std::string m_recordPath;
};

}  // namespace kits::ftpdetail
