#include "pagetint/ImageTempPath.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/Format.h"
#include "platform/Sync.h"
#include "platform/TextCodec.h"

namespace {

// How many numbers after the tick are tried before giving up.
constexpr int kMaxProbes = 10000;

}  // namespace

std::wstring MakeImageTempPath(const std::wstring& folder, DWORD tick)
{
    if (folder.empty())
        return {};
    // Counted as an unsigned tick so the signed name wraps as the tick does.
    for (int probe = 0; probe < kMaxProbes; ++probe) {
        const int number = static_cast<int>(tick + static_cast<DWORD>(probe));
        std::wstring path = platform::FormatW(L"%s/%d.jpg", folder.c_str(), number);
        // The umask's mode: an edited picture is copied over the person's own file, which
        // keeps the mode a document of theirs has. The folder keeps it from other accounts.
        const int fd = ::open(platform::ToUtf8(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST)
            return {};
    }
    return {};
}

std::wstring MakeImageTempPath(const std::wstring& folder) { return MakeImageTempPath(folder, platform::GetTickCount()); }
