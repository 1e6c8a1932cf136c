#include "freshet/MoveJournal.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "freshet/SafeTarget.h"
#include "platform/FileOps.h"
#include "platform/ModuleLog.h"
#include "platform/PathText.h"

namespace {

// A journal larger than this is not one this program wrote.
constexpr off_t kMaxJournalBytes = 64 << 20;

long g_stopAfter = 0;

void Stepped()
{
    static long steps = 0;
    if (g_stopAfter > 0 && ++steps == g_stopAfter)
        ::raise(SIGKILL);
}

std::string Field(const std::string& text) { return " " + std::to_string(text.size()) + ":" + text; }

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

// Reads the records after the header line; a record cut short or not understood ends
// the journal (it was never acted on). `committed` when the commit record is there.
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
    std::optional<char> Kind()
    {
        if (m_at + 1 >= m_text.size())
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
    const char* value = std::getenv("VARSK_FRESHET_STOP_AFTER_STEP");
    g_stopAfter = value ? std::atol(value) : 0L;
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
}

std::string CMoveJournal::Full(const std::string& relative) const { return m_install + "/" + relative; }

bool CMoveJournal::Fail(const std::string& what, int error)
{
    m_error = what + ": " + std::strerror(error);
    return false;
}

bool CMoveJournal::Begin()
{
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

bool CMoveJournal::Note(const std::string& record)
{
    if (m_fd < 0)
        return Fail("no journal", EBADF);
    if (!WriteAll(m_fd, record + "\n") || ::fdatasync(m_fd) != 0)
        return Fail("the journal cannot be written", errno);
    Stepped();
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
    std::string made;
    return freshet::WalkDown(m_install, relative, [&](const std::string& path) {
        const std::string level = path.substr(m_install.size() + 1);
        struct stat info {};
        if (::lstat(path.c_str(), &info) == 0)
            return S_ISDIR(info.st_mode) || Fail(level + " is not a folder", ENOTDIR);
        if (errno != ENOENT)
            return Fail(level + " cannot be looked at", errno);
        if (!Note("F" + Field(level)))
            return false;
        m_steps.push_back({Change::Folder, level, {}, {}});
        if (::mkdir(path.c_str(), 0755) != 0)
            return Fail("the folder " + level + " cannot be made", errno);
        Stepped();
        return true;
    });
}

bool CMoveJournal::Replace(const std::string& relative, const std::function<bool(const std::string& temp)>& put)
{
    const std::string dest = Full(relative);
    struct stat info {};
    const bool exists = ::lstat(dest.c_str(), &info) == 0;
    if (!exists && errno != ENOENT)
        return Fail(relative + " cannot be looked at", errno);
    if (exists && S_ISDIR(info.st_mode))
        return Fail(relative + " is a folder", EISDIR);
    Step step{exists ? Change::Replaced : Change::Added, relative, {}, {}};
    if (!FreeName(relative, ".freshet-new", step.temp) || (exists && !FreeName(relative, ".freshet-old", step.backup)))
        return false;
    if (!Note(exists ? "R" + Field(relative) + Field(step.backup) + Field(step.temp)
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
    if (!put(Full(step.temp)))
        return Fail(relative + " cannot be put in place", errno);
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

bool CMoveJournal::TakeBack(const Step& step)
{
    const std::string path = Full(step.path);
    const std::size_t slash = step.path.rfind('/');
    if (freshet::LeadsThroughLink(m_install, slash == std::string::npos ? "" : step.path.substr(0, slash))) {
        platform::LogWriteln(TRUE, L"CMoveJournal : %hs leads through a link, left alone", step.path.c_str());
        return true;
    }
    bool ok = true;
    switch (step.change) {
    case Change::Folder:
        // A folder that has come to hold files of someone else stays with them.
        ok = ::rmdir(path.c_str()) == 0 || errno == ENOENT || errno == ENOTEMPTY;
        break;
    case Change::Added:
        ok = ::unlink(path.c_str()) == 0 || errno == ENOENT;
        break;
    case Change::Replaced: {
        struct stat old {}, now {};
        const std::string backup = Full(step.backup);
        if (::lstat(backup.c_str(), &old) != 0) {
            // Never made: the old file is where it was.
            ok = errno == ENOENT;
        } else if (::lstat(path.c_str(), &now) == 0 && now.st_dev == old.st_dev && now.st_ino == old.st_ino) {
            // The backup is a second link to the file still in place.
            ok = ::unlink(backup.c_str()) == 0;
        } else {
            ok = ::rename(backup.c_str(), path.c_str()) == 0;
        }
        break;
    }
    }
    if (!ok) {
        platform::LogWriteln(TRUE, L"CMoveJournal : %hs cannot be put back (%hs)", step.path.c_str(),
                             std::strerror(errno));
        return false;
    }
    Stepped();
    if (!step.temp.empty() && ::unlink(Full(step.temp).c_str()) == 0)
        Stepped();
    return true;
}

bool CMoveJournal::Discard(const std::string& relative, std::size_t after)
{
    // A later step that put a listed file under this name made it that file.
    for (std::size_t k = after + 1; k < m_steps.size(); ++k) {
        if (m_steps[k].path == relative)
            return true;
    }
    if (freshet::LeadsThroughLink(m_install, relative))
        return true;
    if (::unlink(Full(relative).c_str()) == 0) {
        Stepped();
        return true;
    }
    if (errno == ENOENT)
        return true;
    platform::LogWriteln(TRUE, L"CMoveJournal : %hs cannot be removed (%hs)", relative.c_str(), std::strerror(errno));
    return false;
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
        for (std::size_t k = 0; k < m_steps.size(); ++k) {
            for (const std::string* name : {&m_steps[k].backup, &m_steps[k].temp}) {
                if (!name->empty())
                    whole = Discard(*name, k) && whole;
            }
        }
    } else {
        for (auto step = m_steps.rbegin(); step != m_steps.rend(); ++step)
            whole = TakeBack(*step) && whole;
    }
    m_steps.clear();
    // What was changed reaches the disk before the journal that could take it back goes.
    if (m_fd >= 0)
        ::syncfs(m_fd);
    if (!whole) {
        platform::LogWriteln(TRUE, L"CMoveJournal : the journal %hs/%hs stays for the next start", m_install.c_str(),
                             kFileName);
        return false;
    }
    return RemoveJournal();
}

void CMoveJournal::Undo() { Finish(false); }

void CMoveJournal::Keep() { Finish(true); }

CMoveJournal::Recovery CMoveJournal::Recover(const std::string& installFolder)
{
    CMoveJournal journal(installFolder);
    const std::string path = journal.Full(kFileName);
    journal.m_fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (journal.m_fd < 0) {
        if (errno == ENOENT)
            return Recovery::Nothing;
        platform::LogWriteln(TRUE, L"CMoveJournal::Recover : %hs does not open (%hs)", path.c_str(),
                             std::strerror(errno));
        return Recovery::Failed;
    }
    struct stat info {};
    if (::fstat(journal.m_fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxJournalBytes) {
        platform::LogWriteln(TRUE, L"CMoveJournal::Recover : %hs is not a journal of this program, left alone",
                             path.c_str());
        return Recovery::Failed;
    }
    std::string text(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::read(journal.m_fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    if (done != text.size()) {
        platform::LogWriteln(TRUE, L"CMoveJournal::Recover : %hs does not read", path.c_str());
        return Recovery::Failed;
    }
    RecordReader reader(text);
    const std::string header = std::string(kHeader) + "\n";
    if (text.size() < header.size() && header.compare(0, text.size(), text) == 0) {
        // Cut short while its first line was written, before anything moved.
        return journal.RemoveJournal() ? Recovery::TakenBack : Recovery::Failed;
    }
    if (!reader.Line(kHeader)) {
        platform::LogWriteln(TRUE, L"CMoveJournal::Recover : %hs is not a journal of this program, left alone",
                             path.c_str());
        return Recovery::Failed;
    }
    bool committed = false;
    while (!committed) {
        const std::optional<char> kind = reader.Kind();
        if (!kind)
            break;
        Step step{static_cast<Change>(*kind), {}, {}, {}};
        std::optional<std::string> a, b, c;
        bool read = false;
        switch (*kind) {
        case 'C': committed = reader.End(); read = true; break;
        case 'F': read = (a = reader.Path()) && reader.End(); break;
        case 'A': read = (a = reader.Path()) && (c = reader.Path()) && reader.End(); break;
        case 'R': read = (a = reader.Path()) && (b = reader.Path()) && (c = reader.Path()) && reader.End(); break;
        default: break;
        }
        if (!read || committed)
            break;
        step.path = *a;
        step.backup = b.value_or("");
        step.temp = c.value_or("");
        // Only names inside the install folder are ever touched.
        for (const std::string* name : {&step.path, &step.backup, &step.temp}) {
            if (!name->empty() && !platform::IsContainedPath(std::string_view(*name)))
                read = false;
        }
        if (!read)
            break;
        journal.m_steps.push_back(std::move(step));
    }
    platform::LogWriteln(TRUE, L"CMoveJournal::Recover : an update of %hs was cut short after %d recorded changes; it is %hs",
                         journal.m_install.c_str(), static_cast<int>(journal.m_steps.size()),
                         committed ? "kept" : "taken back");
    if (!journal.Finish(committed))
        return Recovery::Failed;
    return committed ? Recovery::Kept : Recovery::TakenBack;
}
