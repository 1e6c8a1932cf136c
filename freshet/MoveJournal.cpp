#include "freshet/MoveJournal.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/FileLockWait.h"
#include "platform/FileOps.h"
#include "platform/ModuleLog.h"
#include "platform/PathText.h"
#include "platform/TextCodec.h"

namespace {

// A journal larger than this is not one this program wrote.
constexpr off_t kMaxJournalBytes = 64 << 20;
// Nor is one of more records than this: an update of every file an install could hold
// writes far fewer, and each record read costs memory beyond its bytes.
constexpr std::size_t kMaxRecords = 1 << 20;

long g_stopAfter = 0;
long g_pauseAfter = 0;
bool g_pauseAtExit = false;

void Stepped()
{
    static long steps = 0;
    ++steps;
    if (g_stopAfter > 0 && steps == g_stopAfter)
        ::raise(SIGKILL);
    if (g_pauseAfter > 0 && steps == g_pauseAfter)
        ::raise(SIGSTOP);
}

std::string Field(const std::string& text) { return " " + std::to_string(text.size()) + ":" + text; }

std::string IdentityText(const CMoveJournal::Identity& id)
{
    return std::to_string(id.dev) + "." + std::to_string(id.ino) + "." + std::to_string(id.size);
}

CMoveJournal::Identity IdentityOf(const struct stat& info)
{
    return {info.st_dev, info.st_ino, S_ISDIR(info.st_mode) ? 0 : info.st_size};
}

// Whether `info` is the file (or with `withSize` false, the folder) `id` names.
bool Is(const struct stat& info, const CMoveJournal::Identity& id, bool withSize)
{
    return info.st_dev == id.dev && info.st_ino == id.ino && (!withSize || info.st_size == id.size);
}

// Whether `info` is one of `ids` (Is).
bool IsOneOf(const struct stat& info, const std::vector<CMoveJournal::Identity>& ids, bool withSize)
{
    for (const CMoveJournal::Identity& id : ids) {
        if (Is(info, id, withSize))
            return true;
    }
    return false;
}

// Whether `name` is one this program gives the backup of `path`: the path, its marker,
// a process id and a number.
bool IsBackupName(const std::string& path, const std::string& name)
{
    const std::string stem = path + ".freshet-old";
    if (name.compare(0, stem.size(), stem) != 0)
        return false;
    const std::string rest = name.substr(stem.size());
    const std::size_t dash = rest.find('-');
    const auto digits = [](const std::string& text) {
        return !text.empty() && text.size() <= 20 && text.find_first_not_of("0123456789") == std::string::npos;
    };
    return dash != std::string::npos && digits(rest.substr(0, dash)) && digits(rest.substr(dash + 1));
}

// Syncs the names in the open folder `folder`.
bool SyncFolder(int folder)
{
    return ::fsync(folder) == 0 || errno == EINVAL;  // some file systems cannot sync a folder
}

// The names of `files`, separated by commas, for a message.
std::string Listed(const std::vector<std::string>& files) { return CMoveJournal::ListedNames(files, files.size()); }

bool WriteAll(int fd, const std::string& text) { return platform::WriteAll(fd, text.data(), text.size()); }

// A second descriptor of the open folder `folder`.
int Duplicate(int folder) { return ::fcntl(folder, F_DUPFD_CLOEXEC, 0); }

// The folder that holds `relative` below the open install folder `install`, opened level
// by level without following a link, and the last name: whatever the names on the way
// are changed into meanwhile, what is done through it stays inside the install folder.
class Place {
public:
    enum class State { Open, Absent, Unusable };
    // What is at the last name: a file or folder, nothing (it or a folder on the way is
    // not there), or what cannot be told (a link on the way, a name leaving the install
    // folder, an error of the system: Error() says which).
    enum class Seen { Found, Absent, Unreached };
    Place(int install, const std::string& relative)
    {
        if (!platform::IsContainedPath(std::string_view(relative)) || relative.find('\\') != std::string::npos) {
            m_state = State::Unusable;
            m_error = EINVAL;
            return;
        }
        m_fd = Duplicate(install);
        std::size_t start = 0;
        while (m_fd >= 0) {
            const std::size_t slash = relative.find('/', start);
            if (slash == std::string::npos) {
                m_leaf = relative.substr(start);
                break;
            }
            if (slash > start) {
                const int next = ::openat(m_fd, relative.substr(start, slash - start).c_str(),
                                          O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                const int error = errno;
                ::close(m_fd);
                m_fd = next;
                errno = error;
            }
            start = slash + 1;
        }
        if (m_fd < 0) {
            // Only a folder that is not there makes the name not there: a link or a file
            // in a folder's place, or a folder that does not open (EIO, EACCES, EMFILE),
            // leaves what lies behind it unknown.
            m_error = errno;
            m_state = errno == ENOENT ? State::Absent : State::Unusable;
        } else if (m_leaf.empty()) {
            m_state = State::Unusable;
            m_error = EINVAL;
        }
    }
    ~Place()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;
    State Where() const { return m_state; }
    int Folder() const { return m_fd; }
    const char* Leaf() const { return m_leaf.c_str(); }
    // The file there, not followed; false when there is none (or the way is not usable).
    bool Look(struct stat& info) const
    {
        return m_state == State::Open && ::fstatat(m_fd, Leaf(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    }
    // The file there, not followed, told apart from nothing there and from what cannot be
    // told.
    Seen See(struct stat& info)
    {
        if (m_state != State::Open)
            return m_state == State::Absent ? Seen::Absent : Seen::Unreached;
        if (::fstatat(m_fd, Leaf(), &info, AT_SYMLINK_NOFOLLOW) == 0)
            return Seen::Found;
        m_error = errno;
        return errno == ENOENT ? Seen::Absent : Seen::Unreached;
    }
    // Why `relative` (this place) cannot be told, for a message.
    std::string Unreached(const std::string& relative) const
    {
        if (m_error == EINVAL)
            return relative + " leaves the install folder";
        if (m_error == ELOOP || m_error == ENOTDIR)
            return relative + " cannot be reached: a link or a file stands where a folder on its way was";
        return relative + " cannot be reached (" + std::strerror(m_error) + ")";
    }

private:
    int m_fd = -1;
    std::string m_leaf;
    State m_state = State::Open;
    int m_error = 0;
};

// How the old file of a replaced step stands: in its place; kept as the backup with
// nothing or the update's own file in its place (it can come back); kept while a file the
// update did not make holds its place (it cannot come back without taking that file's
// place); gone; or not known, as its place or its backup cannot be reached.
enum class Back { InPlace, Kept, Blocked, Gone, Unreached };

template <class Step>
Back OldFile(const Step& step, Place& path, Place& backup)
{
    struct stat now {}, kept {};
    const Place::Seen there = path.See(now);
    if (there == Place::Seen::Unreached)
        return Back::Unreached;
    if (there == Place::Seen::Found && Is(now, step.old, true))
        return Back::InPlace;
    switch (backup.See(kept)) {
    case Place::Seen::Unreached: return Back::Unreached;
    case Place::Seen::Absent: return Back::Gone;
    case Place::Seen::Found: break;
    }
    if (!Is(kept, step.old, true))
        return Back::Gone;
    // The old file comes back only over the file the update put there, or where nothing
    // is.
    return there == Place::Seen::Absent || IsOneOf(now, step.made, true) ? Back::Kept : Back::Blocked;
}

// Reads the records after the header line. A record without its line end was cut short
// and never acted on: it ends the journal. A whole record that is not one this program
// writes makes the journal not this program's.
class RecordReader {
public:
    explicit RecordReader(std::string_view text) : m_text(text) {}
    bool Line(std::string_view expected)
    {
        if (m_text.substr(m_at, expected.size()) != expected || m_text.substr(m_at + expected.size(), 1) != "\n")
            return false;
        m_at += expected.size() + 1;
        return true;
    }
    // Whether what is left holds no whole line: the tail of a record cut short.
    bool CutShort() const { return m_text.find('\n', m_at) == std::string_view::npos; }
    std::optional<char> Kind()
    {
        if (m_at >= m_text.size())
            return std::nullopt;
        return m_text[m_at++];
    }
    std::optional<std::string> Path()
    {
        if (m_text.substr(m_at, 1) != " ")
            return std::nullopt;
        std::size_t at = m_at + 1;
        std::size_t length = 0;
        while (at < m_text.size() && m_text[at] >= '0' && m_text[at] <= '9' && length < 1 << 16)
            length = length * 10 + static_cast<std::size_t>(m_text[at++] - '0');
        if (at == m_at + 1 || m_text.substr(at, 1) != ":" || at + 1 + length > m_text.size())
            return std::nullopt;
        std::string path(m_text.substr(at + 1, length));
        m_at = at + 1 + length;
        return path;
    }
    std::optional<CMoveJournal::Identity> Id()
    {
        const std::optional<std::string> text = Path();
        if (!text)
            return std::nullopt;
        unsigned long long parts[3] = {0, 0, 0};
        std::size_t part = 0, digits = 0;
        for (const char c : *text) {
            if (c == '.' && digits > 0 && part < 2) {
                ++part;
                digits = 0;
            } else if (c >= '0' && c <= '9' && digits < 19) {
                parts[part] = parts[part] * 10 + static_cast<unsigned>(c - '0');
                ++digits;
            } else {
                return std::nullopt;
            }
        }
        if (part != 2 || digits == 0)
            return std::nullopt;
        return CMoveJournal::Identity{static_cast<dev_t>(parts[0]), static_cast<ino_t>(parts[1]),
                                      static_cast<off_t>(parts[2])};
    }
    bool End()
    {
        if (m_text.substr(m_at, 1) != "\n")
            return false;
        ++m_at;
        return true;
    }

private:
    std::string_view m_text;
    std::size_t m_at = 0;
};

}  // namespace

std::string CMoveJournal::ListedNames(const std::vector<std::string>& files, std::size_t shown)
{
    std::string names;
    for (std::size_t k = 0; k < files.size() && k < shown; ++k)
        names += (names.empty() ? "" : ", ") + files[k];
    if (files.size() > shown)
        names += " and " + std::to_string(files.size() - shown) + " more";
    return names;
}

void CMoveJournal::AtExitSeam()
{
    if (g_pauseAtExit)
        ::raise(SIGSTOP);
}

void CMoveJournal::ArmStepSeam()
{
    const char* atExit = std::getenv("VARSK_FRESHET_PAUSE_AT_EXIT");
    g_pauseAtExit = atExit && std::atol(atExit) != 0;
    const char* stop = std::getenv("VARSK_FRESHET_STOP_AFTER_STEP");
    g_stopAfter = stop ? std::atol(stop) : 0L;
    const char* pause = std::getenv("VARSK_FRESHET_PAUSE_AFTER_STEP");
    g_pauseAfter = pause ? std::atol(pause) : 0L;
}

CMoveJournal::CMoveJournal(std::string installFolder) : m_install(std::move(installFolder))
{
    while (m_install.size() > 1 && m_install.back() == '/')
        m_install.pop_back();
}

CMoveJournal::~CMoveJournal()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_folder >= 0)
        ::close(m_folder);
}

bool CMoveJournal::Fail(const std::string& what, int error)
{
    m_errno = error;
    m_error = what + ": " + std::strerror(error);
    return false;
}

CMoveJournal::Lock CMoveJournal::TakeLock(unsigned waitMs)
{
    if (m_folder >= 0)
        return Lock::Held;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    bool told = false;
    for (int opened = 0;; ++opened) {
        // The folder itself carries the lock: it is there before the journal and after
        // it, and locking it leaves nothing behind in the install.
        const int folder = ::open(m_install.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0) {
            Fail("the install folder " + m_install + " does not open", errno);
            return Lock::Failed;
        }
        // Tried at once; while an update holds it, waited for through the suite's bounded
        // wait up to what is left of the bound, which names the holder past it.
        std::wstring holders;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const bool mayWait = left > std::chrono::milliseconds(0);
        bool held = platform::FlockWithin(folder, LOCK_EX, std::chrono::milliseconds(0), mayWait ? nullptr : &holders);
        if (!held && errno == EWOULDBLOCK && mayWait) {
            if (!told) {
                platform::LogWriteln(TRUE, L"CMoveJournal : an update of %hs is under way; waiting up to %u ms for it to end",
                                     m_install.c_str(), waitMs);
                told = true;
            }
            held = platform::FlockWithin(folder, LOCK_EX, left, &holders);
        }
        if (!held) {
            const int error = errno;
            ::close(folder);
            if (error != EWOULDBLOCK) {
                Fail("the install folder " + m_install + " cannot be locked", error);
                return Lock::Failed;
            }
            m_error = "an update of " + m_install + " is under way (" + platform::ToUtf8(holders) + ")";
            return Lock::UnderWay;
        }
        // The update is of the folder the path names, and the path may have come to name
        // another one while this start waited (the folder renamed away and a new one made,
        // a link re-pointed): a lock on the folder it named before says nothing about the
        // install, whose update may be under way now. The folder the path names now is
        // locked instead.
        struct stat locked {}, named {};
        if (::fstat(folder, &locked) == 0 && ::stat(m_install.c_str(), &named) == 0 &&
            Is(named, IdentityOf(locked), false)) {
            m_folder = folder;
            return Lock::Held;
        }
        ::close(folder);
        if (opened > 0 && std::chrono::steady_clock::now() >= deadline) {
            m_error = "the install folder " + m_install + " was replaced while this start waited, again and again";
            return Lock::Failed;
        }
        platform::LogWriteln(TRUE, L"CMoveJournal : the install folder %hs was replaced while this start waited; it "
                                   L"waits for the folder the path names now",
                             m_install.c_str());
        told = false;
    }
}

namespace {

// The record of an update's archive `archive`, or nothing without one. An archive whose
// digest is not known is named alone, as an earlier version wrote it: it is never used
// again.
std::string ArchiveRecord(const ArchiveSeal& archive)
{
    if (archive.name.empty())
        return {};
    if (!archive.Known())
        return "Z" + Field(archive.name) + "\n";
    return "Z" + Field(archive.name) + Field(std::to_string(archive.size)) + Field(archive.sha256) +
           Field(archive.programsAllowed ? "1" : "0") + "\n";
}

}  // namespace

bool CMoveJournal::Begin(const ArchiveSeal& archive)
{
    if (TakeLock(0) != Lock::Held)
        return false;
    const std::string path = m_install + "/" + kFileName;
    m_fd = ::openat(m_folder, kFileName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_fd < 0)
        return Fail("the journal " + path + " cannot be made", errno);
    // The archive is named with the header, in the same write: it is no change.
    if (!WriteAll(m_fd, std::string(kHeader) + "\n" + ArchiveRecord(archive)) || ::fsync(m_fd) != 0 ||
        !SyncFolder(m_folder)) {
        const int error = errno;
        ::close(m_fd);
        m_fd = -1;
        ::unlinkat(m_folder, kFileName, 0);
        return Fail("the journal " + path + " cannot be written", error);
    }
    m_archive = archive;
    Stepped();
    return true;
}

std::string CMoveJournal::Records() const
{
    std::string text;
    for (const Step& step : m_steps) {
        switch (step.change) {
        case Change::Folder: text += "F" + Field(step.path); break;
        case Change::Added: text += "A" + Field(step.path) + Field(step.temp); break;
        case Change::Replaced:
            text += "R" + Field(step.path) + Field(step.backup) + Field(step.temp) + Field(IdentityText(step.old));
            break;
        case Change::Unknown:
            text += "D" + Field(step.path);
            // Its backup is known only by its name: kept to be removed once an update
            // that goes forward over it commits, when it is named as this program names
            // backups.
            if (IsBackupName(step.path, step.backup))
                text += "\nB" + Field(step.backup);
            break;
        }
        text += "\n";
        for (const Identity& id : step.made)
            text += "I" + Field(IdentityText(id)) + "\n";
    }
    return text;
}

bool CMoveJournal::Adopt(const std::vector<std::string>& places, const ArchiveSeal& archive)
{
    if (m_folder < 0 || m_fd >= 0 || m_steps.empty())
        return Fail("no damaged update to go forward over", EINVAL);
    for (const std::string& file : m_damaged) {
        bool listed = false;
        for (const std::string& place : places)
            listed = listed || place == file;
        if (!listed)
            return Fail("the damaged file " + file + " is not in this update", ENOENT);
    }
    // The journal is written anew beside the old one and renamed over it: no record goes
    // through another name of the old file, a record cut short at its end goes, a journal
    // of the earlier format comes to hold its files as damaged ones, and a cut leaves the
    // old journal or the new one whole.
    std::string suffix;
    if (!FreeName(m_folder, kFileName, ".freshet-new", suffix))
        return false;
    const std::string name = std::string(kFileName) + suffix;
    const int fd = ::openat(m_folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return Fail("the journal " + m_install + "/" + name + " cannot be made", errno);
    // The earlier update's changes are never taken back from here on.
    const std::string text = std::string(kHeader) + "\n" + Records() + "W\n" + ArchiveRecord(archive);
    if (!WriteAll(fd, text) || ::fsync(fd) != 0 || ::renameat(m_folder, name.c_str(), m_folder, kFileName) != 0 ||
        !SyncFolder(m_folder)) {
        const int error = errno;
        ::close(fd);
        ::unlinkat(m_folder, name.c_str(), 0);
        return Fail("the journal " + m_install + "/" + kFileName + " cannot be written", error);
    }
    Stepped();
    m_fd = fd;
    m_adopted = m_steps.size();
    m_archive = archive;
    m_earlier = false;
    return true;
}

bool CMoveJournal::Note(const std::string& record)
{
    if (m_fd < 0)
        return Fail("no journal", EBADF);
    if (!WriteAll(m_fd, record + "\n") || ::fdatasync(m_fd) != 0)
        return Fail("the journal cannot be written", errno);
    Stepped();
    return true;
}

bool CMoveJournal::NoteMade(const struct stat& made)
{
    if (!Note("I" + Field(IdentityText(IdentityOf(made)))))
        return false;
    m_steps.back().made.push_back(IdentityOf(made));
    return true;
}

bool CMoveJournal::FreeName(int folder, const std::string& leaf, const char* marker, std::string& suffix)
{
    const std::string stem = marker + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        suffix = stem + std::to_string(attempt);
        struct stat info {};
        if (::fstatat(folder, (leaf + suffix).c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT || Fail(leaf + suffix + " cannot be looked at", errno);
    }
    return Fail("no free name beside " + leaf, EEXIST);
}

bool CMoveJournal::MakeFolders(const std::string& relative)
{
    if (m_folder < 0)
        return Fail("the install folder is not locked", EBADF);
    std::vector<std::string> segments;
    for (std::size_t start = 0; start <= relative.size();) {
        std::size_t end = relative.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = relative.size();
        if (end > start)
            segments.push_back(relative.substr(start, end - start));
        start = end + 1;
    }
    for (const std::string& segment : segments) {
        if (!platform::IsContainedPath(std::string_view(segment)))
            return Fail(relative + " leaves the install folder", EINVAL);
    }
    std::string level;
    for (const std::string& segment : segments) {
        level += (level.empty() ? "" : "/") + segment;
        const Place place(m_folder, level);
        struct stat info {};
        if (place.Look(info)) {
            // A link on the way is not a folder: it could lead anywhere.
            if (!S_ISDIR(info.st_mode))
                return Fail(level + " is not a folder", ENOTDIR);
            continue;
        }
        // Only when a folder above was changed meanwhile.
        if (place.Where() != Place::State::Open)
            return Fail(level + " cannot be reached below the install folder without a link",
                        place.Where() == Place::State::Absent ? ENOENT : ENOTDIR);
        if (errno != ENOENT)
            return Fail(level + " cannot be looked at", errno);
        if (!Note("F" + Field(level)))
            return false;
        m_steps.push_back({Change::Folder, level, {}, {}, {}, {}});
        if (::mkdirat(place.Folder(), place.Leaf(), 0755) != 0)
            return Fail("the folder " + level + " cannot be made", errno);
        if (::fstatat(place.Folder(), place.Leaf(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            return Fail("the folder " + level + " cannot be looked at", errno);
        if (!NoteMade(info))
            return false;
    }
    return true;
}

bool CMoveJournal::Replace(const std::string& relative,
                           const std::function<bool(const Target& target, const NoteIdentity& note)>& put)
{
    if (m_folder < 0)
        return Fail("the install folder is not locked", EBADF);
    const Place place(m_folder, relative);
    if (place.Where() != Place::State::Open)
        return Fail(relative + " cannot be reached below the install folder without a link",
                    place.Where() == Place::State::Absent ? ENOENT : ENOTDIR);
    struct stat info {};
    const bool exists = place.Look(info);
    if (!exists && errno != ENOENT)
        return Fail(relative + " cannot be looked at", errno);
    if (exists && S_ISDIR(info.st_mode))
        return Fail(relative + " is a folder", EISDIR);
    Step step{exists ? Change::Replaced : Change::Added, relative, {}, {}, IdentityOf(info), {}};
    std::string tempSuffix, backupSuffix;
    if (!FreeName(place.Folder(), place.Leaf(), ".freshet-new", tempSuffix) ||
        (exists && !FreeName(place.Folder(), place.Leaf(), ".freshet-old", backupSuffix)))
        return false;
    step.temp = relative + tempSuffix;
    if (exists)
        step.backup = relative + backupSuffix;
    const std::string temp = place.Leaf() + tempSuffix;
    const std::string backup = place.Leaf() + backupSuffix;
    if (!Note(exists ? "R" + Field(relative) + Field(step.backup) + Field(step.temp) + Field(IdentityText(step.old))
                     : "A" + Field(relative) + Field(step.temp)))
        return false;
    m_steps.push_back(step);
    if (exists) {
        // A second name for the old file keeps it in its place until the new one is
        // renamed over it. Where links are refused (FAT, many network shares), the old
        // file itself is renamed: the journal holds the way back either way. A file that
        // may be neither linked nor renamed (immutable) is not replaced.
        const int folder = place.Folder();
        if (::linkat(folder, place.Leaf(), folder, backup.c_str(), 0) != 0) {
            const int linkError = errno;
            struct stat there {};
            if (linkError == EEXIST || ::fstatat(folder, backup.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0)
                return Fail(step.backup + " cannot be made", EEXIST);
            if (::renameat2(folder, place.Leaf(), folder, backup.c_str(), RENAME_NOREPLACE) != 0 &&
                (errno != EINVAL || ::renameat(folder, place.Leaf(), folder, backup.c_str()) != 0)) {
                m_errno = errno;
                m_error = relative + " cannot be kept as a backup: a link is refused (" + std::strerror(linkError) +
                          "), a rename too (" + std::strerror(errno) + ")";
                return false;
            }
        }
        Stepped();
    }
    bool noted = true;
    const Target target{place.Folder(), place.Leaf(), temp.c_str()};
    if (!put(target, [&](const struct stat& file) { return noted = NoteMade(file); })) {
        if (noted)
            Fail(relative + " cannot be put in place", errno);
        return false;
    }
    Stepped();
    return true;
}

std::optional<CMoveJournal::Identity> CMoveJournal::Standing(const std::string& relative) const
{
    if (m_folder < 0)
        return std::nullopt;
    for (std::size_t k = m_steps.size(); k > m_adopted; --k) {
        const Step& step = m_steps[k - 1];
        if (step.path != relative || (step.change != Change::Added && step.change != Change::Replaced))
            continue;
        if (step.made.empty())
            return std::nullopt;
        const Place place(m_folder, relative);
        struct stat info {};
        if (place.Look(info) && S_ISREG(info.st_mode) && Is(info, step.made.back(), true))
            return step.made.back();
        return std::nullopt;
    }
    return std::nullopt;
}

bool CMoveJournal::Commit()
{
    if (m_fd < 0)
        return Fail("no journal", EBADF);
    if (::syncfs(m_fd) != 0)
        return Fail("the install folder cannot be synced", errno);
    return Note("C");
}

bool CMoveJournal::Unfinished(const std::string& why)
{
    m_error = why;
    platform::LogWriteln(TRUE, L"CMoveJournal : %hs", why.c_str());
    return false;
}

bool CMoveJournal::Lost(std::vector<std::string>& lost)
{
    lost.clear();
    for (std::size_t k = m_adopted; k < m_steps.size(); ++k) {
        const Step& step = m_steps[k];
        if (step.change == Change::Unknown) {
            lost.push_back(step.path);
            continue;
        }
        if (step.change != Change::Replaced)
            continue;
        Place path(m_folder, step.path), backup(m_folder, step.backup);
        switch (OldFile(step, path, backup)) {
        case Back::Gone:
        case Back::Blocked: lost.push_back(step.path); break;
        case Back::Unreached:
            // Whether the old file can come back is not known: nothing is taken back
            // on a guess, and the next start looks again.
            lost.clear();
            return Unfinished(path.Where() == Place::State::Unusable ? path.Unreached(step.path)
                                                                     : backup.Unreached(step.backup));
        case Back::InPlace:
        case Back::Kept: break;
        }
    }
    return true;
}

bool CMoveJournal::RemoveMade(const std::string& relative, const std::vector<Identity>& ids, bool withSize)
{
    Place place(m_folder, relative);
    struct stat info {};
    switch (place.See(info)) {
    case Place::Seen::Absent: return true;  // not there (any more)
    case Place::Seen::Unreached: return Unfinished(place.Unreached(relative));
    case Place::Seen::Found: break;
    }
    if (!IsOneOf(info, ids, withSize)) {
        platform::LogWriteln(TRUE, L"CMoveJournal : %hs is not what the update made, left alone", relative.c_str());
        return true;
    }
    const bool folder = S_ISDIR(info.st_mode);
    if (::unlinkat(place.Folder(), place.Leaf(), folder ? AT_REMOVEDIR : 0) == 0) {
        Stepped();
        return true;
    }
    // A folder that has come to hold files of someone else stays with them.
    if (errno == ENOENT || (folder && (errno == ENOTEMPTY || errno == EEXIST)))
        return true;
    return Unfinished(relative + " cannot be removed (" + std::strerror(errno) + ")");
}

bool CMoveJournal::RemoveLeftBackup(const std::string& relative)
{
    Place place(m_folder, relative);
    struct stat info {};
    switch (place.See(info)) {
    case Place::Seen::Absent: return true;
    case Place::Seen::Unreached: return Unfinished(place.Unreached(relative));
    case Place::Seen::Found: break;
    }
    // Nothing identifies it but its name: a file with another name too is someone's.
    if (!S_ISREG(info.st_mode) || info.st_nlink != 1) {
        platform::LogWriteln(TRUE, L"CMoveJournal : %hs is not a backup of the earlier update, left alone",
                             relative.c_str());
        return true;
    }
    if (::unlinkat(place.Folder(), place.Leaf(), 0) != 0 && errno != ENOENT)
        return Unfinished(relative + " cannot be removed (" + std::strerror(errno) + ")");
    platform::LogWriteln(TRUE, L"CMoveJournal : the backup %hs the earlier update left is removed", relative.c_str());
    Stepped();
    return true;
}

bool CMoveJournal::ReadLeft(LeftBackups& left)
{
    left.clear();
    const std::string path = m_install + "/" + kLeftFileName;
    const auto refuse = [&](const std::string& why) {
        left.clear();
        platform::LogWriteln(TRUE, L"CMoveJournal : %hs %hs, left alone", path.c_str(), why.c_str());
        return false;
    };
    const int fd = ::openat(m_folder, kLeftFileName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return true;
        return refuse(std::string("does not open (") + std::strerror(errno) + ")");
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1 || info.st_size > kMaxJournalBytes) {
        ::close(fd);
        return refuse("is not a list of this program");
    }
    std::string text(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    const int error = errno;
    ::close(fd);
    if (done != text.size())
        return refuse(std::string("does not read whole (") + std::strerror(error) + ")");
    RecordReader reader(text);
    if (!reader.Line(kLeftHeader))
        return refuse("is not a list of this program");
    std::optional<char> kind;
    while ((kind = reader.Kind())) {
        std::optional<std::string> file, backup;
        // Only names inside the install folder, named as this program names backups.
        if (*kind != 'B' || !(file = reader.Path()) || !(backup = reader.Path()) || !reader.End() ||
            !platform::IsContainedPath(std::string_view(*backup)) || backup->find('\\') != std::string::npos ||
            !IsBackupName(*file, *backup))
            return refuse("holds a line this program does not write");
        left.emplace_back(std::move(*file), std::move(*backup));
    }
    return true;
}

void CMoveJournal::RecordLeft(const LeftBackups& found)
{
    if (found.empty())
        return;
    std::string names;
    for (const auto& [file, backup] : found)
        names += (names.empty() ? "" : ", ") + backup;
    LeftBackups left;
    std::string suffix;
    const auto notKept = [&](const std::string& why, int error) {
        platform::LogWriteln(TRUE, L"CMoveJournal : the backups the earlier update left stay (%hs): %hs/%hs %hs (%hs)",
                             names.c_str(), m_install.c_str(), kLeftFileName, why.c_str(), std::strerror(error));
    };
    if (!ReadLeft(left))
        return notKept("cannot list them", EINVAL);
    for (const auto& entry : found) {
        if (std::find(left.begin(), left.end(), entry) == left.end())
            left.push_back(entry);
    }
    std::string text = std::string(kLeftHeader) + "\n";
    for (const auto& [file, backup] : left)
        text += "B" + Field(file) + Field(backup) + "\n";
    if (!FreeName(m_folder, kLeftFileName, ".freshet-new", suffix))
        return notKept("cannot be written", m_errno);
    const std::string name = std::string(kLeftFileName) + suffix;
    const int fd = ::openat(m_folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return notKept("cannot be made", errno);
    // Written whole beside the list and renamed over it: a cut leaves the old list or the
    // new one.
    if (!WriteAll(fd, text) || ::fsync(fd) != 0 || ::renameat(m_folder, name.c_str(), m_folder, kLeftFileName) != 0 ||
        !SyncFolder(m_folder)) {
        const int error = errno;
        ::close(fd);
        ::unlinkat(m_folder, name.c_str(), 0);
        return notKept("cannot be written", error);
    }
    ::close(fd);
    Stepped();
    platform::LogWriteln(TRUE, L"CMoveJournal : the backups the earlier update left (%hs) stay until the next update "
                               L"commits",
                         names.c_str());
}

void CMoveJournal::RemoveLeft()
{
    LeftBackups left;
    if (!ReadLeft(left) || left.empty())
        return;
    // The update stands whatever happens here: a failure is logged, never its own.
    const std::string error = m_error;
    bool whole = true;
    for (const auto& [file, backup] : left)
        whole = RemoveLeftBackup(backup) && whole;
    if (!whole) {
        platform::LogWriteln(TRUE, L"CMoveJournal : the list %hs/%hs stays for the next update's commit: %hs",
                             m_install.c_str(), kLeftFileName, m_error.c_str());
    } else if (::unlinkat(m_folder, kLeftFileName, 0) != 0 && errno != ENOENT) {
        platform::LogWriteln(TRUE, L"CMoveJournal : the list %hs/%hs cannot be removed (%hs)", m_install.c_str(),
                             kLeftFileName, std::strerror(errno));
    } else {
        Stepped();
        SyncFolder(m_folder);
    }
    m_error = error;
}

bool CMoveJournal::TakeBack(const Step& step)
{
    switch (step.change) {
    case Change::Folder: return RemoveMade(step.path, step.made, false);
    case Change::Added:
        if (!RemoveMade(step.path, step.made, true))
            return false;
        break;
    case Change::Unknown: return Unfinished(step.path + " cannot be told from another file, left alone");
    case Change::Replaced: {
        Place path(m_folder, step.path), backup(m_folder, step.backup);
        bool ok = true;
        bool moved = false;
        switch (OldFile(step, path, backup)) {
        case Back::InPlace: {
            // The backup is a second link to the file still in place, or gone.
            struct stat kept {};
            switch (backup.See(kept)) {
            case Place::Seen::Absent: break;
            case Place::Seen::Unreached: return Unfinished(backup.Unreached(step.backup));
            case Place::Seen::Found:
                if (Is(kept, step.old, true)) {
                    ok = ::unlinkat(backup.Folder(), backup.Leaf(), 0) == 0 || errno == ENOENT;
                    moved = true;
                }
                break;
            }
            break;
        }
        case Back::Kept:
            ok = ::renameat(backup.Folder(), backup.Leaf(), path.Folder(), path.Leaf()) == 0;
            moved = true;
            break;
        case Back::Blocked: return Unfinished(step.path + " is not what the update made, left alone");
        case Back::Gone: return Unfinished("the old " + step.path + " is gone");
        case Back::Unreached:
            return Unfinished(path.Where() == Place::State::Unusable ? path.Unreached(step.path)
                                                                     : backup.Unreached(step.backup));
        }
        if (!ok)
            return Unfinished(step.path + " cannot be put back (" + std::strerror(errno) + ")");
        if (moved)
            Stepped();
        break;
    }
    }
    return step.temp.empty() || RemoveMade(step.temp, step.made, true);
}

bool CMoveJournal::RemoveJournal()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_folder < 0 || (::unlinkat(m_folder, kFileName, 0) != 0 && errno != ENOENT))
        return false;
    Stepped();
    SyncFolder(m_folder);
    return true;
}

bool CMoveJournal::Finish(bool keep)
{
    m_error.clear();
    bool whole = true;
    if (keep) {
        // Only what still is the old file or the step's own new file goes; and the
        // backups an update of the earlier format left, once an update that went forward
        // over it commits.
        // A committed update of the earlier format keeps its backups by name until the
        // next update commits.
        LeftBackups found;
        for (const Step& step : m_steps) {
            if (step.change == Change::Unknown && !m_earlier) {
                if (IsBackupName(step.path, step.backup))
                    whole = RemoveLeftBackup(step.backup) && whole;
                continue;
            }
            if (step.change == Change::Unknown && IsBackupName(step.path, step.backup)) {
                Place place(m_folder, step.backup);
                struct stat info {};
                switch (place.See(info)) {
                case Place::Seen::Absent: break;
                case Place::Seen::Unreached:
                    platform::LogWriteln(TRUE, L"CMoveJournal : %hs, left alone", place.Unreached(step.backup).c_str());
                    break;
                case Place::Seen::Found:
                    // Nothing identifies it but its name: a file with another name too is
                    // someone's.
                    if (S_ISREG(info.st_mode) && info.st_nlink == 1)
                        found.emplace_back(step.path, step.backup);
                    else
                        platform::LogWriteln(TRUE, L"CMoveJournal : %hs is not a backup of the earlier update, left alone",
                                             step.backup.c_str());
                    break;
                }
            } else if (!step.backup.empty()) {
                whole = RemoveMade(step.backup, {step.old}, true) && whole;
            }
            if (!step.temp.empty())
                whole = RemoveMade(step.temp, step.made, true) && whole;
        }
        if (m_earlier)
            RecordLeft(found);
        else
            RemoveLeft();
    } else {
        // Taken back only whole: when a replaced file cannot come back, nothing moves and
        // the install is damaged until an update goes forward over it. When it is not
        // known (a name cannot be reached), nothing moves either.
        if (!Lost(m_damaged)) {
            platform::LogWriteln(TRUE, L"CMoveJournal : the take-back failed, nothing moves back: %hs", m_error.c_str());
            return false;
        }
        if (!m_damaged.empty()) {
            m_error = "the old files cannot all come back (" + Listed(m_damaged) + ")";
            platform::LogWriteln(TRUE, L"CMoveJournal : %hs; nothing moves back", m_error.c_str());
            return false;
        }
        // The last change first; a step that fails stops the take-back, as every step
        // before it may hold what that one needs (a folder its file lies in).
        for (std::size_t k = m_steps.size(); k > m_adopted && whole; --k)
            whole = TakeBack(m_steps[k - 1]);
        if (!whole)
            platform::LogWriteln(TRUE, L"CMoveJournal : the take-back failed: %hs", m_error.c_str());
    }
    // What was changed reaches the disk before the journal that could take it back goes.
    if (m_folder >= 0)
        ::syncfs(m_folder);
    if (!keep && m_adopted > 0) {
        // Gone back to the damaged update this one went forward over: it stays.
        m_steps.resize(m_adopted);
        return false;
    }
    m_steps.clear();
    if (!whole) {
        platform::LogWriteln(TRUE, L"CMoveJournal : the journal %hs/%hs stays for the next start", m_install.c_str(),
                             kFileName);
        return false;
    }
    if (!RemoveJournal())
        return Unfinished("the journal " + m_install + "/" + kFileName + " cannot be removed (" + std::strerror(errno) +
                          ")");
    return true;
}

bool CMoveJournal::Undo() { return Finish(false); }

void CMoveJournal::Keep() { Finish(true); }

bool CMoveJournal::Read(const std::string& text, bool& committed)
{
    RecordReader reader(text);
    const std::string path = m_install + "/" + kFileName;
    const auto refuse = [&](const char* why) {
        m_failure = Failure::Foreign;
        m_error = path + " " + why + ", left alone";
        platform::LogWriteln(TRUE, L"CMoveJournal::Recover : %hs", m_error.c_str());
        m_steps.clear();
        return false;
    };
    m_steps.clear();
    m_adopted = 0;
    m_archive = {};
    m_earlier = reader.Line(kEarlierHeader);
    if (!m_earlier && !reader.Line(kHeader))
        return refuse("is not a journal of this program");
    committed = false;
    std::size_t records = 0;
    while (!committed) {
        if (++records > kMaxRecords)
            return refuse("holds more records than an update writes");
        if (reader.CutShort())
            break;  // nothing after the last whole record was acted on
        const std::optional<char> kind = reader.Kind();
        std::optional<std::string> a, b, c, d;
        std::optional<Identity> id;
        bool read = false;
        // The earlier format: the same records without identities, and no W or D.
        switch (kind.value_or('\0')) {
        case 'C': committed = read = reader.End(); break;
        case 'W': read = !m_earlier && reader.End(); break;
        case 'Z':
            // The archive's name, then (written by this version) its size, digest and
            // whether its programs may run.
            read = !m_earlier && (a = reader.Path()) &&
                   (reader.End() || ((b = reader.Path()) && (c = reader.Path()) && (d = reader.Path()) && reader.End()));
            break;
        case 'B':
            read = !m_earlier && (a = reader.Path()) && reader.End() && !m_steps.empty() &&
                   m_steps.back().change == Change::Unknown && m_steps.back().backup.empty() &&
                   IsBackupName(m_steps.back().path, *a);
            break;
        case 'F': read = (a = reader.Path()) && reader.End(); break;
        case 'D': read = !m_earlier && (a = reader.Path()) && reader.End(); break;
        case 'A': read = (a = reader.Path()) && (c = reader.Path()) && reader.End(); break;
        case 'R':
            read = (a = reader.Path()) && (b = reader.Path()) && (c = reader.Path()) &&
                   (m_earlier || (id = reader.Id())) && reader.End();
            break;
        case 'I':
            read = !m_earlier && (id = reader.Id()) && reader.End() && !m_steps.empty() &&
                   m_steps.back().change != Change::Unknown;
            break;
        default: break;
        }
        if (!read)
            return refuse("holds a record this program does not write");
        if (*kind == 'C')
            break;
        if (*kind == 'W') {
            m_adopted = m_steps.size();
            continue;
        }
        if (*kind == 'B') {
            m_steps.back().backup = *a;
            continue;
        }
        if (*kind == 'Z') {
            // A file name in the download folder, nothing else.
            if (a->empty() || a->find('/') != std::string::npos || *a == "." || *a == "..")
                return refuse("names an archive outside the download folder");
            ArchiveSeal archive;
            archive.name = *a;
            if (b) {
                const bool digits = !b->empty() && b->size() <= 19 &&
                                    b->find_first_not_of("0123456789") == std::string::npos;
                if (!digits || !ArchiveSeal::IsSha256Text(*c) || (*d != "0" && *d != "1"))
                    return refuse("holds a record this program does not write");
                archive.size = std::stoull(*b);
                archive.sha256 = *c;
                archive.programsAllowed = *d == "1";
            }
            m_archive = archive;
            continue;
        }
        if (*kind == 'I') {
            m_steps.back().made.push_back(*id);
            continue;
        }
        Step step{static_cast<Change>(*kind), *a, b.value_or(""), c.value_or(""), id.value_or(Identity{}), {}};
        // Only names inside the install folder are ever touched.
        for (const std::string* name : {&step.path, &step.backup, &step.temp}) {
            const bool named = name == &step.path || (name == &step.temp && (*kind == 'A' || *kind == 'R')) ||
                               (name == &step.backup && *kind == 'R');
            if (named && (!platform::IsContainedPath(std::string_view(*name)) || name->find('\\') != std::string::npos ||
                          *name == kFileName))
                return refuse("names a file outside the install folder");
        }
        // What an update of the earlier format put in place cannot be told from anything
        // else: its files are damaged until an update commits, its folders stay.
        if (m_earlier && step.change != Change::Folder)
            step.change = Change::Unknown;
        m_steps.push_back(std::move(step));
    }
    return true;
}

CMoveJournal::Recovery CMoveJournal::FinishEarlier(unsigned waitMs)
{
    m_damaged.clear();
    m_failure = Failure::Folder;
    struct stat folder {};
    if (::lstat(m_install.c_str(), &folder) != 0 && errno == ENOENT)
        return Recovery::Nothing;  // not installed: nothing to finish
    switch (TakeLock(waitMs)) {
    case Lock::Held: break;
    case Lock::UnderWay:
        platform::LogWriteln(TRUE, L"CMoveJournal::Recover : %hs", m_error.c_str());
        return Recovery::UnderWay;
    case Lock::Failed:
        platform::LogWriteln(TRUE, L"CMoveJournal::Recover : %hs", m_error.c_str());
        return Recovery::Failed;
    }
    const std::string path = m_install + "/" + kFileName;
    const auto refuse = [&](const std::string& why, Failure failure) {
        m_failure = failure;
        m_error = path + " " + why + ", left alone";
        platform::LogWriteln(TRUE, L"CMoveJournal::Recover : %hs", m_error.c_str());
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        return Recovery::Failed;
    };
    m_fd = ::openat(m_folder, kFileName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        if (errno == ENOENT)
            return Recovery::Nothing;
        if (errno == ELOOP)
            return refuse("is a link, not a journal of this program", Failure::Foreign);
        // The folder denies this user the look inside: whether an update was cut short
        // there cannot be told, which says nothing of an unfinished update.
        if (errno == EACCES || errno == EPERM) {
            const int error = errno;
            m_failure = Failure::Folder;
            m_error = "the install folder " + m_install + " cannot be read by this user (" + std::strerror(error) +
                      "): whether an update of it was cut short cannot be told";
            platform::LogWriteln(TRUE, L"CMoveJournal::Recover : %hs", m_error.c_str());
            return Recovery::Failed;
        }
        return refuse(std::string("does not open (") + std::strerror(errno) + ")", Failure::Unfinished);
    }
    struct stat info {};
    if (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxJournalBytes)
        return refuse("is not a journal of this program", Failure::Foreign);
    // A journal with a second name is not one this program made (it makes its journal
    // under this name alone, and writes a new one rather than into one it read): what it
    // says may come from wherever that other name lies.
    if (info.st_nlink != 1)
        return refuse("has another name (a hard link), not a journal of this program", Failure::Foreign);
    std::string text(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::read(m_fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(m_fd);
    m_fd = -1;
    if (done != text.size())
        return refuse("does not read whole", Failure::Unfinished);
    for (const char* first : {kHeader, kEarlierHeader}) {
        const std::string header = std::string(first) + "\n";
        if (text.size() < header.size() && header.compare(0, text.size(), text) == 0) {
            // Cut short while its first line was written, before anything moved.
            if (RemoveJournal())
                return Recovery::TakenBack;
            m_failure = Failure::Unfinished;
            m_error = path + " cannot be removed (" + std::strerror(errno) + ")";
            return Recovery::Failed;
        }
    }
    bool committed = false;
    if (!Read(text, committed))
        return Recovery::Failed;
    const int changes = static_cast<int>(m_steps.size());
    // A take-back that could not be made whole (a name that cannot be reached, a change
    // the disk refuses) leaves the journal for the next start, which tries again.
    const auto unfinished = [&] {
        m_failure = Failure::Unfinished;
        platform::LogWriteln(TRUE, L"CMoveJournal::Recover : an update of %hs was cut short after %d recorded changes; "
                                   L"finishing it failed, its journal stays for the next start: %hs",
                             m_install.c_str(), changes, m_error.c_str());
        m_error = "an update of " + m_install + " that was cut short could not be finished (" + m_error +
                  "); its journal stays, and the next start tries again";
        return Recovery::Failed;
    };
    if (!committed) {
        // Taken back only when every old file can come back; an update already gone
        // forward over a damaged one never goes back past that point.
        if (!Lost(m_damaged))
            return unfinished();
        if (m_adopted > 0 || !m_damaged.empty()) {
            if (m_adopted > 0) {
                // The update that went forward over it is taken back to where it began;
                // its files whose old copies cannot come back stay, damaged with the rest.
                for (std::size_t k = m_steps.size(); k > m_adopted; --k) {
                    const Step& step = m_steps[k - 1];
                    if (std::find(m_damaged.begin(), m_damaged.end(), step.path) == m_damaged.end() &&
                        !TakeBack(step)) {
                        ::syncfs(m_folder);
                        return unfinished();
                    }
                }
                ::syncfs(m_folder);
                m_adopted = 0;
                if (!Lost(m_damaged))
                    return unfinished();
            }
            // The message (and the box it goes into) names the first files; the log
            // names them all.
            if (m_damaged.size() > 10)
                platform::LogWriteln(TRUE, L"CMoveJournal::Recover : the damaged files of %hs: %hs", m_install.c_str(),
                                     Listed(m_damaged).c_str());
            const std::string names = ListedNames(m_damaged);
            m_error = m_earlier ? "the install " + m_install + " is damaged: an update of an earlier version of this "
                                  "program was cut short, and its journal cannot tell its files from others (" + names +
                                      "); the next update goes forward over it"
                                : "the install " + m_install + " is damaged: an update was cut short and its old files "
                                  "cannot all come back (" + names + "); the next update goes forward over it";
            platform::LogWriteln(TRUE, L"CMoveJournal::Recover : %hs", m_error.c_str());
            return Recovery::Damaged;
        }
    }
    // The outcome is told once it is known.
    if (!Finish(committed))
        return unfinished();
    platform::LogWriteln(TRUE, L"CMoveJournal::Recover : an update of %hs was cut short after %d recorded changes; it is %hs",
                         m_install.c_str(), changes, committed ? "kept" : "taken back");
    return committed ? Recovery::Kept : Recovery::TakenBack;
}

CMoveJournal::Recovery CMoveJournal::Recover(const std::string& installFolder, unsigned waitMs, std::string* reason)
{
    CMoveJournal journal(installFolder);
    const Recovery result = journal.FinishEarlier(waitMs);
    if (reason)
        *reason = journal.Error();
    return result;
}
