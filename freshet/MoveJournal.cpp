#include "freshet/MoveJournal.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

#include "freshet/SafeTarget.h"
#include "platform/FileOps.h"
#include "platform/ModuleLog.h"
#include "platform/PathText.h"

namespace {

// A journal larger than this is not one this program wrote.
constexpr off_t kMaxJournalBytes = 64 << 20;
// Nor is one of more records than this: an update of every file an install could hold
// writes far fewer, and each record read costs memory beyond its bytes.
constexpr std::size_t kMaxRecords = 1 << 20;
// How often a start looks whether the update under way has ended.
constexpr auto kLockPoll = std::chrono::milliseconds(20);

long g_stopAfter = 0;
long g_pauseAfter = 0;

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

std::string IdentityText(const struct stat& info)
{
    const off_t size = S_ISDIR(info.st_mode) ? 0 : info.st_size;
    return std::to_string(info.st_dev) + "." + std::to_string(info.st_ino) + "." + std::to_string(size);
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

bool Exists(const std::string& path, struct stat* info = nullptr)
{
    struct stat local {};
    return ::lstat(path.c_str(), info ? info : &local) == 0;
}

bool SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;  // some file systems cannot sync a folder
    ::close(fd);
    return ok;
}

bool WriteAll(int fd, const std::string& text) { return platform::WriteAll(fd, text.data(), text.size()); }

// The folder that holds `relative` below `install`, opened level by level without
// following a link, and the last name: whatever the names on the way are changed into
// meanwhile, what is done through it stays inside the install folder.
class Place {
public:
    enum class State { Open, Absent, Unusable };
    Place(const std::string& install, const std::string& relative)
    {
        if (!platform::IsContainedPath(std::string_view(relative)) || relative.find('\\') != std::string::npos) {
            m_state = State::Unusable;
            return;
        }
        m_fd = ::open(install.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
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
        if (m_fd < 0)
            m_state = errno == ENOENT ? State::Absent : State::Unusable;
        else if (m_leaf.empty())
            m_state = State::Unusable;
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

private:
    int m_fd = -1;
    std::string m_leaf;
    State m_state = State::Open;
};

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
    std::size_t At() const { return m_at; }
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

void CMoveJournal::ArmStepSeam()
{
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
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

std::string CMoveJournal::Full(const std::string& relative) const { return m_install + "/" + relative; }

bool CMoveJournal::Fail(const std::string& what, int error)
{
    m_error = what + ": " + std::strerror(error);
    return false;
}

CMoveJournal::Lock CMoveJournal::TakeLock(unsigned waitMs)
{
    if (m_lockFd >= 0)
        return Lock::Held;
    // The folder itself carries the lock: it is there before the journal and after it,
    // and locking it leaves nothing behind in the install.
    m_lockFd = ::open(m_install.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_lockFd < 0) {
        Fail("the install folder " + m_install + " does not open", errno);
        return Lock::Failed;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    bool told = false;
    while (::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
            ::close(m_lockFd);
            m_lockFd = -1;
            if (error != EWOULDBLOCK) {
                Fail("the install folder " + m_install + " cannot be locked", error);
                return Lock::Failed;
            }
            m_error = "an update of " + m_install + " is under way";
            return Lock::UnderWay;
        }
        if (!told) {
            platform::LogWriteln(TRUE, L"CMoveJournal : an update of %hs is under way; waiting up to %u ms for it to end",
                                 m_install.c_str(), waitMs);
            told = true;
        }
        std::this_thread::sleep_for(kLockPoll);
    }
    return Lock::Held;
}

bool CMoveJournal::Begin()
{
    if (TakeLock(0) != Lock::Held)
        return false;
    const std::string path = Full(kFileName);
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_fd < 0)
        return Fail("the journal " + path + " cannot be made", errno);
    if (!WriteAll(m_fd, std::string(kHeader) + "\n") || ::fsync(m_fd) != 0 || !SyncFolder(m_install)) {
        const int error = errno;
        ::close(m_fd);
        m_fd = -1;
        ::unlink(path.c_str());
        return Fail("the journal " + path + " cannot be written", error);
    }
    Stepped();
    return true;
}

bool CMoveJournal::Adopt(const std::vector<std::string>& places)
{
    if (m_lockFd < 0 || m_fd >= 0 || m_steps.empty())
        return Fail("no damaged update to go forward over", EINVAL);
    for (const std::string& file : m_damaged) {
        bool listed = false;
        for (const std::string& place : places)
            listed = listed || place == file;
        if (!listed)
            return Fail("the damaged file " + file + " is not in this update", ENOENT);
    }
    const std::string path = Full(kFileName);
    // A record cut short at its end goes, so that the next record starts a line.
    m_fd = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (m_fd < 0 || ::ftruncate(m_fd, static_cast<off_t>(m_wholeBytes)) != 0 ||
        ::lseek(m_fd, 0, SEEK_END) < 0)
        return Fail("the journal " + path + " cannot be written", errno);
    // The earlier update's changes are never taken back from here on.
    if (!Note("W"))
        return false;
    m_adopted = m_steps.size();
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
    if (!Note("I" + Field(IdentityText(made))))
        return false;
    m_steps.back().made.push_back(IdentityOf(made));
    return true;
}

bool CMoveJournal::FreeName(const std::string& relative, const char* marker, std::string& name)
{
    const std::string stem = relative + marker + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = stem + std::to_string(attempt);
        if (!Exists(Full(name)))
            return errno == ENOENT || Fail(name + " cannot be looked at", errno);
    }
    return Fail("no free name beside " + relative, EEXIST);
}

bool CMoveJournal::MakeFolders(const std::string& relative)
{
    return freshet::WalkDown(m_install, relative, [&](const std::string& path) {
        const std::string level = path.substr(m_install.size() + 1);
        struct stat info {};
        if (::lstat(path.c_str(), &info) == 0)
            return S_ISDIR(info.st_mode) || Fail(level + " is not a folder", ENOTDIR);
        if (errno != ENOENT)
            return Fail(level + " cannot be looked at", errno);
        if (!Note("F" + Field(level)))
            return false;
        m_steps.push_back({Change::Folder, level, {}, {}, {}, {}});
        if (::mkdir(path.c_str(), 0755) != 0)
            return Fail("the folder " + level + " cannot be made", errno);
        if (::lstat(path.c_str(), &info) != 0)
            return Fail("the folder " + level + " cannot be looked at", errno);
        return NoteMade(info);
    });
}

bool CMoveJournal::Replace(const std::string& relative,
                           const std::function<bool(const std::string& temp, const NoteIdentity& note)>& put)
{
    const std::string dest = Full(relative);
    struct stat info {};
    const bool exists = ::lstat(dest.c_str(), &info) == 0;
    if (!exists && errno != ENOENT)
        return Fail(relative + " cannot be looked at", errno);
    if (exists && S_ISDIR(info.st_mode))
        return Fail(relative + " is a folder", EISDIR);
    Step step{exists ? Change::Replaced : Change::Added, relative, {}, {}, IdentityOf(info), {}};
    if (!FreeName(relative, ".freshet-new", step.temp) || (exists && !FreeName(relative, ".freshet-old", step.backup)))
        return false;
    if (!Note(exists ? "R" + Field(relative) + Field(step.backup) + Field(step.temp) + Field(IdentityText(info))
                     : "A" + Field(relative) + Field(step.temp)))
        return false;
    m_steps.push_back(step);
    if (exists) {
        // A second name for the old file keeps it in its place until the new one is
        // renamed over it. Where links are refused (FAT, many network shares), the old
        // file itself is renamed: the journal holds the way back either way. A file that
        // may be neither linked nor renamed (immutable) is not replaced.
        const std::string backup = Full(step.backup);
        if (::linkat(AT_FDCWD, dest.c_str(), AT_FDCWD, backup.c_str(), 0) != 0) {
            const int linkError = errno;
            if (linkError == EEXIST || Exists(backup))
                return Fail(step.backup + " cannot be made", EEXIST);
            if (::renameat2(AT_FDCWD, dest.c_str(), AT_FDCWD, backup.c_str(), RENAME_NOREPLACE) != 0 &&
                (errno != EINVAL || ::rename(dest.c_str(), backup.c_str()) != 0)) {
                m_error = relative + " cannot be kept as a backup: a link is refused (" + std::strerror(linkError) +
                          "), a rename too (" + std::strerror(errno) + ")";
                return false;
            }
        }
        Stepped();
    }
    bool noted = true;
    if (!put(Full(step.temp), [&](const struct stat& file) { return noted = NoteMade(file); })) {
        if (noted)
            Fail(relative + " cannot be put in place", errno);
        return false;
    }
    Stepped();
    return true;
}

bool CMoveJournal::Commit()
{
    if (m_fd < 0)
        return Fail("no journal", EBADF);
    if (::syncfs(m_fd) != 0)
        return Fail("the install folder cannot be synced", errno);
    return Note("C");
}

bool CMoveJournal::Usable(const std::string& relative) const
{
    return Place(m_install, relative).Where() != Place::State::Unusable;
}

std::vector<std::string> CMoveJournal::Lost() const
{
    std::vector<std::string> lost;
    for (std::size_t k = m_adopted; k < m_steps.size(); ++k) {
        const Step& step = m_steps[k];
        if (step.change != Change::Replaced)
            continue;
        const Place path(m_install, step.path), backup(m_install, step.backup);
        struct stat now {}, kept {};
        const bool oldInPlace = path.Look(now) && Is(now, step.old, true);
        const bool oldKept = backup.Look(kept) && Is(kept, step.old, true);
        if (!oldInPlace && !oldKept)
            lost.push_back(step.path);
    }
    return lost;
}

bool CMoveJournal::RemoveMade(const std::string& relative, const std::vector<Identity>& ids, bool withSize)
{
    const Place place(m_install, relative);
    struct stat info {};
    if (place.Where() == Place::State::Unusable) {
        platform::LogWriteln(TRUE, L"CMoveJournal : %hs leaves the install folder or leads through a link, left alone",
                             relative.c_str());
        return true;
    }
    if (!place.Look(info))
        return true;  // not there (any more)
    bool made = false;
    for (const Identity& id : ids)
        made = made || Is(info, id, withSize);
    if (!made) {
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
    platform::LogWriteln(TRUE, L"CMoveJournal : %hs cannot be removed (%hs)", relative.c_str(), std::strerror(errno));
    return false;
}

bool CMoveJournal::TakeBack(const Step& step)
{
    bool ok = true;
    switch (step.change) {
    case Change::Folder:
        ok = RemoveMade(step.path, step.made, false);
        break;
    case Change::Added:
        ok = RemoveMade(step.path, step.made, true);
        break;
    case Change::Replaced: {
        const Place path(m_install, step.path), backup(m_install, step.backup);
        if (path.Where() == Place::State::Unusable || backup.Where() == Place::State::Unusable) {
            platform::LogWriteln(TRUE, L"CMoveJournal : %hs or its backup leads through a link, left alone",
                                 step.path.c_str());
            break;
        }
        struct stat now {}, kept {};
        const bool there = path.Look(now);
        const bool oldInPlace = there && Is(now, step.old, true);
        const bool oldKept = backup.Look(kept) && Is(kept, step.old, true);
        if (oldInPlace && oldKept) {
            // The backup is a second link to the file still in place.
            ok = ::unlinkat(backup.Folder(), backup.Leaf(), 0) == 0;
        } else if (oldKept) {
            // The old file comes back only over the file the update put there, or where
            // nothing is.
            bool made = !there;
            for (const Identity& id : step.made)
                made = made || Is(now, id, true);
            if (!made) {
                platform::LogWriteln(TRUE, L"CMoveJournal : %hs is not what the update made, left alone",
                                     step.path.c_str());
                return false;
            }
            ok = ::renameat(backup.Folder(), backup.Leaf(), path.Folder(), path.Leaf()) == 0;
        } else if (!oldInPlace) {
            platform::LogWriteln(TRUE, L"CMoveJournal : the old %hs is gone", step.path.c_str());
            return false;
        }
        if (!ok) {
            platform::LogWriteln(TRUE, L"CMoveJournal : %hs cannot be put back (%hs)", step.path.c_str(),
                                 std::strerror(errno));
            return false;
        }
        if (oldKept)
            Stepped();
        break;
    }
    }
    if (!ok)
        return false;
    return step.temp.empty() || RemoveMade(step.temp, step.made, true);
}

bool CMoveJournal::RemoveJournal()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (::unlink(Full(kFileName).c_str()) != 0 && errno != ENOENT)
        return false;
    Stepped();
    SyncFolder(m_install);
    return true;
}

bool CMoveJournal::Finish(bool keep)
{
    bool whole = true;
    if (keep) {
        // Only what still is the old file or the step's own new file goes.
        for (const Step& step : m_steps) {
            if (!step.backup.empty())
                whole = RemoveMade(step.backup, {step.old}, true) && whole;
            if (!step.temp.empty())
                whole = RemoveMade(step.temp, step.made, true) && whole;
        }
    } else {
        for (std::size_t k = m_steps.size(); k > m_adopted; --k)
            whole = TakeBack(m_steps[k - 1]) && whole;
    }
    // What was changed reaches the disk before the journal that could take it back goes.
    if (m_lockFd >= 0 || m_fd >= 0)
        ::syncfs(m_lockFd >= 0 ? m_lockFd : m_fd);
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
    return RemoveJournal();
}

bool CMoveJournal::Undo() { return Finish(false); }

void CMoveJournal::Keep() { Finish(true); }

bool CMoveJournal::Read(const std::string& text, bool& committed)
{
    RecordReader reader(text);
    const std::string path = Full(kFileName);
    const auto refuse = [&](const char* why) {
        m_error = path + " " + why + ", left alone";
        platform::LogWriteln(TRUE, L"CMoveJournal::Recover : %hs", m_error.c_str());
        m_steps.clear();
        return false;
    };
    if (!reader.Line(kHeader))
        return refuse("is not a journal of this program");
    committed = false;
    std::size_t records = 0;
    while (!committed) {
        if (++records > kMaxRecords)
            return refuse("holds more records than an update writes");
        m_wholeBytes = reader.At();
        if (reader.CutShort())
            break;  // nothing after the last whole record was acted on
        const std::optional<char> kind = reader.Kind();
        std::optional<std::string> a, b, c;
        std::optional<Identity> id;
        bool read = false;
        switch (kind.value_or('\0')) {
        case 'C': committed = read = reader.End(); break;
        case 'W': read = reader.End(); break;
        case 'F': read = (a = reader.Path()) && reader.End(); break;
        case 'A': read = (a = reader.Path()) && (c = reader.Path()) && reader.End(); break;
        case 'R':
            read = (a = reader.Path()) && (b = reader.Path()) && (c = reader.Path()) && (id = reader.Id()) &&
                   reader.End();
            break;
        case 'I': read = (id = reader.Id()) && reader.End() && !m_steps.empty(); break;
        default: break;
        }
        if (!read)
            return refuse("holds a record this program does not write");
        if (*kind == 'C') {
            m_wholeBytes = reader.At();
            break;
        }
        if (*kind == 'W') {
            m_adopted = m_steps.size();
            continue;
        }
        if (*kind == 'I') {
            m_steps.back().made.push_back(*id);
            continue;
        }
        Step step{static_cast<Change>(*kind), *a, b.value_or(""), c.value_or(""), id.value_or(Identity{}), {}};
        // Only names inside the install folder are ever touched.
        for (const std::string* name : {&step.path, &step.backup, &step.temp}) {
            const bool named = name == &step.path || (name == &step.temp && *kind != 'F') || *kind == 'R';
            if (named && (!platform::IsContainedPath(std::string_view(*name)) || name->find('\\') != std::string::npos ||
                           *name == kFileName))
                return refuse("names a file outside the install folder");
        }
        m_steps.push_back(std::move(step));
    }
    return true;
}

CMoveJournal::Recovery CMoveJournal::FinishEarlier(unsigned waitMs)
{
    m_damaged.clear();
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
    const std::string path = Full(kFileName);
    m_fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        if (errno == ENOENT)
            return Recovery::Nothing;
        if (errno == ELOOP) {
            m_error = path + " is a link, not a journal of this program, left alone";
            platform::LogWriteln(TRUE, L"CMoveJournal::Recover : %hs", m_error.c_str());
            return Recovery::Failed;
        }
        Fail(path + " does not open, left alone", errno);
        platform::LogWriteln(TRUE, L"CMoveJournal::Recover : %hs", m_error.c_str());
        return Recovery::Failed;
    }
    struct stat info {};
    if (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxJournalBytes) {
        m_error = path + " is not a journal of this program, left alone";
        platform::LogWriteln(TRUE, L"CMoveJournal::Recover : %hs", m_error.c_str());
        ::close(m_fd);
        m_fd = -1;
        return Recovery::Failed;
    }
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
    if (done != text.size()) {
        m_error = path + " does not read whole, left alone";
        platform::LogWriteln(TRUE, L"CMoveJournal::Recover : %hs", m_error.c_str());
        return Recovery::Failed;
    }
    const std::string header = std::string(kHeader) + "\n";
    if (text.size() < header.size() && header.compare(0, text.size(), text) == 0) {
        // Cut short while its first line was written, before anything moved.
        return RemoveJournal() ? Recovery::TakenBack : Recovery::Failed;
    }
    bool committed = false;
    if (!Read(text, committed))
        return Recovery::Failed;
    if (!committed) {
        // Taken back only when every old file can come back; an update already gone
        // forward over a damaged one never goes back past that point.
        m_damaged = Lost();
        if (m_adopted > 0 || !m_damaged.empty()) {
            if (m_adopted > 0) {
                // The update that went forward over it is taken back to where it began.
                for (std::size_t k = m_steps.size(); k > m_adopted; --k)
                    TakeBack(m_steps[k - 1]);
                m_adopted = 0;
                m_damaged = Lost();
            }
            std::string names;
            for (const std::string& file : m_damaged)
                names += (names.empty() ? "" : ", ") + file;
            m_error = "the install " + m_install + " is damaged: an update was cut short and its old files cannot "
                      "all come back (" + names + "); the next update goes forward over it";
            platform::LogWriteln(TRUE, L"CMoveJournal::Recover : %hs", m_error.c_str());
            return Recovery::Damaged;
        }
    }
    platform::LogWriteln(TRUE, L"CMoveJournal::Recover : an update of %hs was cut short after %d recorded changes; it is %hs",
                         m_install.c_str(), static_cast<int>(m_steps.size()), committed ? "kept" : "taken back");
    if (!Finish(committed)) {
        m_error = "an update of " + m_install + " cut short could not be finished (see the log)";
        return Recovery::Failed;
    }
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
