#include "freshet/Unzipper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <vector>

#include "freshet/SafeTarget.h"
#include "platform/FileOps.h"
#include "platform/ModuleLog.h"
#include "platform/PathText.h"
#include "platform/RegularFile.h"

namespace {

constexpr std::size_t kBlockSize = 2048;          // one callback of kind 1 per block
constexpr std::size_t kWriteBuffer = 256 * 1024;  // blocks are gathered before they reach the disk
constexpr unsigned kFolderAttribute = 0x10;
constexpr unsigned kMadeOnUnix = 3;

unzFile Archive(void* p) { return static_cast<unzFile>(p); }

// minizip's own open of the archive: as its default (a FILE* read from the start), but
// only a regular file is opened, and a FIFO at the name is refused at once where the
// default fopen would wait for a writer for ever.
voidpf OpenRegularArchive(voidpf, const void* filename, int mode)
{
    if (!filename || (mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ)
        return nullptr;
    const int fd = platform::OpenRegularFile(static_cast<const char*>(filename), true);
    if (fd < 0)
        return nullptr;
    FILE* file = ::fdopen(fd, "rb");
    if (!file)
        ::close(fd);
    return file;
}

bool MakeFolders(const std::string& folder)
{
    return platform::CreateFolderChain(folder);
}

// Writes gathered blocks to a file descriptor; the descriptor is closed by the owner.
class BlockWriter {
public:
    explicit BlockWriter(int fd) : m_fd(fd) { m_buffer.reserve(kWriteBuffer); }
    bool Add(const char* data, std::size_t size)
    {
        if (m_buffer.size() + size > kWriteBuffer && !Flush())
            return false;
        m_buffer.insert(m_buffer.end(), data, data + size);
        return true;
    }
    bool Flush()
    {
        std::size_t done = 0;
        while (done < m_buffer.size()) {
            const ssize_t n = ::write(m_fd, m_buffer.data() + done, m_buffer.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += static_cast<std::size_t>(n);
        }
        m_buffer.clear();
        return true;
    }

private:
    int m_fd;
    std::vector<char> m_buffer;
};

}  // namespace

CUnzipper::CUnzipper() = default;

CUnzipper::~CUnzipper() { Close(); }

bool CUnzipper::Open(const char* archivePath)
{
    Close();
    if (!archivePath || !*archivePath)
        return false;
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(archivePath, ec);
    if (ec)
        return false;
    zlib_filefunc64_def functions{};
    fill_fopen64_filefunc(&functions);
    functions.zopen64_file = OpenRegularArchive;
    m_archive = unzOpen2_64(absolute.c_str(), &functions);
    if (!m_archive)
        return false;
    unz_global_info64 info{};
    if (unzGetGlobalInfo64(Archive(m_archive), &info) != UNZ_OK) {
        Close();
        return false;
    }
    m_count = static_cast<int>(info.number_entry);
    m_outputFolder = (absolute.parent_path() / absolute.stem()).string();
    return true;
}

bool CUnzipper::Close()
{
    if (m_archive) {
        unzCloseCurrentFile(Archive(m_archive));
        unzClose(Archive(m_archive));
        m_archive = nullptr;
    }
    m_count = 0;
    return true;
}

int CUnzipper::GetFileCount() const { return m_archive ? m_count : 0; }

void CUnzipper::SetCallback(UnzipCallback callback, void* user)
{
    m_callback = callback;
    m_user = user;
}

void CUnzipper::Notify(int kind, std::uint64_t a, std::uint64_t b, const char* name)
{
    if (m_callback)
        m_callback(kind, a, b, name, m_user);
}

bool CUnzipper::GotoFirstFile() { return m_archive && unzGoToFirstFile(Archive(m_archive)) == UNZ_OK; }

bool CUnzipper::GotoNextFile() { return m_archive && unzGoToNextFile(Archive(m_archive)) == UNZ_OK; }

bool CUnzipper::UnzipAll(const char* outputFolder, bool dropPaths)
{
    if (!GotoFirstFile())
        return false;
    const int count = GetFileCount();
    int done = 0;
    while (true) {
        if (!UnzipFile(outputFolder, dropPaths))
            return false;
        if (m_stop)
            return true;
        ++done;
        Notify(0, static_cast<std::uint64_t>(count), static_cast<std::uint64_t>(done), nullptr);
        const int next = unzGoToNextFile(Archive(m_archive));
        if (next == UNZ_END_OF_LIST_OF_FILE)
            break;
        if (next != UNZ_OK)
            return false;
    }
    Notify(2, 0, 0, nullptr);
    return true;
}

std::vector<ArchiveEntry> CUnzipper::ListEntries()
{
    std::vector<ArchiveEntry> entries;
    if (!GotoFirstFile())
        return entries;
    do {
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(Archive(m_archive), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            break;
        ArchiveEntry entry;
        entry.rawName.assign(info.size_filename, '\0');
        unz64_file_pos position{};
        if (unzGetCurrentFileInfo64(Archive(m_archive), &info, entry.rawName.data(), info.size_filename + 1, nullptr,
                                    0, nullptr, 0) != UNZ_OK ||
            unzGetFilePos64(Archive(m_archive), &position) != UNZ_OK)
            break;
        entry.name = freshet::LocalRelative(entry.rawName);
        entry.size = info.uncompressed_size;
        entry.crc = static_cast<std::uint32_t>(info.crc);
        entry.folder = (info.external_fa & kFolderAttribute) != 0 || (!entry.name.empty() && entry.name.back() == '/');
        entry.directoryOffset = position.pos_in_zip_directory;
        entry.index = position.num_of_file;
        entries.push_back(std::move(entry));
    } while (GotoNextFile());
    return entries;
}

bool CUnzipper::UnzipEntry(const ArchiveEntry& entry)
{
    if (!m_archive)
        return false;
    const unz64_file_pos position{entry.directoryOffset, entry.index};
    return unzGoToFilePos64(Archive(m_archive), &position) == UNZ_OK && UnzipFile(nullptr, false);
}

bool CUnzipper::UnzipFile(const char* outputFolder, bool dropPaths)
{
    if (!m_archive)
        return false;
    const std::string folder = outputFolder && *outputFolder ? outputFolder : m_outputFolder;
    if (folder.empty() || !MakeFolders(folder))
        return false;

    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(Archive(m_archive), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    std::string rawName(info.size_filename, '\0');
    if (unzGetCurrentFileInfo64(Archive(m_archive), &info, rawName.data(), info.size_filename + 1, nullptr, 0,
                                nullptr, 0) != UNZ_OK)
        return false;
    std::string name = freshet::LocalRelative(rawName);

    const bool madeOnUnix = (info.version >> 8) == kMadeOnUnix;
    const unsigned unixMode = madeOnUnix ? static_cast<unsigned>(info.external_fa >> 16) : 0;
    if (madeOnUnix && S_ISLNK(unixMode)) {
        platform::LogWriteln(TRUE, L"CUnzipper::UnzipFile : skipped link entry %hs", rawName.c_str());
        return true;
    }
    const bool isFolder = (info.external_fa & kFolderAttribute) != 0 || (!name.empty() && name.back() == '/');
    if (dropPaths && !isFolder)
        name = std::string(platform::FileNameOf(std::string_view(name)));
    if (!platform::IsContainedPath(std::string_view(name)) || freshet::LeadsThroughLink(folder, name)) {
        platform::LogWriteln(TRUE, L"CUnzipper::UnzipFile : skipped unsafe entry %hs", rawName.c_str());
        return true;
    }
    const std::string target = folder + "/" + name;
    if (isFolder)
        return dropPaths || MakeFolders(target);

    const std::size_t slash = target.rfind('/');
    if (!MakeFolders(target.substr(0, slash)))
        return false;
    if (unzOpenCurrentFile(Archive(m_archive)) != UNZ_OK)
        return false;
    const mode_t mode = m_keepProgramBits && (unixMode & 0100) ? 0755 : 0644;
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        unzCloseCurrentFile(Archive(m_archive));
        return false;
    }
    // The mode given to open() does not change a file that already existed.
    ::fchmod(fd, mode);

    BlockWriter writer(fd);
    char block[kBlockSize];
    std::uint64_t written = 0;
    bool complete = false;
    bool failed = false;
    while (!m_stop) {
        const int n = unzReadCurrentFile(Archive(m_archive), block, sizeof block);
        // Bytes beyond the size the directory declares are never written: the space an
        // update takes is checked against the declared sizes before it starts.
        if (n < 0 || written + static_cast<std::uint64_t>(std::max(n, 0)) > info.uncompressed_size ||
            (n > 0 && !writer.Add(block, static_cast<std::size_t>(n)))) {
            failed = true;
            break;
        }
        if (n == 0) {
            complete = true;
            break;
        }
        written += static_cast<std::uint64_t>(n);
        Notify(1, info.uncompressed_size, written, rawName.c_str());
    }
    // The checksum is compared when the entry is closed after its last byte.
    if (unzCloseCurrentFile(Archive(m_archive)) != UNZ_OK && complete)
        failed = true;
    if (!writer.Flush())
        failed = true;
    const bool ok = complete && !failed && written == info.uncompressed_size;
    if (ok) {
        std::tm local{};
        local.tm_sec = static_cast<int>(info.tmu_date.tm_sec);
        local.tm_min = static_cast<int>(info.tmu_date.tm_min);
        local.tm_hour = static_cast<int>(info.tmu_date.tm_hour);
        local.tm_mday = static_cast<int>(info.tmu_date.tm_mday);
        local.tm_mon = static_cast<int>(info.tmu_date.tm_mon);
        local.tm_year = static_cast<int>(info.tmu_date.tm_year) - 1900;
        local.tm_isdst = -1;
        const std::time_t when = std::mktime(&local);
        if (when != static_cast<std::time_t>(-1)) {
            const timespec times[2] = {{when, 0}, {when, 0}};
            ::futimens(fd, times);
        }
    }
    ::close(fd);
    if (!ok) {
        ::unlink(target.c_str());
        if (failed)
            platform::LogWriteln(TRUE, L"CUnzipper::UnzipFile : damaged entry %hs", rawName.c_str());
    }
    return ok;
}
