#include "markscan/SheetSeal.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "markscan/OwedRollbacks.h"
#include "platform/FileOps.h"
#include "platform/Format.h"
#include "platform/ModuleLog.h"
#include "platform/RegularFile.h"
#include "platform/SpecialFolders.h"
#include "platform/TextCodec.h"

namespace markscan {
namespace {

constexpr std::size_t kKeyBytes = 32;

std::string KeyFolder()
{
    const std::string base = platform::SpecialFolder(platform::Folder::LocalAppData);
    return base.empty() ? std::string() : base + "/MARKSCAN/Keys";
}

// The key in the file at `path`: a regular file of this account of the key's size. A key
// that is this account's own but that others may read (a restore from a backup, a copy,
// a `chmod` leaves it so) is made private again and used: it is still the key that
// sealed the sheets, and refusing it would take every kept answer for an edit. None
// otherwise, with `why` saying what is wrong (errno ENOENT when there is none).
std::optional<std::string> ReadKey(const std::string& path, std::string& why)
{
    const int fd = platform::OpenRegularFile(path);
    if (fd < 0) {
        const int error = errno;
        why = error == ELOOP ? "it is a link" : error == EINVAL ? "it is not a plain file" : std::strerror(error);
        errno = error;
        return std::nullopt;
    }
    std::optional<std::string> key;
    struct stat info{};
    if (::fstat(fd, &info) != 0)
        why = std::strerror(errno);
    else if (info.st_uid != ::geteuid())
        why = "it belongs to another account";
    else if (info.st_size != static_cast<off_t>(kKeyBytes))
        why = "it is no key of this program (" + std::to_string(info.st_size) + " bytes)";
    else if ((info.st_mode & 077) != 0 && ::fchmod(fd, 0600) != 0)
        why = "others may read it and it cannot be made private (" + std::string(std::strerror(errno)) + ")";
    else {
        if ((info.st_mode & 077) != 0)
            platform::LogWriteln(FALSE, L"SheetSeal::Load => the key was open to others (mode %04o) and is private again : %s",
                                 static_cast<unsigned>(info.st_mode & 07777), platform::FromUtf8(path).c_str());
        std::string bytes;
        if (platform::ReadAllFrom(fd, bytes, kKeyBytes) && bytes.size() == kKeyBytes)
            key = std::move(bytes);
        else
            why = "it could not be read whole";
    }
    ::close(fd);
    errno = EINVAL;
    return key;
}

// Makes the key: written whole beside its place, then linked to its name, so that a
// kill leaves no key cut short and a start at the same time keeps the one made first.
bool MakeKey(const std::string& folder, const std::string& path)
{
    std::string bytes(kKeyBytes, '\0');
    std::size_t got = 0;
    while (got < kKeyBytes) {
        const ssize_t n = ::getrandom(bytes.data() + got, kKeyBytes - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        got += static_cast<std::size_t>(n);
    }
    std::string temp = folder + "/.key-XXXXXX";
    const int fd = ::mkstemp(temp.data());  // mode 0600
    if (fd < 0)
        return false;
    const bool written = platform::WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    ::close(fd);
    const bool linked = written && (::link(temp.c_str(), path.c_str()) == 0 || errno == EEXIST);
    ::unlink(temp.c_str());
    return linked;
}

std::string KeyTextOf(const AttemptKey& attempt)
{
    return platform::ToUtf8(platform::FormatW(L"%s\x01%d\x01%d\x01%s", attempt.site.c_str(), attempt.estimateId,
                                              attempt.task, attempt.memberId.c_str()));
}

}  // namespace

std::string SheetSeal::KeyPath()
{
    const std::string folder = KeyFolder();
    return folder.empty() ? std::string() : folder + "/sheets.key";
}

std::optional<SheetSeal> SheetSeal::Load(std::string* why)
{
    std::string problem;
    const std::optional<SheetSeal> seal = LoadKey(problem);
    if (why)
        *why = problem;
    return seal;
}

std::optional<SheetSeal> SheetSeal::LoadKey(std::string& why)
{
    const std::string folder = KeyFolder();
    if (folder.empty() || !platform::CreatePrivateFolder(folder)) {
        why = "no private folder can be had for it";
        platform::LogWriteln(FALSE, L"SheetSeal::Load => no private folder for the key : %s",
                             platform::FromUtf8(folder).c_str());
        return std::nullopt;
    }
    const std::string path = KeyPath();
    std::optional<std::string> key = ReadKey(path, why);
    if (!key) {
        struct stat info{};
        if (::lstat(path.c_str(), &info) != 0 && errno == ENOENT) {
            why = "it could not be made";
            if (MakeKey(folder, path))
                key = ReadKey(path, why);
        }
    }
    if (!key) {
        platform::LogWriteln(FALSE, L"SheetSeal::Load => the key cannot be used (%s) : %s",
                             platform::FromUtf8(why).c_str(), platform::FromUtf8(path).c_str());
        return std::nullopt;
    }
    why.clear();
    return SheetSeal(std::move(*key));
}

std::wstring SheetSeal::Of(const AttemptKey& attempt, const std::vector<std::wstring>& group) const
{
    // Each part its length and its bytes, so that no two groups read the same.
    std::string data;
    const auto add = [&data](const std::string& part) {
        data += std::to_string(part.size());
        data += ':';
        data += part;
    };
    add(KeyTextOf(attempt));
    for (const std::wstring& field : group)
        add(platform::ToUtf8(field));
    unsigned char digest[EVP_MAX_MD_SIZE];
    std::size_t size = 0;
    if (!EVP_Q_mac(nullptr, "HMAC", nullptr, "SHA256", nullptr, m_key.data(), m_key.size(),
                   reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest, sizeof digest, &size))
        return {};
    static constexpr wchar_t kDigits[] = L"0123456789abcdef";
    std::wstring text;
    for (std::size_t i = 0; i < size; ++i) {
        text += kDigits[digest[i] >> 4];
        text += kDigits[digest[i] & 15];
    }
    return text;
}

bool SheetSeal::Matches(const AttemptKey& attempt, const std::vector<std::wstring>& group,
                        const std::wstring& seal) const
{
    const std::wstring expected = Of(attempt, group);
    if (expected.empty() || expected.size() != seal.size())
        return false;
    unsigned char differ = 0;
    for (std::size_t i = 0; i < seal.size(); ++i)
        differ |= static_cast<unsigned char>(expected[i] ^ seal[i]);
    return differ == 0;
}

}  // namespace markscan
