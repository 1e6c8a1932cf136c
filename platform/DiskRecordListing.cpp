#include "platform/DiskRecordListing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/DiskLedgerFiles.h"

namespace platform::disk_files {

bool ForEachRecordName(const std::string& folder, const std::string& prefix,
                       const std::function<void(int, const char*, uid_t)>& each, bool* bounded,
                       const RecordListingBounds& bounds)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return false;
    }
    std::vector<std::pair<std::string, uid_t>> records;
    std::map<uid_t, int> ofAccount;
    const uid_t self = ::geteuid();
    int read = 0;
    bool left = false;
    errno = 0;
    while (const struct dirent* entry = ::readdir(dir)) {
        if (++read > bounds.names) {
            left = true;
            break;
        }
        const std::string_view name = entry->d_name;
        const std::optional<uid_t> account = name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix
                                                 ? RecordAccount(name.substr(prefix.size()))
                                                 : std::nullopt;
        // A record counts for the account that owns its file: a name another account made
        // in the form of one of this account's is no record at all, and keeps none of this
        // account's records from being looked at. A name that would not be looked at
        // whoever owns it (its account's bound, or the bound of all, reached) is not asked.
        if (account) {
            struct stat st{};
            if (ofAccount[*account] >= bounds.ofOneAccount ||
                (*account != self && static_cast<int>(records.size()) >= bounds.records))
                left = true;
            else if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_uid == *account) {
                ++ofAccount[*account];
                records.emplace_back(entry->d_name, *account);
            }
        }
        errno = 0;
    }
    const int error = errno;
    if (error == 0)
        for (const auto& [name, account] : records)
            each(::dirfd(dir), name.c_str(), account);
    ::closedir(dir);
    if (bounded)
        *bounded = left;
    errno = error;
    return error == 0;
}

bool LiveEntries(const std::string& folder, const std::string& prefix, const struct stat* skip, bool onlyOwn,
                 std::vector<Holding>& found, bool& bounded, const RecordListingBounds& bounds)
{
    return ForEachRecordName(folder, prefix, [&](int folderFd, const char* name, uid_t account) {
        if (onlyOwn && account != ::geteuid())
            return;
        const int fd = ::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            return;
        struct stat st{};
        const bool use = ::fstat(fd, &st) == 0 && OnlyItsAccountWrites(st, account) &&
                         !(skip && st.st_dev == skip->st_dev && st.st_ino == skip->st_ino);
        const std::optional<std::string> text = use ? ReadLedger(fd) : std::nullopt;
        if (const std::optional<DiskLiveRecord> record = text ? DiskLiveRecord::Parse(*text) : std::nullopt)
            for (const auto& [slot, entry] : record->entries)
                if (WriteLocked(fd, slot))
                    found.push_back(Holding{account, entry.bytes, entry.waiting});
        ::close(fd);
    }, &bounded, bounds);
}

std::uint64_t KeptOfOthers(const std::string& folder, const std::string& prefix, std::uint64_t allowance,
                           std::uint64_t most)
{
    std::uint64_t kept = 0;
    bool bounded = false;
    ForEachRecordName(folder, prefix, [&](int folderFd, const char* name, uid_t account) {
        if (account == ::geteuid())
            return;
        const int fd = ::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            return;
        struct stat st{};
        const std::uint64_t bytes = ::fstat(fd, &st) == 0 && OnlyItsAccountWrites(st, account) ? KeptIn(fd, allowance) : 0;
        ::close(fd);
        if (bytes <= most)
            kept = AddCapped(kept, bytes);
    }, &bounded);
    return kept;
}

}  // namespace platform::disk_files
