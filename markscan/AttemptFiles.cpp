#include "markscan/AttemptFiles.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "markscan/OwedRollbacks.h"
#include "platform/FileOps.h"
#include "platform/Fnv1a.h"
#include "platform/Format.h"
#include "platform/RegularFile.h"
#include "platform/SpecialFolders.h"
#include "platform/TextCodec.h"

namespace markscan {
namespace {

// A kept file is a few answers, page names and what was drawn on a paper's pages (each
// page's strokes as a PNG): anything larger is no file of ours, and none is written.
constexpr std::size_t kMaxFileBytes = 64u << 20;
constexpr std::size_t kMaxFields = 100000;

// The attempt as text: the first field of its files.
std::wstring KeyText(const AttemptKey& attempt)
{
    return platform::FormatW(L"%s\x01%d\x01%d\x01%s", attempt.site.c_str(), attempt.estimateId, attempt.task,
                             attempt.memberId.c_str());
}

// The file name: a 64-bit FNV-1a hash of the key in hex, short whatever the member id
// holds. The content tells the attempt for sure.
std::string FileName(const AttemptKey& attempt) { return platform::Fnv1aHex(platform::ToUtf8(KeyText(attempt))); }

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

std::string JoinFields(const std::vector<std::wstring>& fields)
{
    std::string text;
    for (const std::wstring& field : fields) {
        const std::string bytes = platform::ToUtf8(field);
        text += std::to_string(bytes.size());
        text += ':';
        text += bytes;
    }
    return text;
}

std::optional<std::vector<std::wstring>> SplitFields(std::string_view text, std::size_t maxFields)
{
    std::vector<std::wstring> fields;
    while (!text.empty()) {
        if (fields.size() >= maxFields)
            return std::nullopt;
        std::size_t length = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), length);
        if (error != std::errc() || end == text.data() || end == text.data() + text.size() || *end != ':')
            return std::nullopt;
        text.remove_prefix(static_cast<std::size_t>(end - text.data()) + 1);
        if (length > text.size())
            return std::nullopt;
        fields.push_back(platform::FromUtf8(text.substr(0, length)));
        text.remove_prefix(length);
    }
    return fields;
}

std::string AttemptFiles::Folder() const
{
    const std::string base = platform::SpecialFolder(platform::Folder::LocalAppData);
    return base.empty() ? std::string() : base + "/MARKSCAN/" + m_kind;
}

std::string AttemptFiles::PathOf(const AttemptKey& attempt) const
{
    const std::string folder = Folder();
    return folder.empty() ? std::string() : folder + "/" + FileName(attempt);
}

bool AttemptFiles::Write(const AttemptKey& attempt, const std::vector<std::wstring>& fields) const
{
    const std::string folder = Folder();
    if (folder.empty() || !platform::CreateFolderChain(folder))
        return false;
    std::vector<std::wstring> all{KeyText(attempt)};
    all.insert(all.end(), fields.begin(), fields.end());
    const std::string bytes = JoinFields(all);
    if (bytes.size() > kMaxFileBytes)
        return false;
    std::string temp = folder + "/.write-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    const bool written = platform::WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || std::rename(temp.c_str(), PathOf(attempt).c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return SyncFolder(folder);
}

bool AttemptFiles::Remove(const AttemptKey& attempt) const
{
    const std::string folder = Folder();
    if (folder.empty())
        return false;
    if (::unlink(PathOf(attempt).c_str()) != 0)
        return errno == ENOENT;
    return SyncFolder(folder);
}

AttemptFiles::Read AttemptFiles::Fields(const AttemptKey& attempt, std::vector<std::wstring>& fields) const
{
    const std::string path = PathOf(attempt);
    if (path.empty())
        return Read::Absent;
    // Opened without waiting and read only when it is a regular file: a FIFO planted at
    // the name would otherwise hold the exam's start for ever.
    std::string bytes;
    if (!platform::ReadRegularFile(path, bytes, kMaxFileBytes))
        return errno == ENOENT ? Read::Absent : Read::Unreadable;
    auto split = SplitFields(bytes, kMaxFields);
    if (!split || split->empty())
        return Read::Unreadable;
    // The name is this attempt's (a 64-bit hash of its key): a file there that names
    // another attempt was put there, and is no file of this one to pass over.
    if (split->front() != KeyText(attempt))
        return Read::Unreadable;
    fields.assign(split->begin() + 1, split->end());
    return Read::Found;
}

}  // namespace markscan
