#include "quillpad/KeptEssays.h"

#include <QCryptographicHash>
#include <QFile>
#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/FileLockWait.h"
#include "platform/FileOps.h"
#include "platform/ModuleLog.h"
#include "platform/PathText.h"
#include "platform/TextCodec.h"
#include "platform/ui/RegularQFile.h"

namespace {

constexpr wchar_t kListName[] = L"unsent-essays.txt";
constexpr wchar_t kListLockName[] = L"unsent-essays.lock";
constexpr wchar_t kApartPrefix[] = L"unsent-essays.apart-";
constexpr wchar_t kPresenceName[] = L"board.lock";
constexpr qint64 kMaxListBytes = 1024 * 1024;

QString Q(const std::wstring& text) { return QString::fromStdWString(text); }

// The holder of a list's lock that kept it past the bound, by work folder: a run waits on
// a stuck holder once, then only looks whether it let go (and says nothing more).
std::map<std::wstring, std::wstring>& StuckHolders()
{
    static std::map<std::wstring, std::wstring> stuck;
    return stuck;
}

// An exclusive lock on a lock file for the time of one read and write of the list. A
// board writes the list in moments; one that keeps the lock past the bound hung while
// it held it: the change is not made, and `heldBy` names the holder. A holder found
// stuck is not waited on again in this run.
class ListLock {
public:
    ListLock(const std::wstring& work, std::wstring* heldBy)
    {
        const std::string path = platform::ToUtf8(work + L"/" + kListLockName);
        m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
        if (m_fd < 0) {
            platform::LogWriteln(FALSE, L"KeptEssays => the list's lock %s does not open: %s",
                                 platform::FromUtf8(path).c_str(), platform::FromUtf8(std::strerror(errno)).c_str());
            return;
        }
        auto& stuck = StuckHolders();
        const auto known = stuck.find(work);
        if (known != stuck.end()) {
            if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
                stuck.erase(known);
                return;
            }
            if (heldBy)
                *heldBy = known->second;
            ::close(m_fd);
            m_fd = -1;
            return;
        }
        std::wstring holders;
        if (!platform::FlockWithin(m_fd, LOCK_EX, BoardPresence::WaitBound(), &holders)) {
            const int error = errno;
            platform::LogWriteln(FALSE, L"KeptEssays => the list's lock %s is not had: %s",
                                 platform::FromUtf8(path).c_str(),
                                 error == EWOULDBLOCK ? (L"held past its bound by " + holders).c_str()
                                                      : platform::FromUtf8(std::strerror(error)).c_str());
            if (error == EWOULDBLOCK) {
                stuck[work] = holders;
                if (heldBy)
                    *heldBy = holders;
            }
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~ListLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ListLock(const ListLock&) = delete;
    ListLock& operator=(const ListLock&) = delete;
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

QByteArray ListBytes(const std::vector<KeptEssay>& kept)
{
    QByteArray bytes;
    for (const KeptEssay& essay : kept)
        bytes += Q(essay.userId + L"\t" + essay.path + L"\t").toUtf8() + QByteArray::fromStdString(essay.serverDigest) +
                 '\n';
    return bytes;
}

bool WriteWhole(const std::wstring& path, const QByteArray& bytes)
{
    QSaveFile file(Q(path));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit() && platform::MakeFilePrivate(platform::ToUtf8(path));
}

bool WriteList(const std::wstring& work, const std::vector<KeptEssay>& kept)
{
    const QString path = Q(work + L"/" + kListName);
    if (kept.empty())
        return QFile::remove(path) || !QFile::exists(path);
    return WriteWhole(work + L"/" + kListName, ListBytes(kept));
}

// Whether a name in the work folder is a kept-apart record: "<prefix><pid>-<n>.txt".
bool IsApartRecord(const QString& name)
{
    static const QRegularExpression form(QStringLiteral("^unsent-essays\\.apart-[0-9]+-[0-9]+\\.txt$"));
    return form.match(name).hasMatch();
}

// Writes `essay` as a record of its own beside the list, for the next change of the list
// to take in: a file no other process writes (its name holds this process and a count,
// and it is written once, whole), so it needs no lock.
bool WriteApart(const std::wstring& work, const KeptEssay& essay)
{
    static std::atomic<unsigned> count{0};
    const std::wstring path = work + L"/" + kApartPrefix + std::to_wstring(::getpid()) + L"-" +
                              std::to_wstring(++count) + L".txt";
    if (WriteWhole(path, ListBytes({essay})))
        return true;
    platform::LogWriteln(FALSE, L"KeptEssays => %s could not be kept apart either in %s", essay.path.c_str(),
                         path.c_str());
    return false;
}

// Whether `path` is written as a name below `folder`, with no step out of it.
bool NamedIn(const std::wstring& folder, const std::wstring& path)
{
    const std::wstring prefix = folder + L"/";
    return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 &&
           platform::IsContainedPath(std::wstring_view(path).substr(prefix.size()));
}

// Whether `path` names a file of this account's own in `folder`, reached through no
// link: each folder on the way down from `folder` is opened without following a link,
// and the file is no link, has no other name (a hard link to a file elsewhere, whose
// text would be offered and sent as this board's) and is this account's. A name that is
// not there passes: there is nothing to offer of it.
bool LiesIn(const std::wstring& folder, const std::wstring& path)
{
    if (!NamedIn(folder, path))
        return false;
    const std::string below = platform::ToUtf8(path.substr(folder.size() + 1));
    int at = ::open(platform::ToUtf8(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (at < 0)
        return errno == ENOENT;
    std::size_t start = 0;
    for (std::size_t slash; (slash = below.find('/', start)) != std::string::npos; start = slash + 1) {
        const int next =
            ::openat(at, below.substr(start, slash - start).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int error = errno;
        ::close(at);
        if (next < 0)
            return error == ENOENT;
        at = next;
    }
    struct stat st{};
    const int found = ::fstatat(at, below.c_str() + start, &st, AT_SYMLINK_NOFOLLOW);
    const int error = errno;
    ::close(at);
    if (found != 0)
        return error == ENOENT;
    return S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == ::geteuid();
}

// Reads the entries of one list file into `kept`, an entry replacing an earlier one of its
// path; false when the file is there and cannot be read. `offered`: see ReadList.
bool ReadListFile(const std::wstring& work, const QString& name, bool offered, std::vector<KeptEssay>& kept)
{
    QFile file(Q(work) + QLatin1Char('/') + name);
    if (!file.exists())
        return true;
    if (!platform::OpenRegularForReading(file) || file.size() > kMaxListBytes)
        return false;
    const QByteArray bytes = file.readAll();
    if (bytes.size() != file.size())
        return false;
    for (const QString& line : QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if ((fields.size() != 2 && fields.size() != 3) || fields[1].isEmpty())
            continue;
        // The list names only the board's own copies in its work folder: an entry of
        // any other file (a hand-edited or old list, a planted link) is never offered,
        // kept or deleted.
        const std::wstring path = fields[1].toStdWString();
        if (!(offered ? LiesIn(work, path) : NamedIn(work, path))) {
            platform::LogWriteln(FALSE, L"ReadKeptEssays => dropped, not a file of its own in the work folder %s: %s",
                                 work.c_str(), path.c_str());
            continue;
        }
        std::erase_if(kept, [&](const KeptEssay& other) { return other.path == path; });
        kept.push_back({fields[0].toStdWString(), path, fields.size() == 3 ? fields[2].toStdString() : std::string()});
    }
    return true;
}

struct ListRead {
    std::vector<KeptEssay> kept;
    QStringList apart;  // the kept-apart records read, in their order
};

// The list's entries as written, each named below `work`, with the records kept apart
// beside it (taken in after the list, in their order); nullopt when one is there and
// cannot be read. `offered`: only those that LiesIn, for what is offered, kept or
// deleted; a change of the list keeps every entry that names a place in the folder, so
// that a file seen for a moment with a second name (a conversion's staged link) does
// not lose its entry.
std::optional<ListRead> ReadList(const std::wstring& work, bool offered)
{
    ListRead read;
    if (work.empty())
        return std::nullopt;
    if (!ReadListFile(work, Q(kListName), offered, read.kept))
        return std::nullopt;
    for (const QString& name : QDir(Q(work)).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        if (!IsApartRecord(name))
            continue;
        if (!ReadListFile(work, name, offered, read.kept))
            return std::nullopt;
        read.apart.push_back(name);
    }
    return read;
}

// Reads the list (with what was kept apart) under its lock, changes it and writes it
// whole; the kept-apart records it took in go only once the list holding them is written.
template <typename Change>
bool ChangeList(const std::wstring& work, std::wstring* heldBy, Change change)
{
    if (heldBy)
        heldBy->clear();
    if (work.empty())
        return false;
    ListLock lock(work, heldBy);
    if (!lock.Held())
        return false;
    std::optional<ListRead> read = ReadList(work, false);
    if (!read)
        return false;
    if (!change(read->kept))
        return true;
    if (!WriteList(work, read->kept))
        return false;
    for (const QString& name : read->apart)
        QFile::remove(Q(work) + QLatin1Char('/') + name);
    return true;
}

}  // namespace

std::optional<std::vector<KeptEssay>> ReadKeptEssays(const std::wstring& work)
{
    std::optional<ListRead> read = ReadList(work, true);
    if (!read)
        return std::nullopt;
    return std::move(read->kept);
}

KeptWhere KeepEssay(const std::wstring& work, const KeptEssay& essay, std::wstring* heldBy)
{
    const bool listed = ChangeList(work, heldBy, [&](std::vector<KeptEssay>& kept) {
        std::erase_if(kept, [&](const KeptEssay& other) { return other.path == essay.path; });
        kept.push_back(essay);
        return true;
    });
    if (listed)
        return KeptWhere::kListed;
    // The list could not take it (its lock held past its bound, or the list unreadable):
    // the entry is kept apart, and the next change of the list takes it in.
    return !work.empty() && WriteApart(work, essay) ? KeptWhere::kApart : KeptWhere::kNowhere;
}

bool ForgetEssay(const std::wstring& work, const std::wstring& path, std::wstring* heldBy)
{
    return ChangeList(work, heldBy, [&](std::vector<KeptEssay>& kept) {
        std::erase_if(kept, [&](const KeptEssay& other) { return other.path == path; });
        return true;
    });
}

bool RemoveUnlisted(const std::wstring& work, const std::vector<std::wstring>& candidates,
                    const std::function<bool(const std::wstring& path)>& spent, std::wstring* heldBy)
{
    bool ran = false;
    bool read = true;
    // Under the list's lock, the list and what was kept apart are read again right before
    // each file goes, and the file is looked at again: an essay another board listed or
    // wrote meanwhile stays. The list is not written.
    ChangeList(work, heldBy, [&](std::vector<KeptEssay>&) {
        ran = true;
        for (const std::wstring& path : candidates) {
            const std::optional<ListRead> now = ReadList(work, false);
            if (!now) {
                read = false;
                break;
            }
            const bool listed = std::any_of(now->kept.begin(), now->kept.end(),
                                            [&](const KeptEssay& essay) { return essay.path == path; });
            if (!listed && spent(path))
                QFile::remove(Q(path));
        }
        return false;
    });
    return ran && read;
}

std::string FileDigest(const std::wstring& path)
{
    QFile file(Q(path));
    if (!platform::OpenRegularForReading(file))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {};
    return hash.result().toHex().toStdString();
}

BoardPresence::~BoardPresence() { Leave(); }

std::chrono::milliseconds BoardPresence::WaitBound()
{
    const char* value = std::getenv("VARSK_BOARD_LOCK_WAIT_MS");
    char* end = nullptr;
    const unsigned long long ms = value && *value ? std::strtoull(value, &end, 10) : 0;
    if (!value || !*value || !end || *end != '\0')
        return std::chrono::seconds(10);
    return std::chrono::milliseconds(std::min<unsigned long long>(ms, 600000));
}

bool BoardPresence::Enter(const std::wstring& work, std::chrono::milliseconds bound)
{
    Leave();
    m_heldBy.clear();
    m_path = work + L"/" + kPresenceName;
    const std::string path = platform::ToUtf8(m_path);
    const auto giveUp = std::chrono::steady_clock::now() + bound;
    // A board that clears the folder removes the lock file while it holds it alone: the
    // lock taken on a file that is gone is taken again on the new one.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        // Waited on in short steps up to the bound: one that clears lets go in moments.
        const auto left = std::max(giveUp - std::chrono::steady_clock::now(), std::chrono::steady_clock::duration(0));
        std::wstring holders;
        if (!platform::FlockWithin(fd, LOCK_SH, std::chrono::ceil<std::chrono::milliseconds>(left), &holders)) {
            if (errno == EWOULDBLOCK)
                m_heldBy = holders;
            ::close(fd);
            return false;
        }
        struct stat held{};
        struct stat named{};
        if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
            held.st_dev == named.st_dev) {
            m_fd = fd;
            m_folder = work;
            return true;
        }
        ::close(fd);
    }
    return false;
}

bool BoardPresence::Alone()
{
    if (m_fd < 0)
        return false;
    if (!m_alone)
        m_alone = ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
    return m_alone;
}

void BoardPresence::Leave()
{
    if (m_fd < 0)
        return;
    if (m_alone)
        ::unlink(platform::ToUtf8(m_path).c_str());
    ::close(m_fd);
    m_fd = -1;
    m_alone = false;
    m_folder.clear();
}
