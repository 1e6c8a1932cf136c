#include "uploaders/sendwell/LocalFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "common/filetransfer/Thousands.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/PathText.h"
#include "platform/RegularFile.h"
#include "platform/TextCodec.h"

namespace {

constexpr std::uint64_t kKilo = 1024;
constexpr std::uint64_t kMega = kKilo * 1024;
constexpr std::uint64_t kGiga = kMega * 1024;

std::wstring InUnit(std::uint64_t size, std::uint64_t unit, const wchar_t* name)
{
    const std::uint64_t hundredths = (size % unit) * 100 / unit;
    return platform::FormatW(L"%s.%02d %s", FormatThousands(std::to_wstring(size / unit)).c_str(),
                             static_cast<int>(hundredths), name);
}

std::wstring WithoutZeroHundredths(std::wstring text)
{
    for (std::size_t at = text.find(L".00"); at != std::wstring::npos; at = text.find(L".00"))
        text.erase(at, 3);
    return text;
}

// The C library's text of a time in the program's locale (AM and PM as "%p" gives them).
std::wstring DateText(std::time_t when)
{
    std::tm local{};
    ::localtime_r(&when, &local);
    char text[64] = {};
    std::strftime(text, sizeof text, "%Y-%m-%d %p %H:%M:%S", &local);
    return platform::FromUtf8(text);
}

}  // namespace

bool IsVideoExtension(std::wstring_view extension)
{
    for (const wchar_t* video : {L"avi", L"wmv", L"mp4", L"flv"})
        if (platform::EqualNoCase(extension, video))
            return true;
    return false;
}

bool HasForbiddenNameChar(std::wstring_view name) { return name.find_first_of(L"',~\\/:?*<>|") != std::wstring_view::npos; }

std::wstring FileSizeText(std::uint64_t size)
{
    std::wstring text;
    if (size < kKilo)
        text = FormatThousands(std::to_wstring(size)) + L" B";
    else if (size < kMega)
        text = InUnit(size, kKilo, L"KB");
    else if (size < kGiga)
        text = InUnit(size, kMega, L"MB");
    else
        text = InUnit(size, kGiga, L"GB");
    return WithoutZeroHundredths(text);
}

std::wstring LocalFileSizeText(const std::filesystem::path& file)
{
    // A FIFO or a device in the listed folder is no file to size, and holds no open.
    const int fd = platform::OpenRegularFile(file.string(), true);
    if (fd < 0)
        return {};
    struct stat st{};
    const bool ok = ::fstat(fd, &st) == 0;
    ::close(fd);
    return ok ? FileSizeText(static_cast<std::uint64_t>(st.st_size)) : std::wstring();
}

std::wstring LocalFileDateText(const std::filesystem::path& file)
{
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return L"알수없슴";
    struct stat st{};
    if (::stat(file.c_str(), &st) != 0)
        return DateText(std::chrono::system_clock::to_time_t(platform::Now()));
    return DateText(st.st_mtime);
}
