#include "quillpad/KeptEssays.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/FileOps.h"
#include "platform/ModuleLog.h"
#include "platform/PathText.h"
#include "platform/TextCodec.h"

namespace {

constexpr wchar_t kListName[] = L"unsent-essays.txt";
constexpr wchar_t kListLockName[] = L"unsent-essays.lock";
constexpr wchar_t kPresenceName[] = L"board.lock";
constexpr qint64 kMaxListBytes = 1024 * 1024;

QString Q(const std::wstring& text) { return QString::fromStdWString(text); }

// An exclusive lock on a lock file for the time of one read and write of the list.
class ListLock {
public:
    explicit ListLock(const std::wstring& work)
    {
        m_fd = ::open(platform::ToUtf8(work + L"/" + kListLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0 && ::flock(m_fd, LOCK_EX) != 0) {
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

bool WriteList(const std::wstring& work, const std::vector<KeptEssay>& kept)
{
    const QString path = Q(work + L"/" + kListName);
    if (kept.empty())
        return QFile::remove(path) || !QFile::exists(path);
    QByteArray bytes;
    for (const KeptEssay& essay : kept)
        bytes += Q(essay.userId + L"\t" + essay.path + L"\t").toUtf8() + QByteArray::fromStdString(essay.serverDigest) +
                 '\n';
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit() && platform::MakeFilePrivate(platform::ToUtf8(work + L"/" + kListName));
}

// Whether `path` names a file below `folder` (no step out of it) that is no link.
bool LiesIn(const std::wstring& folder, const std::wstring& path)
{
    const std::wstring prefix = folder + L"/";
    std::error_code error;
    return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 &&
           platform::IsContainedPath(std::wstring_view(path).substr(prefix.size())) &&
           std::filesystem::symlink_status(platform::ToUtf8(path), error).type() != std::filesystem::file_type::symlink;
}

template <typename Change>
bool ChangeList(const std::wstring& work, Change change)
{
    if (work.empty())
        return false;
    ListLock lock(work);
    if (!lock.Held())
        return false;
    std::optional<std::vector<KeptEssay>> kept = ReadKeptEssays(work);
    if (!kept)
        return false;
    change(*kept);
    return WriteList(work, *kept);
}

}  // namespace

std::optional<std::vector<KeptEssay>> ReadKeptEssays(const std::wstring& work)
{
    std::vector<KeptEssay> kept;
    if (work.empty())
        return std::nullopt;
    QFile file(Q(work + L"/" + kListName));
    if (!file.exists())
        return kept;
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxListBytes)
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (bytes.size() != file.size())
        return std::nullopt;
    for (const QString& line : QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if ((fields.size() != 2 && fields.size() != 3) || fields[1].isEmpty())
            continue;
        // The list names only the board's own copies in its work folder: an entry of
        // any other file (a hand-edited or old list) is never stored, kept or deleted.
        const std::wstring path = fields[1].toStdWString();
        if (!LiesIn(work, path)) {
            platform::LogWriteln(FALSE, L"ReadKeptEssays => dropped, not in the work folder %s: %s", work.c_str(),
                                 path.c_str());
            continue;
        }
        kept.push_back({fields[0].toStdWString(), path, fields.size() == 3 ? fields[2].toStdString() : std::string()});
    }
    return kept;
}

bool KeepEssay(const std::wstring& work, const KeptEssay& essay)
{
    return ChangeList(work, [&](std::vector<KeptEssay>& kept) {
        std::erase_if(kept, [&](const KeptEssay& other) { return other.path == essay.path; });
        kept.push_back(essay);
    });
}

bool ForgetEssay(const std::wstring& work, const std::wstring& path)
{
    return ChangeList(work, [&](std::vector<KeptEssay>& kept) {
        std::erase_if(kept, [&](const KeptEssay& other) { return other.path == path; });
    });
}

std::string FileDigest(const std::wstring& path)
{
    QFile file(Q(path));
    if (!file.open(QIODevice::ReadOnly))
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

namespace {

// The processes that hold a flock on the file open as `fd`, as /proc/locks names them:
// "프로세스 4242 (quillpadhost)"; empty when none can be named.
std::wstring FlockHolders(int fd)
{
    struct stat st{};
    if (::fstat(fd, &st) != 0)
        return {};
    std::ifstream locks("/proc/locks");
    std::string text;
    for (std::string line; std::getline(locks, line);) {
        // "1: FLOCK  ADVISORY  WRITE 4242 08:01:1234 0 EOF"
        std::istringstream words(line);
        std::string number, kind, mode, access, pid, file;
        if (!(words >> number >> kind >> mode >> access >> pid >> file) || kind != "FLOCK")
            continue;
        unsigned major = 0, minor = 0;
        unsigned long long inode = 0;
        if (std::sscanf(file.c_str(), "%x:%x:%llu", &major, &minor, &inode) != 3 || inode != st.st_ino ||
            major != ::major(st.st_dev) || minor != ::minor(st.st_dev))
            continue;
        std::string name;
        std::getline(std::ifstream("/proc/" + pid + "/comm"), name);
        text += (text.empty() ? "" : ", ") + std::string("프로세스 ") + pid + (name.empty() ? "" : " (" + name + ")");
    }
    return platform::FromUtf8(text);
}

}  // namespace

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
        int locked = -1;
        while ((locked = ::flock(fd, LOCK_SH | LOCK_NB)) != 0 && (errno == EWOULDBLOCK || errno == EINTR) &&
               std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (locked != 0) {
            if (errno == EWOULDBLOCK) {
                m_heldBy = FlockHolders(fd);
                if (m_heldBy.empty())
                    m_heldBy = L"다른 프로그램";
            }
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
