// How a file takes its name on the server: the names of the store's own entries, and
// the steps of a store, a rename and a swap's set-aside. The table of the commands they
// send, the right each needs and what a refusal does is in FtpStoreRights.h; the name's
// lock is FtpNameLock.cpp, the records of what a cut store left FtpStoreRecords.cpp.
#include "kits/ftpclient/FtpStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <random>

#include "kits/ftpclient/FtpNameLock.h"
#include "kits/ftpclient/FtpStoreRecords.h"
#include "kits/ftpclient/FtpStoreRights.h"
#include "platform/Fnv1a.h"
#include "platform/ModuleLog.h"
#include "platform/RegularFile.h"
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

std::string EntryName(std::string_view prefix, const std::string& body)
{
    std::string name(prefix);
    name += body;
    return name + Hex(platform::Fnv1a(name), kEntryCheckDigits);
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

}  // namespace

std::string TemporaryName()
{
    static thread_local std::mt19937_64 random{std::random_device{}()};
    return EntryName(kPartPrefix, Hex(random(), 16) + Hex(random(), kEntryBodyDigits - 16));
}

// The lock of a name: the same for every client, from the name's bytes.
std::string LockName(std::string_view name)
{
    return EntryName(kLockPrefix, Hex(platform::Fnv1a(name), 16) + Hex(platform::Fnv1a(name, 0x84222325cbf29ce4ULL), kEntryBodyDigits - 16));
}

bool IsPartName(std::string_view name) { return IsEntryOf(kPartPrefix, name); }

std::string FtpStoreProtocol::AccountKey() const { return m_client.ServerUrl() + "\n" + m_client.Account(); }

void FtpStoreProtocol::Note(const std::string& text)
{
    notes.push_back(platform::FromUtf8(text));
    platform::LogWriteln(TRUE, L"file server store: %ls", notes.back().c_str());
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
    // Only a regular file is sent, and nothing at the name (a FIFO) holds the open.
    FileHandle file(platform::OpenRegularFile(local, true));
    struct stat st{};
    if (file.Get() < 0 && errno == EINVAL)
        return m_client.Failed("not a file: " + local);
    if (file.Get() < 0 || ::fstat(file.Get(), &st) != 0)
        return m_client.Failed("cannot open " + local + ": " + ErrnoText(errno));
    // Asked first too, so a taken name costs no transfer.
    if (const FtpStore free = NameFree(remote, seen); free != FtpStore::Stored)
        return free;
    if (m_mayNotRename == AccountKey()) {
        // This account was refused a rename on this server: the file goes under its
        // name directly, under the name's lock, and no part file is made that the
        // account may not be able to remove.
        NameLock lock(*this);
        if (!TakeOrNote(lock, remote))
            return FtpStore::Failed;
        Note("the file was stored under " + AbsolutePath(remote) + " directly: this account may not rename on this "
             "server (an earlier rename was refused), so a store cut short there leaves a cut file under the name");
        if (lock.Held() && !lock.StillHeld())
            return FtpStore::Failed;
        return StoreDirectly(file.Get(), local, st.st_size, remote, seen, progress);
    }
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
            // RNFR refused (5xx, in any words) for the part file this store has just
            // made, which surely is there: the account may not rename.
            if (!renamed && m_client.Connected() &&
                (m_client.ReplyTo("RNFR " + AbsolutePath(temp)).rfind('5', 0) == 0 ||
                 Refusal(m_client.ReplyTo("RNTO " + AbsolutePath(remote))))) {
                // An account that may not rename stores under the name itself, from now
                // on without a part file first (which it may not be able to remove).
                m_mayNotRename = AccountKey();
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
    // Cleared away even when the caller stopped the store (its cancel check says so now):
    // each request is bounded by the reply time-out.
    const CancelPaused paused(m_client);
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
        // The server's word after the bytes (the STOR's own reply is its 150).
        for (const std::string& said : {reply, m_client.LastReply()})
            if (said.rfind("452", 0) == 0 || said.rfind("552", 0) == 0)
                return m_client.Fail("the server has no room for " + AbsolutePath(remote) +
                                     ": its disk or the account's space is full (" + said + ")");
        // A server that broke the transfer off while it answered: how far it took the file says why.
        const std::wstring error = m_client.lastError;
        const std::optional<std::int64_t> kept = m_client.Connected() ? m_client.RemoteSize(temp) : std::nullopt;
        m_client.lastError = error;
        // A full disk is said only on the server's own word (452, 552, above): a
        // transfer cut for any other reason is said as it was.
        if (kept && *kept < size)
            return m_client.Fail("the server stopped taking " + AbsolutePath(remote) + " after " +
                                 std::to_string(*kept) + " of " + std::to_string(size) + " bytes (" + ToUtf8(error) +
                                 ")");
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
                             " bytes of " + AbsolutePath(remote) + " though it said it was stored");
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
    // Asked only of a file whose size the server has just named: a refusal of it (5xx,
    // in any words) is one of reading it, not of its being there.
    return m_client.ReplyTo("RETR " + AbsolutePath(file)).rfind('5', 0) == 0;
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
// empty when it is one. Told by listings alone (no CWD: an account that may not enter
// folders tells it too): its own folder's listing names it a folder, and its listing,
// read whole, holds such files. A listing that did not complete, or holds a line that
// could not be read, is a reason too: what is aside then stays, listed for a later look.
std::string FtpStoreProtocol::NotOfTheForm(const Segments& folder, const FtpFilesForm& form)
{
    const Segments parent(folder.begin(), folder.end() - 1);
    std::size_t unread = 0;
    const std::optional<std::vector<FtpEntry>> siblings = m_client.ListEntries(parent, &unread);
    if (!siblings)
        return "its folder could not be listed (" + ToUtf8(m_client.lastError) + ")";
    const std::wstring name = platform::FromUtf8(folder.back());
    const auto listed = std::find_if(siblings->begin(), siblings->end(),
                                     [&](const FtpEntry& entry) { return entry.name == name; });
    if (listed == siblings->end())
        return unread > 0 ? "its folder's listing holds " + std::to_string(unread) + " line(s) that could not be read"
                          : "its folder does not list it";
    if (!listed->isFolder)
        return "its folder lists it as a file, not a folder";
    const std::optional<std::vector<FtpEntry>> entries = m_client.ListEntries(folder, &unread);
    if (!entries)
        return "it could not be listed (" + ToUtf8(m_client.lastError) + ")";
    if (unread > 0)
        return "its listing holds " + std::to_string(unread) + " line(s) that could not be read";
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
        const std::string text =
            AbsolutePath(hidden) + " stays, listed for a later look: " +
            (folder == &name ? "what holds " + AbsolutePath(name) + " could not be told a later copy in its own form"
                             : "what is aside could not be told an earlier copy of " + AbsolutePath(name) +
                                   " in its own form") +
            ": " + why;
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
    return platform::FromUtf8(EntryName(kPartPrefix, Hex(platform::Fnv1a(bytes, 0x5e7a51de5e7a51deULL), 16) +
                                                         Hex(platform::Fnv1a(bytes, 0xa51de5e7a51de5e7ULL), kEntryBodyDigits - 16)));
}

std::string NewFtpLockToken()
{
    static thread_local std::mt19937_64 random{std::random_device{}()};
    return ftpdetail::Hex(random(), 16);
}

}  // namespace kits