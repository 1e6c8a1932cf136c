// The lock of a name: made, marked, renewed, released, and taken over or taken back.
#include "kits/ftpclient/FtpNameLock.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <random>
#include <thread>

#include "kits/ftpclient/FtpStoreRecords.h"
#include "kits/ftpclient/FtpStoreRights.h"
#include "platform/FileOps.h"
#include "platform/ModuleLog.h"
#include "platform/TextCodec.h"

namespace kits::ftpdetail {
namespace {

using Presence = FtpCommands::Presence;

constexpr std::string_view kLockMark = "mark";  // the file inside a lock that says whose it is
// How often a store waiting for a lock looks at it, and how long a lock whose mark
// cannot be read (its holder broke off right after it made the folder) stays its own.
constexpr std::chrono::milliseconds kLockLookInterval{200};
constexpr std::chrono::milliseconds kUnmarkedLockBound{120000};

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

}  // namespace

FtpStoreProtocol::NameLock::~NameLock()
{
    // Let go even when the caller stopped the store: each request is bounded by the
    // reply time-out.
    {
        const CancelPaused paused(m_client);
        Release();
    }
    // The record stays (for the next sweep) only while this holder's lock may
    // still be on the server.
    EndRecord(m_record, m_recordPath, !m_mayStay);
}

// Takes the lock, waiting while another holds it; a caller that stops the wait is
// told which lock holds the name and when it is taken over.
bool FtpStoreProtocol::NameLock::Take(const Segments& file)
{
    if (TakeWaiting(file))
        return true;
    if (m_looked && m_client.cancelCheck && m_client.cancelCheck())
        m_client.Fail(WaitWords(m_seen, m_seenSince));
    return false;
}

bool FtpStoreProtocol::NameLock::TakeWaiting(const Segments& file)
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
    // A holder may let go between the refused MKD and the look-up of its lock: only
    // a refusal with no lock folder twice in a row means the folder takes no lock.
    // The lock is looked up as any name is (no CWD: an account that may not enter
    // folders tells a held lock from none too).
    bool refusedWithoutLock = false;
    for (;;) {
        const std::optional<int> made = m_client.Ask("MKD", m_path);
        if (!made)
            return false;
        if (*made / 100 == 2) {
            m_held = true;
            m_store.ForgetSight(m_path);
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
        const Presence held = m_client.Lookup(m_path);
        if (held == Presence::Unknown)
            return m_client.Fail("cannot lock the name " + m_name + ": MKD answered " + std::to_string(*made) +
                                 ", and " + ToUtf8(m_client.lastError));
        if (held == Presence::Absent) {
            if (refusedWithoutLock)
                return m_client.Fail("cannot lock the name " + m_name + ": MKD answered " +
                                     std::to_string(*made));
            refusedWithoutLock = true;
            continue;
        }
        refusedWithoutLock = false;
        if (m_client.cancelCheck && m_client.cancelCheck())
            return m_client.Fail("cancelled while the lock of " + m_name + " was looked at");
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
            m_looked = false;
            continue;
        }
        if (view.kind != MarkView::Kind::Text || TokenOfMark(mark).empty()) {
            // A mark this account cannot read, none yet, or one cut while it was
            // written: the holder's file tells a holder that certainly ended.
            if (const std::string ended = m_store.EndedHolderIn(m_path); !ended.empty()) {
                if (!m_store.RemoveLock(m_path, m_name, ended))
                    return false;
                m_looked = false;
                continue;
            }
            if (!m_client.Connected())
                return false;
        }
        if (!m_looked || mark != m_seen) {
            // Seen as it is now first by an earlier store of this account on this
            // computer, perhaps: its bound is counted from that sight, so that stores
            // tried one after another wait for it once, not each from its own start.
            m_looked = true;
            m_seen = mark;
            m_seenSince = m_store.FirstSight(m_path, mark, now);
        }
        if (now - m_seenSince > BoundOf(mark)) {
            // Nobody renewed it for longer than its holder may take for a step.
            if (!m_store.RemoveLock(m_path, m_name, TokenOfMark(mark)))
                return false;
            m_store.ForgetSight(m_path);
            m_looked = false;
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
void FtpStoreProtocol::NameLock::RenewIfDue()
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
bool FtpStoreProtocol::NameLock::StillHeld()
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
void FtpStoreProtocol::NameLock::Release()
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

// A lock's mark as this account can see it: its text when it may read it; its size
// (and time) when the server refuses to send it but names its size; that it is
// not there; or nothing, when the server tells neither.
MarkView FtpStoreProtocol::NameLock::ViewMark(const Segments& mark)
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
std::optional<bool> FtpStoreProtocol::NameLock::Mine(const MarkView& view)
{
    switch (view.kind) {
    case MarkView::Kind::Text: return view.text.rfind(m_token + " ", 0) == 0;
    case MarkView::Kind::Absent: return false;
    case MarkView::Kind::Unknown: return std::nullopt;
    case MarkView::Kind::SizeOnly: break;
    }
    const std::wstring error = m_client.lastError;
    const Presence holder = m_client.Lookup(HolderOf(m_path, m_token));
    m_client.lastError = error;
    if (holder == Presence::Present) {
        if (!m_toldByHolderFile) {
            m_toldByHolderFile = true;
            m_store.Note("the lock of " + m_name + " was told to be this store's by the file that carries its "
                         "token: this account may not read files back (" + view.refusal + ")");
        }
        return true;
    }
    if (holder == Presence::Absent)
        return false;
    return std::nullopt;
}

// What a store that gave up waiting for another's lock says: the lock, since when it
// has stayed as it is, and when it is taken over unless its holder renews it.
std::string FtpStoreProtocol::NameLock::WaitWords(const std::optional<std::string>& mark,
                                                  std::chrono::steady_clock::time_point since) const
{
    using namespace std::chrono;
    const auto steadyNow = steady_clock::now();
    const auto wallNow = system_clock::now();
    const auto clock = [](system_clock::time_point at) {
        const std::time_t when = system_clock::to_time_t(at);
        std::tm local{};
        char text[32] = "";
        if (::localtime_r(&when, &local))
            std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
        return std::string(text);
    };
    const auto sinceWall = wallNow - duration_cast<system_clock::duration>(steadyNow - since);
    const auto bound = BoundOf(mark);
    return "the name " + m_name + " is locked by another store: its lock " + AbsolutePath(m_path) +
           " has stayed as it is since " + clock(sinceWall) + ", and unless its holder renews it, it is taken over at " +
           clock(sinceWall + duration_cast<system_clock::duration>(bound)) + " (once it has stayed so for " +
           std::to_string(duration_cast<seconds>(bound).count()) + " s); nothing was stored under the name";
}

void FtpStoreProtocol::NameLock::Lose()
{
    m_lost = true;
    Drop();
}

void FtpStoreProtocol::NameLock::Drop()
{
    m_held = false;
    if (m_client.heldLock == this)
        m_client.heldLock = nullptr;
}

std::chrono::milliseconds FtpStoreProtocol::NameLock::BoundOf(const std::optional<std::string>& mark)
{
    unsigned long long token = 0, bound = 0, count = 0;
    if (mark && std::sscanf(mark->c_str(), "%16llx %llu %llu", &token, &bound, &count) == 3 && bound > 0)
        return std::chrono::milliseconds(static_cast<std::int64_t>(bound));
    return kUnmarkedLockBound;
}

void FtpStoreProtocol::NameLock::Renew()
{
    m_client.heldLock = nullptr;  // the write itself renews nothing
    const std::wstring error = m_client.lastError;
    m_client.WriteSmallFile(m_mark, MarkText(m_token, Bound(), ++m_count));
    m_client.lastError = error;
    m_renewed = std::chrono::steady_clock::now();
    if (m_held)
        m_client.heldLock = this;
}

std::uint64_t FtpStoreProtocol::NameLock::Random()
{
    static thread_local std::mt19937_64 random{std::random_device{}()};
    return random();
}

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
    if (*removed / 100 == 2)
        return true;
    // Gone only on the server's word (another may have removed it meanwhile).
    switch (m_client.Lookup(lock)) {
    case Presence::Absent: return true;
    case Presence::Present:
        return m_client.Fail("the name " + name + " stays locked by a store that broke off, and this account may not "
                             "remove its lock (RMD answered " + std::to_string(*removed) + ")");
    case Presence::Unknown: break;
    }
    return m_client.Fail("the lock of " + name + ", left by a store that broke off, could not be removed (RMD "
                         "answered " + std::to_string(*removed) + "), and " + ToUtf8(m_client.lastError));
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
    // Looked up as any name is: an account that may not enter folders takes its own
    // locks back too.
    switch (m_client.Lookup(lock)) {
    case Presence::Absent: return FtpStore::Stored;
    case Presence::Unknown: return FtpStore::Failed;
    case Presence::Present: break;
    }
    Segments mark = lock;
    mark.push_back(std::string(kLockMark));
    const std::optional<std::string> text = m_client.ReadSmallFile(mark);
    if (!m_client.Connected())
        return FtpStore::Failed;
    if (text && MarkOfEnded(text))
        return RemoveLock(lock, AbsolutePath(file), TokenOfMark(text)) ? FtpStore::Stored : FtpStore::Failed;
    // A mark that cannot be read, or one cut while its holder wrote it: the holder's
    // file, written before the mark, names its holder.
    if (!text || TokenOfMark(text).empty()) {
        if (const std::string ended = EndedHolderIn(lock); !ended.empty())
            return RemoveLock(lock, AbsolutePath(file), ended) ? FtpStore::Stored : FtpStore::Failed;
        if (!m_client.Connected())
            return FtpStore::Failed;
        if (!text && madeHere && m_client.Lookup(mark) == Presence::Absent)
            return RemoveLock(lock, AbsolutePath(file), {}) ? FtpStore::Stored : FtpStore::Failed;
    }
    return m_client.Failed("the lock of " + AbsolutePath(file) + " is another's", FtpStore::NameTaken);
}

}  // namespace kits::ftpdetail
