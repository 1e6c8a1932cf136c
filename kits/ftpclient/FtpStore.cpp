// What a store (PutFile, ReplaceFile, RenameRemoteFile) sends, the right each command
// needs (pyftpdlib's letters), and what the store does when the server refuses it for
// the account (550, 553 in words of rights) or does not offer it (500, 502, 504). Each
// row is a case of FtpStoreTest.EachRefusedCommandOrMissingRightEndsAsItsRowSays.
// SetAside and RemoveAside take the name's lock and look the name up as a rename does;
// RemoveAside then lists the name and what is aside (CWD, LIST) to see that both hold
// files of the caller's form, and removes (DELE, RMD) what is aside; it fails when the
// server refuses any of that.
//
//   command  what for                          right  refused (550 or 502)
//   SIZE     look the name up; confirm sizes;  l      the name is looked up by MDTM and a
//            find a lock's holder file                 listing; sizes come from the listing
//   MDTM     look the name up; a stamp's time  l      looked up by the listing; no time
//   LIST     look the name up; listed sizes    l      MLSD instead
//   MLSD     as LIST                           l      LIST alone; all four refused (no `l`,
//                                                      or `w` alone): whether the name is
//                                                      free cannot be told, so the store
//                                                      and the rename fail, said, sending
//                                                      nothing
//   STOR     the part file; the lock's mark    w      the store fails and says so; no part
//            and its holder's file                     file was made, and none is spoken of
//   MKD      take the name's lock              m      stored without the lock, noted
//   CWD      look into a lock held by another; e      a held lock is not told from no lock:
//            tell a folder that SIZE and MDTM          the store fails, said (free names store)
//            answer 550 for
//   RETR     read a lock's mark; read the      r      the lock is told this holder's by the
//            stored file back                          file in it whose name carries its
//                                                      token; the file by its size; both noted
//   DELE     remove the mark, the part file    d      stored without the lock (its mark
//            (asked first of a name not there)         could not be removed), noted; a part
//                                                      that cannot go stays, noted
//   RMD      remove the lock (asked first)     d      stored without the lock, noted
//   RNFR     give the part file its name       f      stored under the name directly, noted
//   RNTO     as RNFR                           f      as RNFR
#include "kits/ftpclient/FtpStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <thread>

#include "platform/FileLockWait.h"
#include "platform/FileOps.h"
#include "platform/ModuleLog.h"
#include "platform/TextCodec.h"

namespace kits::ftpdetail {
namespace {

using Presence = FtpCommands::Presence;

// Names of the store's own entries in a server folder: a file on its way to its name,
// and the lock of a name being taken. Each is its prefix, 24 hex digits and 8 hex digits
// that check the rest, so that a person's file that merely starts alike (".~lock-notes.txt")
// is never hidden nor read as a lock, and each has one length whatever the name it
// stands for: a name of 255 bytes has a part file and a lock as any other.
constexpr std::string_view kPartPrefix = ".~part-";
constexpr std::string_view kLockPrefix = ".~lock-";
constexpr std::size_t kEntryBodyDigits = 24;
constexpr std::size_t kEntryCheckDigits = 8;
constexpr std::string_view kLockMark = "mark";  // the file inside a lock that says whose it is
// How often a store waiting for a lock looks at it, and how long a lock whose mark
// cannot be read (its holder broke off right after it made the folder) stays its own.
constexpr std::chrono::milliseconds kLockLookInterval{200};
constexpr std::chrono::milliseconds kUnmarkedLockBound{120000};

std::uint64_t Fnv1a(std::string_view bytes, std::uint64_t hash = 0xcbf29ce484222325ULL)
{
    for (unsigned char c : bytes)
        hash = (hash ^ c) * 0x100000001b3ULL;
    return hash;
}

std::string EntryName(std::string_view prefix, const std::string& body)
{
    std::string name(prefix);
    name += body;
    return name + Hex(Fnv1a(name), kEntryCheckDigits);
}

template <typename Text>
bool IsEntryOf(std::string_view prefix, const Text& name)
{
    if (name.size() != prefix.size() + kEntryBodyDigits + kEntryCheckDigits)
        return false;
    std::string narrow;
    for (auto c : name) {
        const auto code = static_cast<unsigned long>(c);
        if (code > 0x7F)
            return false;
        narrow += static_cast<char>(code);
    }
    if (narrow.compare(0, prefix.size(), prefix) != 0)
        return false;
    const std::string body = narrow.substr(prefix.size(), kEntryBodyDigits);
    if (body.find_first_not_of("0123456789abcdef") != std::string::npos)
        return false;
    return EntryName(prefix, body) == narrow;
}

bool IsStoreEntry(std::wstring_view name) { return IsEntryOf(kPartPrefix, name) || IsEntryOf(kLockPrefix, name); }

std::string TemporaryName()
{
    static thread_local std::mt19937_64 random{std::random_device{}()};
    return EntryName(kPartPrefix, Hex(random(), 16) + Hex(random(), kEntryBodyDigits - 16));
}

// The lock of a name: the same for every client, from the name's bytes.
std::string LockName(std::string_view name)
{
    return EntryName(kLockPrefix, Hex(Fnv1a(name), 16) + Hex(Fnv1a(name, 0x84222325cbf29ce4ULL), kEntryBodyDigits - 16));
}

// Whether the server will not do a command for this account at all: a refusal of its
// rights, or a command it does not offer (500, 502, 504).
bool Refusal(const std::string& reply)
{
    return PermissionRefusal(reply) || reply.rfind("500", 0) == 0 || reply.rfind("502", 0) == 0 ||
           reply.rfind("504", 0) == 0;
}

// The mark inside a lock: "<token> <bound ms> <count>".
std::string MarkText(const std::string& token, std::chrono::milliseconds bound, std::uint64_t count)
{
    return token + " " + std::to_string(bound.count()) + " " + std::to_string(count) + "\n";
}

// Beside the mark, a file whose name carries the holder's token, written right after
// the lock folder is made and before the mark: an account that may not read files back
// tells its own lock by this name, which no other holder's lock has, and a program
// killed before its mark was written still finds its lock its own.
constexpr std::string_view kHolderPrefix = "holder-";

Segments HolderOf(const Segments& lock, const std::string& token)
{
    Segments holder = lock;
    holder.push_back(std::string(kHolderPrefix) + token);
    return holder;
}

// The token a mark's text opens with; empty when it opens with none.
std::string TokenOfMark(const std::optional<std::string>& mark)
{
    if (!mark || mark->size() < 17 || (*mark)[16] != ' ' ||
        mark->substr(0, 16).find_first_not_of("0123456789abcdef") != std::string::npos)
        return {};
    return mark->substr(0, 16);
}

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

// How long a record waits for a sweep that holds its lock (a sweep holds it for moments).
constexpr std::chrono::milliseconds kRecordLockBound{10000};

// Part files on record. Before a store sends its first byte it writes a record of its
// part file into the caller's folder on this computer ("<random>.part-record": the
// server, the account and the part's path) and holds flock on it while it runs; the
// record goes once the part file has its name or is known gone. A record whose lock
// can be taken is of a store that ended without that (a killed program, a lost
// connection): its part file is certainly abandoned. Nothing else ever names a part
// file as abandoned: another client's may be on its way at this moment.
constexpr char kRecordSuffix[] = ".part-record";
constexpr char kRecordHead[] = "part record 1";

// Locks on record: each lock a store takes is recorded the same way before its MKD
// ("<random>.lock-record": the server, the account, the token its mark carries and
// the name it locks) and the record goes once the lock is removed or known to be
// another's. A record whose lock can be taken is of a holder that certainly ended (a
// killed program): its token is an ended token from then on, and its lock is taken
// back at once by the next sweep or store, not after its bound.
constexpr char kLockRecordSuffix[] = ".lock-record";
constexpr char kLockRecordHead[] = "lock record 1";

// Ends a store's record: removed when its part file is gone, otherwise left (unlocked)
// for the next sweep.
void EndRecord(int fd, const std::string& path, bool partGone)
{
    if (fd < 0)
        return;
    if (partGone && ::unlink(path.c_str()) != 0 && errno != ENOENT)
        platform::LogWriteln(TRUE, L"file server store: cannot remove %hs: %hs", path.c_str(),
                             ErrnoText(errno).c_str());
    ::close(fd);
}

// A record whose store ended (its lock taken here, -1 otherwise) and its text; an
// empty record (a store killed before it wrote a word, which sent nothing) is removed.
int OpenEndedRecord(const std::string& path, std::string& text)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT)
            platform::LogWriteln(TRUE, L"file server store: cannot open %hs: %hs", path.c_str(),
                                 ErrnoText(errno).c_str());
        return -1;
    }
    // A lock that cannot be taken is a store that still runs.
    struct stat held{}, named{};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &held) != 0 || ::stat(path.c_str(), &named) != 0 ||
        held.st_ino != named.st_ino || held.st_dev != named.st_dev) {
        ::close(fd);
        return -1;
    }
    if (held.st_size == 0) {
        ::unlink(path.c_str());
        ::close(fd);
        return -1;
    }
    text.assign(static_cast<std::size_t>(std::min<off_t>(held.st_size, 8192)), '\0');
    const ssize_t got = ::pread(fd, text.data(), text.size(), 0);
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return fd;
}

// The part file a record names; nothing when the record is not one a store writes
// whole, or names anything but a file of the part form.
std::optional<Segments> RecordedPart(const std::string& text)
{
    const std::string marker = "\npart /";
    const auto at = text.find(marker);
    if (text.rfind(std::string(kRecordHead) + "\n", 0) != 0 || at == std::string::npos || text.back() != '\n')
        return std::nullopt;
    const std::string path = text.substr(at + marker.size(), text.size() - 1 - at - marker.size());
    Segments part;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        part.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    for (const std::string& segment : part)
        if (segment.empty() || segment == "." || segment == ".." || HasControlCharacter(segment))
            return std::nullopt;
    if (!IsEntryOf(kPartPrefix, part.back()))
        return std::nullopt;
    return part;
}

}  // namespace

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
    ~NameLock()
    {
        Release();
        // The record stays (for the next sweep) only while this holder's lock may
        // still be on the server.
        EndRecord(m_record, m_recordPath, !m_mayStay);
    }
    NameLock(const NameLock&) = delete;
    NameLock& operator=(const NameLock&) = delete;

    bool Take(const Segments& file)
    {
        m_name = AbsolutePath(file);
        m_path.assign(file.begin(), file.end() - 1);
        m_path.push_back(LockName(file.back()));
        m_mark = m_path;
        m_mark.push_back(std::string(kLockMark));
        m_token = m_store.lockToken.empty() ? Hex(Random(), 16) : m_store.lockToken;
        // On record before the lock is made, so that a kill at any step after leaves
        // a record that names the lock as this holder's.
        if (!m_store.partRecords.empty()) {
            m_record = m_store.WriteRecord(m_store.LockRecordText(file, m_token), kLockRecordSuffix, "the lock",
                                           m_recordPath);
            if (m_record < 0)
                return false;
        }
        // A holder may let go between the refused MKD and the CWD that looks for its
        // lock: only a refusal with no lock folder twice in a row means the folder
        // takes no lock.
        bool refusedWithoutLock = false;
        std::optional<std::string> seen;
        auto seenSince = std::chrono::steady_clock::now();
        bool looked = false;
        for (;;) {
            const std::optional<int> made = m_client.Ask("MKD", m_path);
            if (!made)
                return false;
            if (*made / 100 == 2) {
                m_held = true;
                // The record says the lock was made, so that a kill before its mark is
                // written still leaves it this program's to take back at its next start.
                if (m_record >= 0 && !platform::WriteAll(m_record, "held\n", 5, nullptr))
                    platform::LogWriteln(TRUE, L"file server store: cannot record the lock of %hs as made: %hs",
                                         m_name.c_str(), ErrnoText(errno).c_str());
                const std::wstring error = m_client.lastError;
                m_client.WriteSmallFile(HolderOf(m_path, m_token), m_token + "\n");
                m_client.lastError = error;
                Renew();
                m_client.heldLock = this;
                return true;
            }
            if (const std::string reply = m_client.ReplyTo("MKD " + AbsolutePath(m_path)); Refusal(reply)) {
                m_refusedByPermission = true;
                return m_client.Fail("the account may not make the lock folder: MKD answered " + reply);
            }
            // MKD refused: either another store holds the lock, or the folder takes no lock at all.
            const std::optional<int> held = m_client.Ask("CWD", m_path);
            if (!held)
                return false;
            if (*held / 100 != 2) {
                const std::string entered = m_client.ReplyTo("CWD " + AbsolutePath(m_path));
                if (refusedWithoutLock && Refusal(entered))
                    return m_client.Fail("cannot lock the name " + m_name + ": MKD answered " + std::to_string(*made) +
                                         " and this account may not look into the lock folder (CWD answered " +
                                         entered + "), so a lock another store holds cannot be told from none");
                if (refusedWithoutLock)
                    return m_client.Fail("cannot lock the name " + m_name + ": MKD answered " +
                                         std::to_string(*made));
                refusedWithoutLock = true;
                continue;
            }
            refusedWithoutLock = false;
            if (m_client.cancelCheck && m_client.cancelCheck())
                return m_client.Fail("cancelled");
            // The mark as this account can see it now; nothing when there is none or
            // the server tells nothing of it.
            const MarkView view = ViewMark(m_mark);
            if (!m_client.Connected())
                return false;
            const std::optional<std::string> mark = view.Seen();
            const auto now = std::chrono::steady_clock::now();
            if (view.kind == MarkView::Kind::Text && m_store.MarkOfEnded(mark)) {
                // Its holder certainly ended: the lock is taken back at once.
                if (!m_store.RemoveLock(m_path, m_name, TokenOfMark(mark)))
                    return false;
                looked = false;
                continue;
            }
            if (view.kind != MarkView::Kind::Text) {
                // A mark this account cannot read, or none yet: the holder's file tells
                // a holder that certainly ended.
                if (const std::string ended = m_store.EndedHolderIn(m_path); !ended.empty()) {
                    if (!m_store.RemoveLock(m_path, m_name, ended))
                        return false;
                    looked = false;
                    continue;
                }
                if (!m_client.Connected())
                    return false;
            }
            if (!looked || mark != seen) {
                looked = true;
                seen = mark;
                seenSince = now;
            } else if (now - seenSince > BoundOf(mark)) {
                // Nobody renewed it for longer than its holder may take for a step.
                if (!m_store.RemoveLock(m_path, m_name, TokenOfMark(mark)))
                    return false;
                looked = false;
                continue;
            }
            std::this_thread::sleep_for(kLockLookInterval);
        }
    }

    // Writes the mark anew when a reply time-out has gone by since it was last
    // written, once it is seen as still this holder's: a holder held up past its
    // bound whose lock was taken over (or removed) meanwhile finds another's mark, or
    // none, and lets go. A mark the server tells nothing of is not written over: it
    // may be another's.
    void RenewIfDue() override
    {
        if (!m_held || std::chrono::steady_clock::now() - m_renewed < m_client.replyTimeout)
            return;
        m_client.heldLock = nullptr;  // the look and the write renew nothing themselves
        const std::wstring error = m_client.lastError;
        const std::optional<bool> mine = Mine(ViewMark(m_mark));
        m_client.lastError = error;
        if (mine == false)
            Lose();
        else if (mine == true)
            Renew();
        else if (m_held)
            m_client.heldLock = this;
    }

    // True while the mark is still this holder's; otherwise the lock is another's
    // now (or gone), and this holder no longer touches it.
    bool StillHeld()
    {
        if (m_held) {
            if (Mine(ViewMark(m_mark)) == true)
                return true;
            if (!m_client.Connected())
                return false;
            Lose();
        }
        if (!m_lost)
            return false;
        return m_client.Fail("the lock of " + m_name +
                             " was taken over by another store while this one was held up; nothing was stored under "
                             "the name");
    }

    // Removes the lock only while its mark is still this holder's: a holder whose
    // lock was taken over during its last request (held up past its bound) leaves
    // the taker's lock as it is.
    void Release()
    {
        if (!m_held)
            return;
        const std::wstring error = m_client.lastError;  // the outcome's reason stays
        Drop();
        const MarkView view = ViewMark(m_mark);
        const std::optional<bool> mine = Mine(view);
        if (mine == true) {
            m_client.Ask("DELE", m_mark);
            m_client.Ask("DELE", HolderOf(m_path, m_token));
            const std::optional<int> removed = m_client.Ask("RMD", m_path);
            m_mayStay = !removed || *removed / 100 != 2;
            if (removed && *removed / 100 != 2)
                m_store.Note("the lock of " + m_name + " stays on the server: RMD " + AbsolutePath(m_path) +
                             " answered " + std::to_string(*removed));
        } else if (mine == false && view.kind != MarkView::Kind::Absent) {
            m_store.Note("the lock of " + m_name + " was taken over by another store while this one was held "
                         "up; it is that store's now and stays");
        } else if (mine != false) {
            m_mayStay = true;
            m_store.Note("the lock of " + m_name + " stays on the server: the server did not say whether it "
                         "is still this store's (" + ToUtf8(m_client.lastError) + ")");
        }
        m_client.lastError = error;
    }

    bool Held() const { return m_held; }
    // The lock could not be taken because the account may not make folders.
    bool RefusedByPermission() const { return m_refusedByPermission; }

private:
    // A lock's mark as this account can see it: its text when it may read it; its size
    // (and time) when the server refuses to send it but names its size; that it is
    // not there; or nothing, when the server tells neither.
    MarkView ViewMark(const Segments& mark)
    {
        MarkView view;
        if (std::optional<std::string> text = m_client.ReadSmallFile(mark)) {
            view.kind = MarkView::Kind::Text;
            view.text = std::move(*text);
            return view;
        }
        if (!m_client.Connected())
            return view;
        // Taken now: the requests below are calls of their own, with replies of their own.
        const std::string retr = m_client.ReplyTo("RETR " + AbsolutePath(mark));
        const std::wstring error = m_client.lastError;
        if (const std::optional<std::int64_t> size = m_client.StoredSize(mark)) {
            view.kind = MarkView::Kind::SizeOnly;
            view.size = *size;
            view.refusal = retr.empty() ? "RETR did not answer" : "RETR answered " + retr;
            if (m_client.Ask("MDTM", mark) == 213)
                view.modified = ReadMdtm(m_client.ReplyTo("MDTM " + AbsolutePath(mark)));
        } else if (m_client.Connected() && m_client.Lookup(mark) == Presence::Absent) {
            view.kind = MarkView::Kind::Absent;
        }
        m_client.lastError = error;
        return view;
    }

    // Whether the mark seen is this holder's: by its text, or where the account may
    // not read it, by the holder's file, whose name carries the token (see
    // kHolderPrefix); nothing when the server did not tell. Never by anything that
    // another holder's lock may share by chance.
    std::optional<bool> Mine(const MarkView& view)
    {
        switch (view.kind) {
        case MarkView::Kind::Text: return view.text.rfind(m_token + " ", 0) == 0;
        case MarkView::Kind::Absent: return false;
        case MarkView::Kind::Unknown: return std::nullopt;
        case MarkView::Kind::SizeOnly: break;
        }
        const std::wstring error = m_client.lastError;
        const Segments holder = HolderOf(m_path, m_token);
        const std::optional<int> size = m_client.Ask("SIZE", holder);
        const std::string reply = m_client.ReplyTo("SIZE " + AbsolutePath(holder));
        m_client.lastError = error;
        if (size == 213) {
            if (!m_toldBySize) {
                m_toldBySize = true;
                m_store.Note("the lock of " + m_name + " was told to be this store's by the file that carries its "
                             "token: this account may not read files back (" + view.refusal + ")");
            }
            return true;
        }
        if (size == 550 && !PermissionRefusal(reply))
            return false;
        return std::nullopt;
    }

    void Lose()
    {
        m_lost = true;
        Drop();
    }

    void Drop()
    {
        m_held = false;
        if (m_client.heldLock == this)
            m_client.heldLock = nullptr;
    }

    // How long the holder of a lock may go without renewing it: a step of up to
    // eight replies, each within its reply time-out, as the holder declares it in its
    // mark. A lock without a mark that reads is given the longest of the bounds.
    std::chrono::milliseconds Bound() const { return 8 * m_client.replyTimeout + std::chrono::seconds(2); }
    static std::chrono::milliseconds BoundOf(const std::optional<std::string>& mark)
    {
        unsigned long long token = 0, bound = 0, count = 0;
        if (mark && std::sscanf(mark->c_str(), "%16llx %llu %llu", &token, &bound, &count) == 3 && bound > 0)
            return std::chrono::milliseconds(static_cast<std::int64_t>(bound));
        return kUnmarkedLockBound;
    }

    void Renew()
    {
        m_client.heldLock = nullptr;  // the write itself renews nothing
        const std::wstring error = m_client.lastError;
        m_client.WriteSmallFile(m_mark, MarkText(m_token, Bound(), ++m_count));
        m_client.lastError = error;
        m_renewed = std::chrono::steady_clock::now();
        if (m_held)
            m_client.heldLock = this;
    }

    static std::uint64_t Random()
    {
        static thread_local std::mt19937_64 random{std::random_device{}()};
        return random();
    }

    FtpStoreProtocol& m_store;
    FtpCommands& m_client;
    std::string m_name;
    Segments m_path;
    Segments m_mark;
    std::string m_token;
    std::uint64_t m_count = 0;
    std::chrono::steady_clock::time_point m_renewed;
    bool m_held = false;
    bool m_refusedByPermission = false;
    bool m_lost = false;
    bool m_toldBySize = false;
    bool m_mayStay = false;  // this holder's lock may be on the server still
    int m_record = -1;       // the lock's record on this computer, held while it runs
    std::string m_recordPath;
};

// Whether a lock's mark carries the token of a holder that certainly ended.
bool FtpStoreProtocol::MarkOfEnded(const std::optional<std::string>& mark) const
{
    const auto ended = [&](const std::string& token) { return !token.empty() && mark->rfind(token + " ", 0) == 0; };
    return mark && (std::any_of(endedTokens.begin(), endedTokens.end(), ended) ||
                    std::any_of(m_sweptTokens.begin(), m_sweptTokens.end(), ended));
}

// The ended token whose holder's file is in the lock folder `lock`; empty when none is.
std::string FtpStoreProtocol::EndedHolderIn(const Segments& lock)
{
    const std::wstring error = m_client.lastError;
    std::string found;
    for (const std::vector<std::string>* tokens : {&endedTokens, &m_sweptTokens}) {
        for (const std::string& token : *tokens)
            if (!token.empty() && found.empty() && m_client.Ask("SIZE", HolderOf(lock, token)) == 213)
                found = token;
    }
    m_client.lastError = error;
    return found;
}

// Removes a lock folder whose holder is gone (`name`: what it locks, for the text;
// `token`: its holder's, when known).
bool FtpStoreProtocol::RemoveLock(const Segments& lock, const std::string& name, const std::string& token)
{
    Segments mark = lock;
    mark.push_back(std::string(kLockMark));
    const std::wstring error = m_client.lastError;
    m_client.Ask("DELE", mark);
    if (!token.empty())
        m_client.Ask("DELE", HolderOf(lock, token));
    m_client.lastError = error;
    std::optional<int> removed = m_client.Ask("RMD", lock);
    if (!removed)
        return false;
    // A holder's file of a token not known here: what is in the folder goes with it.
    if (*removed / 100 != 2 && m_client.RemoveTree(lock))
        removed = 250;
    m_client.lastError = error;
    if (*removed / 100 != 2 && m_client.Ask("CWD", lock) == 250)
        return m_client.Fail("the name " + name + " stays locked by a store that broke off, and this account may not "
                             "remove its lock (RMD answered " + std::to_string(*removed) + ")");
    return true;
}

// Removes the lock of `file` when a holder that certainly ended left it: its mark or
// its holder's file carries an ended token, or with `madeHere`, this program's record
// says it made the lock and no mark is in it (a kill before the mark was written).
FtpStore FtpStoreProtocol::ClearEndedLock(const Segments& file, bool madeHere)
{
    if (!m_client.RequireConnection())
        return FtpStore::Failed;
    Segments lock(file.begin(), file.end() - 1);
    lock.push_back(LockName(file.back()));
    const std::optional<int> entered = m_client.Ask("CWD", lock);
    if (!entered)
        return FtpStore::Failed;
    if (*entered / 100 != 2) {
        // No lock to look into: "not there" only when its folder lists none.
        switch (m_client.Lookup(lock)) {
        case Presence::Absent: return FtpStore::Stored;
        case Presence::Present: return m_client.Failed("the lock of " + AbsolutePath(file) + " cannot be looked into");
        case Presence::Unknown: return FtpStore::Failed;
        }
    }
    Segments mark = lock;
    mark.push_back(std::string(kLockMark));
    const std::optional<std::string> text = m_client.ReadSmallFile(mark);
    if (!m_client.Connected())
        return FtpStore::Failed;
    if (text && MarkOfEnded(text))
        return RemoveLock(lock, AbsolutePath(file), TokenOfMark(text)) ? FtpStore::Stored : FtpStore::Failed;
    if (!text) {
        if (const std::string ended = EndedHolderIn(lock); !ended.empty())
            return RemoveLock(lock, AbsolutePath(file), ended) ? FtpStore::Stored : FtpStore::Failed;
        if (!m_client.Connected())
            return FtpStore::Failed;
        if (madeHere && m_client.Lookup(mark) == Presence::Absent)
            return RemoveLock(lock, AbsolutePath(file), {}) ? FtpStore::Stored : FtpStore::Failed;
    }
    return m_client.Failed("the lock of " + AbsolutePath(file) + " is another's", FtpStore::NameTaken);
}

void FtpStoreProtocol::Note(const std::string& text)
{
    notes.push_back(platform::FromUtf8(text));
    platform::LogWriteln(TRUE, L"file server store: %ls", notes.back().c_str());
}

std::string FtpStoreProtocol::RecordText(const Segments& part) const
{
    return std::string(kRecordHead) + "\nserver " + m_client.ServerUrl() + "\nuser " + m_client.Account() + "\npart " +
           AbsolutePath(part) + "\n";
}

// The record of a part file, locked; -1 with the failure said when it cannot be made.
int FtpStoreProtocol::RecordPart(const Segments& part, std::string& path)
{
    return WriteRecord(RecordText(part), kRecordSuffix, "the part file", path);
}

std::string FtpStoreProtocol::LockRecordText(const Segments& name, const std::string& token) const
{
    return std::string(kLockRecordHead) + "\nserver " + m_client.ServerUrl() + "\nuser " + m_client.Account() +
           "\ntoken " + token + "\nname " + AbsolutePath(name) + "\n";
}

// A record of `text` in the records folder, locked; -1 with the failure said.
int FtpStoreProtocol::WriteRecord(const std::string& text, const char* suffix, const char* what, std::string& path)
{
    static thread_local std::mt19937_64 random{std::random_device{}()};
    int fd = -1;
    // A name drawn again (a forked process draws what its parent would) is drawn anew.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        path = partRecords + "/" + Hex(random(), 16) + Hex(random(), 16) + suffix;
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        m_client.Fail("cannot record " + std::string(what) + " of the store in " + path + ": " + ErrnoText(errno));
        return -1;
    }
    // A sweep may hold the lock for a moment while it finds the record empty (it
    // then removes it): the store waits for it, up to a bound (a sweep that keeps it
    // longer stopped while it held it, and is named), and finds out below.
    int error = 0;
    struct stat st{};
    std::wstring holders;
    if (!platform::FlockWithin(fd, LOCK_EX, kRecordLockBound, &holders)) {
        const int why = errno;
        ::close(fd);
        ::unlink(path.c_str());
        m_client.Fail("cannot record " + std::string(what) + " of the store in " + path + ": " +
                      (why == EWOULDBLOCK ? "its lock is held by " + platform::ToUtf8(holders) : ErrnoText(why)));
        return -1;
    }
    if (!platform::WriteAll(fd, text.data(), text.size(), &error) || ::fstat(fd, &st) != 0 || st.st_nlink == 0) {
        const int why = error != 0 ? error : errno;
        ::close(fd);
        ::unlink(path.c_str());
        m_client.Fail("cannot record " + std::string(what) + " of the store in " + path + ": " +
                      (why != 0 ? ErrnoText(why) : std::string("removed while it was written")));
        return -1;
    }
    // Written through the page cache, which a killed program does not lose; a record
    // lost to a power cut leaves a part file unswept, never a wrong one swept.
    return fd;
}

// Removes a part file of the store's own: true once it is known gone (deleted, or
// not there); `refused` when the server refused by permission, so that it stays
// for good.
bool FtpStoreProtocol::RemovePart(const Segments& part, bool& refused)
{
    const std::wstring error = m_client.lastError;
    bool gone = m_client.Command({{"DELE", AbsolutePath(part)}});
    refused = !gone && m_client.Connected() && Refusal(m_client.ReplyTo("DELE " + AbsolutePath(part)));
    // A part file the server refuses to remove stays only when it is there.
    if (!gone && m_client.Connected())
        gone = m_client.Lookup(part) == Presence::Absent;
    refused = refused && !gone;
    m_client.lastError = error;
    return gone;
}

// The part files of records of this server and account whose store ended, removed.
int FtpStoreProtocol::SweepPartRecords()
{
    if (partRecords.empty() || !m_client.RequireConnection())
        return 0;
    SweepLockRecords();
    if (!m_client.Connected())
        return 0;
    int removed = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(partRecords, ec)) {
        const std::string path = entry.path().string();
        if (!path.ends_with(kRecordSuffix))
            continue;
        std::string text;
        const int fd = OpenEndedRecord(path, text);
        if (fd < 0)
            continue;
        const std::optional<Segments> part = RecordedPart(text);
        if (!part) {
            platform::LogWriteln(TRUE, L"file server store: the record %hs cannot be read; it is left as it is",
                                 path.c_str());
            ::close(fd);
            continue;
        }
        if (text != RecordText(*part)) {
            ::close(fd);  // of another server or account
            continue;
        }
        bool refused = false;
        if (RemovePart(*part, refused)) {
            ++removed;
            EndRecord(fd, path, true);
        } else if (refused) {
            platform::LogWriteln(TRUE, L"file server store: the part file %hs stays on the server: this account "
                                 L"may not remove it", AbsolutePath(*part).c_str());
            EndRecord(fd, path, true);
        } else {
            platform::LogWriteln(TRUE, L"file server store: the part file %hs could not be removed now: %ls",
                                 AbsolutePath(*part).c_str(), m_client.lastError.c_str());
            EndRecord(fd, path, false);
            if (!m_client.Connected())
                break;
        }
    }
    return removed;
}

// The locks that holders of this account on this computer left when they ended:
// their tokens count as ended from now on, and each such lock still marked with its
// token is removed; a record goes once its lock is gone or another's.
void FtpStoreProtocol::SweepLockRecords()
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(partRecords, ec)) {
        const std::string path = entry.path().string();
        if (!path.ends_with(kLockRecordSuffix))
            continue;
        std::string text;
        const int fd = OpenEndedRecord(path, text);
        if (fd < 0)
            continue;
        const std::size_t tokenAt = text.find("\ntoken ");
        const std::size_t nameAt = text.find("\nname /");
        std::optional<Segments> name;
        std::string token;
        if (text.rfind(std::string(kLockRecordHead) + "\n", 0) == 0 && tokenAt != std::string::npos &&
            nameAt != std::string::npos && text.back() == '\n') {
            token = text.substr(tokenAt + 7, 16);
            const std::size_t nameEnd = text.find('\n', nameAt + 6);
            name = m_client.Resolve(platform::FromUtf8(text.substr(nameAt + 6, nameEnd - nameAt - 6)));
        }
        // "held" after the text: the lock was made (see NameLock::Take).
        const bool made = name && text == LockRecordText(*name, token) + "held\n";
        if (!name || name->empty() || (!made && text != LockRecordText(*name, token))) {
            ::close(fd);  // of another server or account, or not a record this kit writes
            continue;
        }
        if (std::find(m_sweptTokens.begin(), m_sweptTokens.end(), token) == m_sweptTokens.end())
            m_sweptTokens.push_back(token);
        const FtpStore cleared = ClearEndedLock(*name, made);
        if (cleared == FtpStore::Failed)
            platform::LogWriteln(TRUE, L"file server store: the lock of %hs left by an ended store could not be "
                                 L"removed now: %ls", AbsolutePath(*name).c_str(), m_client.lastError.c_str());
        EndRecord(fd, path, cleared != FtpStore::Failed);
        if (!m_client.Connected())
            break;
    }
}

// Sends a local file under a temporary name in the target's folder and gives it
// the target's name once the server holds it whole: when `seen` is null only if
// the name is free, otherwise only if the file there is still the one `seen` names.
FtpStore FtpStoreProtocol::Store(const std::string& local, const Segments& remote, const FtpStamp* seen,
                                 const FtpProgress& progress)
{
    notes.clear();
    if (!m_client.RequireConnection())
        return FtpStore::Failed;
    if (local.empty())
        return m_client.Failed("no local file named");
    FileHandle file(::open(local.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st{};
    if (file.Get() < 0 || ::fstat(file.Get(), &st) != 0)
        return m_client.Failed("cannot open " + local + ": " + ErrnoText(errno));
    if (!S_ISREG(st.st_mode))
        return m_client.Failed("not a file: " + local);
    // Asked first too, so a taken name costs no transfer.
    if (const FtpStore free = NameFree(remote, seen); free != FtpStore::Stored)
        return free;
    Segments temp(remote.begin(), remote.end() - 1);
    temp.push_back(TemporaryName());
    std::string recordPath;
    const int record = partRecords.empty() ? -1 : RecordPart(temp, recordPath);
    if (!partRecords.empty() && record < 0)
        return FtpStore::Failed;
    bool ok = Send(file.Get(), local, st.st_size, temp, remote, progress);
    // A STOR the server refused outright made no part file: there is nothing to remove.
    const bool noPart = !ok && m_storeRefused;
    FtpStore result = ok ? FtpStore::Stored : FtpStore::Failed;
    bool renamed = false;
    if (ok) {
        NameLock lock(*this);
        if (!TakeOrNote(lock, remote))
            result = FtpStore::Failed;
        if (result == FtpStore::Stored)
            result = NameFree(remote, seen);
        if (result == FtpStore::Stored && lock.Held() && !lock.StillHeld())
            result = FtpStore::Failed;
        if (result == FtpStore::Stored) {
            renamed = m_client.Command({{"RNFR", AbsolutePath(temp)}, {"RNTO", AbsolutePath(remote)}});
            if (!renamed && m_client.Connected() &&
                (Refusal(m_client.ReplyTo("RNFR " + AbsolutePath(temp))) ||
                 Refusal(m_client.ReplyTo("RNTO " + AbsolutePath(remote))))) {
                // An account that may not rename stores under the name itself.
                Note("the file could not be given its name by a rename (" + ToUtf8(m_client.lastError) +
                     "): it was stored under " + AbsolutePath(remote) + " directly, so a store cut short there "
                     "leaves a cut file under the name");
                result = StoreDirectly(file.Get(), local, st.st_size, remote, seen, progress);
            } else if (!renamed) {
                result = FtpStore::Failed;
            } else {
                result = ConfirmHolds(remote, file.Get(), local, st.st_size);
            }
        }
    }
    bool refused = false;
    const bool gone = renamed || noPart || RemovePart(temp, refused);
    if (refused)
        Note("the part file " + AbsolutePath(temp) + " stays on the server: this account may not remove it");
    // A part file nothing can remove is on record no longer; one that could not be
    // removed now is, for the next sweep.
    EndRecord(record, recordPath, gone || refused);
    return result;
}

// Takes the name's lock; an account that may not make folders goes on without it,
// and the note says so.
bool FtpStoreProtocol::TakeOrNote(NameLock& lock, const Segments& name)
{
    // A lock this account could not remove again would keep every later store of
    // the name waiting: asked first by removing a name that is surely not there,
    // which such a server refuses by permission before it looks.
    Segments probe(name.begin(), name.end() - 1);
    probe.push_back(TemporaryName());
    // RMD too: the lock is a folder, and some servers take the two rights apart.
    const std::optional<int> removed = m_client.Ask("DELE", probe);
    if (!removed)
        return false;
    bool mayNotRemove = Refusal(m_client.ReplyTo("DELE " + AbsolutePath(probe)));
    if (!mayNotRemove) {
        if (!m_client.Ask("RMD", probe))
            return false;
        mayNotRemove = Refusal(m_client.ReplyTo("RMD " + AbsolutePath(probe)));
    }
    if (mayNotRemove) {
        Note("no lock was taken for " + AbsolutePath(name) + ": this account may not remove what it makes on "
             "the server, so its lock would stay; the name was looked up free right before the rename instead");
        return true;
    }
    if (lock.Take(name))
        return true;
    if (!lock.RefusedByPermission())
        return false;
    Note("no lock could be taken for " + AbsolutePath(name) + " (" + ToUtf8(m_client.lastError) +
         "): the name was looked up free right before the rename, with no guard against another store of it "
         "at that moment");
    return true;
}

// Sends the file under `temp` and confirms that the server holds every byte of it.
bool FtpStoreProtocol::Send(int fd, const std::string& local, std::int64_t size, const Segments& temp,
                            const Segments& remote, const FtpProgress& progress)
{
    m_storeRefused = false;
    if (::lseek(fd, 0, SEEK_SET) != 0)
        return m_client.Fail("cannot read " + local + ": " + ErrnoText(errno));
    int readError = 0;
    if (!m_client.Upload(fd, size, temp, progress, readError)) {
        if (readError)
            return m_client.Fail("cannot read " + local + ": " + ErrnoText(readError));
        const std::string reply = m_client.ReplyTo("STOR " + AbsolutePath(temp));
        m_storeRefused = Refusal(reply);
        if (m_storeRefused)
            return false;  // the server's own words say why; it made no file
        if (reply.rfind("452", 0) == 0 || reply.rfind("552", 0) == 0)
            return m_client.Fail("the server has no room for " + AbsolutePath(remote) +
                                 ": its disk or the account's space is full (" + reply + ")");
        // A server that broke the transfer off while it answered: how far it took the file says why.
        const std::wstring error = m_client.lastError;
        const std::optional<std::int64_t> kept = m_client.Connected() ? m_client.RemoteSize(temp) : std::nullopt;
        m_client.lastError = error;
        if (kept && *kept < size)
            return m_client.Fail("the server stopped taking " + AbsolutePath(remote) + " after " +
                                 std::to_string(*kept) + " of " + std::to_string(size) +
                                 " bytes; its disk or the account's space may be full (" + ToUtf8(error) + ")");
        return false;
    }
    // A server that confirms less than it keeps is caught here, before the name is
    // taken; one that names no size at all gives no name either.
    const std::optional<std::int64_t> stored = m_client.StoredSize(temp);
    if (!stored) {
        if (m_client.Connected() && m_client.Lookup(temp) == Presence::Absent)
            return m_client.Fail("the server kept nothing of " + AbsolutePath(remote) +
                                 " though it said it was stored");
        return m_client.Fail("the server does not say how much of " + AbsolutePath(remote) +
                             " it holds, so the file was not given its name (" + ToUtf8(m_client.lastError) + ")");
    }
    if (*stored != size)
        return m_client.Fail("the server kept only " + std::to_string(*stored) + " of " + std::to_string(size) +
                             " bytes of " + AbsolutePath(remote) + "; its disk or the account's space may be full");
    return true;
}

// Stores the file under its name itself, for an account that may not rename: the
// name is looked up free (or still holding `seen`) right before, and the size
// checked after.
FtpStore FtpStoreProtocol::StoreDirectly(int fd, const std::string& local, std::int64_t size,
                                         const Segments& remote, const FtpStamp* seen, const FtpProgress& progress)
{
    if (const FtpStore free = NameFree(remote, seen); free != FtpStore::Stored)
        return free;
    if (!Send(fd, local, size, remote, remote, progress))
        return FtpStore::Failed;
    return ConfirmHolds(remote, fd, local, size);
}

// Whether the name holds this store's file, as exactly as the server lets a client
// tell: the bytes read back for a file up to kReadBackBytes, the size beyond. A
// name that holds another file is NameTaken; one the server cannot tell about is
// Stored with a note that says so.
FtpStore FtpStoreProtocol::ConfirmHolds(const Segments& remote, int fd, const std::string& local, std::int64_t size)
{
    const std::optional<std::int64_t> there = m_client.StoredSize(remote);
    if (!there)
        return m_client.Failed("the server does not say what " + AbsolutePath(remote) + " holds after the store: it "
                               "could not be confirmed");
    if (*there != size)
        return m_client.Failed("the name " + AbsolutePath(remote) + " was taken while it was stored",
                               FtpStore::NameTaken);
    if (size > kReadBackBytes) {
        Note("the store of " + AbsolutePath(remote) + " could not be confirmed beyond its size: the server "
             "offers no way to tell a file from another of the same size");
        return FtpStore::Stored;
    }
    const std::optional<std::string> mine = LocalDigest(fd);
    if (!mine)
        return m_client.Failed("cannot read " + local + ": " + ErrnoText(errno));
    const std::optional<std::string> theirs = m_client.RemoteDigest(remote, size);
    if (!theirs && m_client.Connected() && ReadRefused(remote)) {
        Note("the store of " + AbsolutePath(remote) + " was confirmed by its size alone: this account may not "
             "read files back (RETR answered " + m_client.ReplyTo("RETR " + AbsolutePath(remote)) + ")");
        return FtpStore::Stored;
    }
    if (!theirs)
        return m_client.Failed("the file under " + AbsolutePath(remote) + " could not be read back, so the store could "
                               "not be confirmed (" + ToUtf8(m_client.lastError) + ")");
    if (*theirs != *mine)
        return m_client.Failed("the name " + AbsolutePath(remote) + " was taken while it was stored",
                               FtpStore::NameTaken);
    return FtpStore::Stored;
}

// Whether the last RETR of `file` was refused outright (an account without the right
// to read, a server without the command), not cut short.
bool FtpStoreProtocol::ReadRefused(const Segments& file) const
{
    return Refusal(m_client.ReplyTo("RETR " + AbsolutePath(file)));
}

// Stored when the name may be taken now, NameTaken when it may not, Failed when
// the server does not tell.
FtpStore FtpStoreProtocol::NameFree(const Segments& remote, const FtpStamp* seen)
{
    if (!seen) {
        switch (m_client.Lookup(remote)) {
        case Presence::Absent: return FtpStore::Stored;
        case Presence::Present:
            return m_client.Failed("the name is taken: " + AbsolutePath(remote), FtpStore::NameTaken);
        case Presence::Unknown: return FtpStore::Failed;
        }
    }
    std::optional<FtpStamp> now = m_client.Stamp(remote);
    if (!now && m_client.Connected() && ReadRefused(remote)) {
        // An account that may not read: the file is known by its size and time.
        now = m_client.Stamp(remote, false);
        if (now) {
            Note("the file under " + AbsolutePath(remote) + " was known as the one fetched by its size and time "
                 "alone: this account may not read files back");
            now->digest = seen->digest;
        }
    }
    if (!now) {
        if (m_client.Lookup(remote) == Presence::Absent)
            return m_client.Failed("the file is gone: " + AbsolutePath(remote), FtpStore::NameTaken);
        return FtpStore::Failed;
    }
    if (now->size != seen->size || now->modified != seen->modified ||
        (!seen->digest.empty() && now->digest != seen->digest))
        return m_client.Failed("the file has changed on the server: " + AbsolutePath(remote), FtpStore::NameTaken);
    return FtpStore::Stored;
}

// Gives a file or folder a new name that is free.
FtpStore FtpStoreProtocol::Rename(const Segments& source, const Segments& target)
{
    notes.clear();
    // Asked first too: an account that cannot look the name up takes no lock it might
    // not be able to tell its own afterwards.
    if (const FtpStore free = NameFree(target, nullptr); free != FtpStore::Stored)
        return free;
    NameLock lock(*this);
    if (!TakeOrNote(lock, target))
        return FtpStore::Failed;
    if (const FtpStore free = NameFree(target, nullptr); free != FtpStore::Stored)
        return free;
    if (lock.Held() && !lock.StillHeld())
        return FtpStore::Failed;
    return m_client.Command({{"RNFR", AbsolutePath(source)}, {"RNTO", AbsolutePath(target)}}) ? FtpStore::Stored
                                                                                     : FtpStore::Failed;
}

// The start of a step of a swap: `hidden` must be a name of the part form beside `name`
// (never a person's file that merely looks alike), the lock of `name` is taken, and
// `name` is looked up while it is held: whether anything holds it, or nothing after a
// failure, said.
std::optional<bool> FtpStoreProtocol::NameHeldUnderItsLock(NameLock& lock, const Segments& name,
                                                           const Segments& hidden)
{
    notes.clear();
    if (!m_client.RequireConnection())
        return std::nullopt;
    if (!IsEntryOf(kPartPrefix, hidden.back()) ||
        Segments(hidden.begin(), hidden.end() - 1) != Segments(name.begin(), name.end() - 1)) {
        m_client.Fail("not a hidden name of the store's own beside " + AbsolutePath(name) + ": " +
                      AbsolutePath(hidden));
        return std::nullopt;
    }
    // Asked first too: an account that cannot look the name up takes no lock.
    if (m_client.Lookup(name) == Presence::Unknown)
        return std::nullopt;
    if (!TakeOrNote(lock, name))
        return std::nullopt;
    switch (m_client.Lookup(name)) {
    case Presence::Present: return true;
    case Presence::Absent: return false;
    case Presence::Unknown: break;
    }
    return std::nullopt;
}

// Moves what holds `name` to `hidden` under the lock of `name`, while `hidden` is free.
FtpStore FtpStoreProtocol::SetAside(const Segments& name, const Segments& hidden)
{
    NameLock lock(*this);
    const std::optional<bool> held = NameHeldUnderItsLock(lock, name, hidden);
    if (!held)
        return FtpStore::Failed;
    if (!*held)
        return m_client.Failed("nothing holds " + AbsolutePath(name) + " to set aside");
    if (const FtpStore free = NameFree(hidden, nullptr); free != FtpStore::Stored)
        return free;
    if (lock.Held() && !lock.StillHeld())
        return FtpStore::Failed;
    return m_client.Command({{"RNFR", AbsolutePath(name)}, {"RNTO", AbsolutePath(hidden)}}) ? FtpStore::Stored
                                                                                       : FtpStore::Failed;
}

// Why `folder` is no folder of files alone, at least one, whose names `form` accepts;
// empty when it is one. A listing that did not complete is a reason too.
std::string FtpStoreProtocol::NotOfTheForm(const Segments& folder, const FtpFilesForm& form)
{
    const std::optional<int> entered = m_client.Ask("CWD", folder);
    if (!entered)
        return "the server did not answer";
    if (*entered / 100 != 2)
        return "it is no folder (CWD answered " + m_client.ReplyTo("CWD " + AbsolutePath(folder)) + ")";
    const std::optional<std::vector<FtpEntry>> entries = m_client.ListEntries(folder);
    if (!entries)
        return "it could not be listed (" + ToUtf8(m_client.lastError) + ")";
    if (entries->empty())
        return "it holds nothing";
    std::vector<std::wstring> names;
    for (const FtpEntry& entry : *entries) {
        if (entry.isFolder)
            return "it holds the folder " + ToUtf8(entry.name);
        names.push_back(entry.name);
    }
    if (!form || !form(names))
        return "it holds a file of another form (" + std::to_string(names.size()) + " file(s), such as " +
               ToUtf8(names.front()) + ")";
    return {};
}

// Removes `hidden` under the lock of `name`, while `name` holds a later copy of the
// form `form` accepts, and `hidden` holds one of that form too: a name that holds a
// person's own file, or a folder of other files, proves nothing replaced what is aside.
FtpStore FtpStoreProtocol::RemoveAside(const Segments& name, const Segments& hidden, const FtpFilesForm& form)
{
    NameLock lock(*this);
    const std::optional<bool> held = NameHeldUnderItsLock(lock, name, hidden);
    if (!held)
        return FtpStore::Failed;
    if (!*held)
        return m_client.Failed("nothing holds " + AbsolutePath(name) + ", so " + AbsolutePath(hidden) +
                                   " is its only earlier copy and stays",
                               FtpStore::NameTaken);
    for (const Segments* folder : {&name, &hidden}) {
        const std::string why = NotOfTheForm(*folder, form);
        if (why.empty())
            continue;
        if (!m_client.Connected())
            return FtpStore::Failed;
        const std::string text = AbsolutePath(hidden) + " stays: " + AbsolutePath(*folder) + " is not a copy of " +
                                 AbsolutePath(name) + " in its own form: " + why;
        Note(text);
        return m_client.Failed(text);
    }
    if (lock.Held() && !lock.StillHeld())
        return FtpStore::Failed;
    return m_client.RemoveTree(hidden) ? FtpStore::Stored : FtpStore::Failed;
}

}  // namespace kits::ftpdetail

namespace kits {

bool IsFtpStoreEntryName(std::wstring_view name) { return ftpdetail::IsStoreEntry(name); }
std::wstring NewFtpPartName() { return platform::FromUtf8(ftpdetail::TemporaryName()); }
std::wstring FtpLockName(std::wstring_view name)
{
    return platform::FromUtf8(ftpdetail::LockName(platform::ToUtf8(name)));
}

std::wstring FtpSetAsideName(std::wstring_view name)
{
    // Seeds of its own: never the lock's name of the same bytes.
    using namespace ftpdetail;
    const std::string bytes = platform::ToUtf8(name);
    return platform::FromUtf8(EntryName(kPartPrefix, Hex(Fnv1a(bytes, 0x5e7a51de5e7a51deULL), 16) +
                                                         Hex(Fnv1a(bytes, 0xa51de5e7a51de5e7ULL), kEntryBodyDigits - 16)));
}

std::string NewFtpLockToken()
{
    static thread_local std::mt19937_64 random{std::random_device{}()};
    return ftpdetail::Hex(random(), 16);
}

}  // namespace kits
