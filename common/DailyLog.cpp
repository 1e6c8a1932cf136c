#include "common/DailyLog.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/Clock.h"
#include "platform/FileOps.h"
#include "platform/Format.h"
#include "platform/TextCodec.h"

namespace {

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
    const std::wstring line = platform::FormatW(L"[%04d-%02d-%02d %02d:%02d:%02d] %s\r\n", now.year, now.month,
                                                now.day, now.hour, now.minute, now.second,
                                                std::wstring(text).c_str());
    std::u16string units = u"\xFEFF";
    units += platform::ToUtf16(line);
    // The lock makes writers take turns; it is released when the file is closed.
    const bool ok = ::flock(fd, LOCK_EX) == 0 && WriteBytes(fd, platform::Utf16LeBytes(units));
    ::close(fd);
    return ok;
}
