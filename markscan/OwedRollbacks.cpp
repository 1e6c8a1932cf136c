#include "markscan/OwedRollbacks.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "markscan/MarkscanState.h"
#include "platform/FileOps.h"
#include "platform/Format.h"
#include "platform/SpecialFolders.h"
#include "platform/TextCodec.h"

namespace markscan {
namespace {

std::string Folder()
{
    const std::string base = platform::SpecialFolder(platform::Folder::LocalAppData);
    return base.empty() ? std::string() : base + "/MARKSCAN/Rollbacks";
}

// The attempt as text: the content of its mark.
std::string KeyText(const AttemptKey& attempt)
{
    return platform::ToUtf8(platform::FormatW(L"%s\x01%d\x01%d\x01%s", attempt.site.c_str(), attempt.estimateId,
                                              attempt.task, attempt.memberId.c_str()));
}

// The mark's file name: a 64-bit FNV-1a hash of the text in hex, short whatever the
// member id holds. The content tells the attempt for sure.
std::string FileName(const std::string& key)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const unsigned char c : key) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    char name[24];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
    return name;
}

bool SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

}  // namespace

AttemptKey AttemptOf(const CMarkscanState& state, int task)
{
    return {state.m_siteCode, state.m_estimateId, task, state.m_memberId};
}

bool MarkRollbackOwed(const AttemptKey& attempt)
{
    const std::string folder = Folder();
    if (folder.empty() || !platform::CreateFolderChain(folder))
        return false;
    const std::string key = KeyText(attempt);
    std::string temp = folder + "/.mark-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    const bool written = platform::WriteAll(fd, key.data(), key.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || std::rename(temp.c_str(), (folder + "/" + FileName(key)).c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return SyncFolder(folder);
}

bool ClearRollbackOwed(const AttemptKey& attempt)
{
    const std::string folder = Folder();
    if (folder.empty())
        return false;
    if (::unlink((folder + "/" + FileName(KeyText(attempt))).c_str()) != 0)
        return errno == ENOENT;
    return SyncFolder(folder);
}

bool IsRollbackOwed(const AttemptKey& attempt)
{
    const std::string folder = Folder();
    if (folder.empty())
        return false;
    const std::string key = KeyText(attempt);
    const int fd = ::open((folder + "/" + FileName(key)).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    std::string content(key.size() + 1, '\0');
    const ssize_t n = ::read(fd, content.data(), content.size());
    ::close(fd);
    return n == static_cast<ssize_t>(key.size()) && content.compare(0, key.size(), key) == 0;
}

}  // namespace markscan
