#include "common/DailyLog.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>

#include "platform/Clock.h"
#include "platform/FileLockWait.h"
#include "platform/FileOps.h"
#include "platform/Format.h"
#include "platform/TextCodec.h"

namespace {

// How long a line waits for another writer of the same file.
constexpr std::chrono::milliseconds kLogLockBound(2000);

bool WriteBytes(int fd, const std::string& bytes) { return platform::WriteAll(fd, bytes.data(), bytes.size()); }

}  // namespace

std::wstring FormatDailyLogText(const wchar_t* format, va_list args)
{
    std::wstring text = platform::VFormatW(format ? format : L"", args);
    if (text.size() > DAILY_LOG_TEXT_LEN - 1)
        text.resize(DAILY_LOG_TEXT_LEN - 1);
    return text;
}

bool AppendDailyLogLine(const std::wstring& logFolder, std::wstring_view text, std::wstring_view fileSuffix)
{
    if (logFolder.empty())
        return false;
    const platform::LocalTime now = platform::GetLocalTime();
    const std::string folder = platform::ToUtf8(platform::FormatW(L"%s/%04d", logFolder.c_str(), now.year));
    platform::CreateFolderChain(folder);
    const std::string file = folder + platform::ToUtf8(platform::FormatW(L"/%02d%02d%s.log", now.month, now.day, std::wstring(fileSuffix).c_str()));
    // What a program logs about a person's work is that account's alone; a file an
    // earlier version made readable to all is narrowed at its next line.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    struct stat st{};
    if (::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0)
        ::fchmod(fd, st.st_mode & 0700);
    // The lock makes writers take turns; it is released when the file is closed. A writer
    // writes its line in moments: one that keeps the lock past the bound stopped while it
    // held it, and the line (one append, which stays whole) is written without the lock,
    // naming the holder, rather than waited for or lost. The holder is then known stuck:
    // the later lines of this run are written without the lock at once, and say nothing
    // more of it (the first said it).
    std::wstring holders;
    bool knownStuck = false;
    const bool locked = platform::FlockWithin(fd, LOCK_EX, kLogLockBound, &holders, &knownStuck);
    if (!locked && errno != EWOULDBLOCK) {
        ::close(fd);
        return false;
    }
    const std::wstring unlocked =
        locked || knownStuck ? std::wstring() : L" (log lock held by " + holders + L"; written without it)";
    const std::wstring line = platform::FormatW(L"[%04d-%02d-%02d %02d:%02d:%02d] %s%s\r\n", now.year, now.month,
                                                now.day, now.hour, now.minute, now.second,
                                                std::wstring(text).c_str(), unlocked.c_str());
    std::u16string units = u"\xFEFF";
    units += platform::ToUtf16(line);
    const bool ok = WriteBytes(fd, platform::Utf16LeBytes(units));
    ::close(fd);
    return ok;
}
