#include "freshet/Patcher.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <filesystem>
#include <set>
#include <algorithm>

#include "freshet/ListedFiles.h"
#include "freshet/UnzipMove.h"
#include "freshet/XmlFileList.h"
#include "platform/FileOps.h"
#include "platform/ModuleLog.h"
#include "platform/PathText.h"
#include "platform/TextCodec.h"

CPatcher::CPatcher() = default;

CPatcher::~CPatcher()
{
    m_unzipper.SetStop(true);
    JoinWorker();
    CloseArchive();
}

void CPatcher::JoinWorker()
{
    if (m_worker.joinable())
        m_worker.join();
}

void CPatcher::SetCallback(UnzipCallback callback, void* user)
{
    m_callback = callback;
    m_user = user;
}

int CPatcher::Patch(const wchar_t* filePath)
{
    // The archive is opened once, not through a link: what is read for its digest is
    // what is unpacked, whatever is renamed into its place meanwhile. Without waiting: a
    // pipe in its place is refused as not a regular file (Patch below), not waited on.
    const std::string path = platform::ToUtf8(filePath ? filePath : L"");
    const int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const int count = Patch(fd, filePath);
    if (fd >= 0)
        ::close(fd);
    return count;
}

int CPatcher::Patch(int fd, const wchar_t* filePath)
{
    m_filePath = filePath ? filePath : L"";
    platform::LogWriteln(TRUE, L"CPatcher::Patch : lpFilePath=%s", m_filePath.c_str());
    // A worker of an earlier, stopped run must be gone before the unzipper is reused.
    m_unzipper.SetStop(true);
    JoinWorker();
    CloseArchive();
    m_seal = {};
    m_refusal.clear();
    m_unzipper.SetCallback(m_callback, m_user);
    m_unzipper.SetKeepProgramBits(m_programsAllowed);
    m_unzipper.SetStop(false);
    m_archiveFd = fd < 0 ? -1 : ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    struct stat info {};
    if (m_archiveFd < 0 || ::fstat(m_archiveFd, &info) != 0 || !S_ISREG(info.st_mode) ||
        !m_unzipper.Open(("/proc/self/fd/" + std::to_string(m_archiveFd)).c_str())) {
        CloseArchive();
        return 0;
    }
    m_unzipper.SetOutputFolder(m_outputFolder.empty() ? platform::ToUtf8(UnpackFolderOf(m_filePath)) : m_outputFolder);
    const int count = m_unzipper.GetFileCount();
    m_done.Reset();
    m_started.Reset();
    m_running = true;
    m_worker = std::thread(&CPatcher::ThreadUnzip, this);
    // The caller goes on once the worker is under way; kStartWaitMs is only the most
    // it waits for that.
    m_started.Wait(kStartWaitMs);
    return count;
}

void CPatcher::SetPatchStop()
{
    if (!m_running)
        return;
    platform::LogWriteln(TRUE, L"CPatcher::SetPatchStop : 1");
    m_unzipper.SetStop(true);
    platform::LogWriteln(TRUE, L"CPatcher::SetPatchStop : 2");
}

bool CPatcher::Fits(const std::vector<const ArchiveEntry*>& entries, std::uint64_t limit, const std::string& folder)
{
    std::uint64_t total = 0;
    for (const ArchiveEntry* entry : entries) {
        if (entry->size > limit) {
            platform::LogWriteln(TRUE, L"CPatcher::ThreadUnzip : entry %hs of %llu bytes refused",
                                 entry->rawName.c_str(), static_cast<unsigned long long>(entry->size));
            return false;
        }
        total += entry->size;
    }
    platform::CreateFolderChain(folder);
    struct statvfs disk {};
    if (::statvfs(folder.c_str(), &disk) != 0)
        return false;
    const std::uint64_t free = static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize;
    if (total > free) {
        platform::LogWriteln(TRUE, L"CPatcher::ThreadUnzip : %llu bytes to unpack, %llu free: refused",
                             static_cast<unsigned long long>(total), static_cast<unsigned long long>(free));
        return false;
    }
    return true;
}

bool CPatcher::UnzipListed()
{
    const std::vector<ArchiveEntry> entries = m_unzipper.ListEntries();
    const std::string folder = m_unzipper.GetOutputFolder();
    std::vector<const ArchiveEntry*> lists;
    for (const std::wstring& listName : m_listNames) {
        // An update without one of its lists cannot be checked afterwards: it would
        // count as installed whatever it put in place. Of two lists of one name, the one
        // checked here need not be the one unpacked.
        const ArchiveEntry* found = nullptr;
        const ListedState state = FindListed(entries, platform::ToUtf8(listName), &found);
        if (state != ListedState::File) {
            platform::LogWriteln(TRUE, L"CPatcher::ThreadUnzip : %s", DescribeListed(state, listName, L"").c_str());
            return false;
        }
        lists.push_back(found);
    }
    if (!Fits(lists, kMaxListBytes, folder))
        return false;
    for (const ArchiveEntry* list : lists) {
        if (!m_unzipper.UnzipEntry(*list))
            return false;
        if (m_unzipper.IsStopped())
            return true;
    }

    CListedFiles listed;
    std::wstring refusal;
    for (const ArchiveEntry* list : lists) {
        const std::string path = folder + "/" + list->name;
        const std::wstring listName = platform::FromUtf8(list->name);
        const bool read = ReadFileList(path, [&](const FileListEntry& file) {
            if (!refusal.empty())
                return;
            if (const std::optional<std::wstring> why = listed.Refusal(file, listName))
                refusal = *why;
            else
                listed.Add(file, listName);
        });
        // The version is what the installed list is checked against after the move.
        if (!read || ReadListVersion(path).empty()) {
            platform::LogWriteln(TRUE, L"CPatcher::ThreadUnzip : the list %hs is unreadable or has no version",
                                 list->name.c_str());
            return false;
        }
    }
    // Every file a list names must come with the archive, once and as a file, or the
    // lists would claim a version whose files were never installed; and each list must
    // install itself where the installed version is read.
    if (refusal.empty())
        refusal = listed.CheckArchive(entries).value_or(L"");
    for (const ArchiveEntry* list : lists) {
        if (refusal.empty())
            refusal = listed.ListRefusal(list->name).value_or(L"");
    }
    if (!refusal.empty()) {
        platform::LogWriteln(TRUE, L"CPatcher::ThreadUnzip : %s", refusal.c_str());
        return false;
    }
    std::set<std::string> named;
    for (const ListedFile& file : listed.Files())
        named.insert(file.name);
    std::vector<const ArchiveEntry*> files;
    std::size_t skipped = 0;
    for (const ArchiveEntry& entry : entries) {
        if (entry.folder || std::find(lists.begin(), lists.end(), &entry) != lists.end())
            continue;
        if (named.count(entry.name))
            files.push_back(&entry);
        else
            ++skipped;
    }
    if (skipped)
        platform::LogWriteln(TRUE, L"CPatcher::ThreadUnzip : %d entries no list names were skipped",
                             static_cast<int>(skipped));
    if (!Fits(files, kLargestEntry, folder))
        return false;

    const std::uint64_t total = lists.size() + files.size();
    std::uint64_t done = 0;
    for (std::size_t i = 0; i < lists.size(); ++i) {
        if (m_callback)
            m_callback(0, total, ++done, nullptr, m_user);
    }
    for (const ArchiveEntry* file : files) {
        if (!m_unzipper.UnzipEntry(*file))
            return false;
        if (m_unzipper.IsStopped())
            return true;
        if (m_callback)
            m_callback(0, total, ++done, nullptr, m_user);
    }
    // The unpacker passes over entries it refuses to write (links, names that leave the
    // folder): a listed one of those is missing all the same.
    for (const std::string& name : named) {
        if (UnpackedState(folder, name) != ListedState::File) {
            platform::LogWriteln(TRUE, L"CPatcher::ThreadUnzip : the listed file %hs was not unpacked", name.c_str());
            return false;
        }
    }
    if (m_callback)
        m_callback(2, 0, 0, nullptr, m_user);
    return true;
}

void CPatcher::CloseArchive()
{
    if (m_archiveFd >= 0)
        ::close(m_archiveFd);
    m_archiveFd = -1;
}

bool CPatcher::ReadSeal()
{
    struct stat before {};
    ArchiveSeal seal;
    seal.name = std::filesystem::path(platform::ToUtf8(m_filePath)).filename().string();
    seal.programsAllowed = m_programsAllowed;
    if (::fstat(m_archiveFd, &before) != 0 || !DigestOf(m_archiveFd, seal.size, seal.sha256)) {
        // A failing disk says nothing of which archive this is: it does not unpack.
        platform::LogWriteln(TRUE, L"CPatcher::ThreadUnzip : the archive %s does not read (%hs)", m_filePath.c_str(),
                             std::strerror(errno));
        return false;
    }
    m_changed = before.st_ctim;
    m_modified = before.st_mtim;
    if (static_cast<std::uint64_t>(before.st_size) != seal.size || !Unchanged()) {
        m_refusal = "it changed while it was read";
        return false;
    }
    if (!m_expected.name.empty() && (seal.size != m_expected.size || seal.sha256 != m_expected.sha256)) {
        m_refusal = "it is not the archive the update downloaded: " + std::to_string(seal.size) + " bytes of SHA-256 " +
                    seal.sha256 + ", where the update recorded " + std::to_string(m_expected.size) +
                    " bytes of SHA-256 " + m_expected.sha256;
        return false;
    }
    m_seal = seal;
    return true;
}

bool CPatcher::Unchanged() const
{
    struct stat now {};
    const auto same = [](const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
    return ::fstat(m_archiveFd, &now) == 0 && same(now.st_ctim, m_changed) && same(now.st_mtim, m_modified);
}

void CPatcher::ThreadUnzip()
{
    platform::LogWriteln(TRUE, L"CPatcher::ThreadUnzip : start");
    m_started.Set();
    bool ok = ReadSeal();
    if (!ok && !m_refusal.empty())
        platform::LogWriteln(TRUE, L"CPatcher::ThreadUnzip : the archive %s is refused: %hs", m_filePath.c_str(),
                             m_refusal.c_str());
    ok = ok && UnzipListed();
    // What was unpacked is the archive whose digest was read only while the file stayed
    // as it was.
    if (ok && !m_unzipper.IsStopped() && !Unchanged()) {
        m_refusal = "it changed while it was unpacked";
        platform::LogWriteln(TRUE, L"CPatcher::ThreadUnzip : the archive %s is refused: %hs", m_filePath.c_str(),
                             m_refusal.c_str());
        ok = false;
    }
    const bool stopped = m_unzipper.IsStopped();
    const std::string folder = m_unzipper.GetOutputFolder();
    m_unzipper.Close();
    if (!ok || stopped) {
        // Nothing of a failed or stopped run is used: its folder goes, whatever it holds.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    if (!ok) {
        if (m_callback)
            m_callback(3, 0, 0, nullptr, m_user);
        platform::LogWriteln(TRUE, L"CPatcher::ThreadUnzip : Kill Thread1");
    }
    CloseArchive();
    m_unzipper.SetStop(false);
    platform::LogWriteln(TRUE, L"CPatcher::ThreadUnzip : Kill Thread2");
    m_running = false;
    m_done.Set();
}
