#include "common/SignalSafeDailyLog.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>

#include "platform/Clock.h"
#include "platform/FileLockWait.h"
#include "platform/FileOps.h"
#include "platform/TextCodec.h"

namespace {

constexpr long long kSecondsPerDay = 86400;
// How long a line waits for another writer of the same file.
constexpr long long kLogLockBoundMs = 2000;

// flock(LOCK_EX) tried in steps of 5 ms for up to `boundMs`, with calls that are safe in a
// signal handler only (flock, clock_gettime, nanosleep). False with errno EWOULDBLOCK
// when another holder kept it past the bound, or the lock's own error. A holder known
// stuck in this process (platform::FlockHolderKnownStuck) is tried once, not waited on;
// one that keeps it past the bound is remembered so.
// Not platform::FlockWithin: that one allocates and takes a mutex, which a signal handler must not.
bool LockWithin(int fd, long long boundMs)
{
    if (platform::FlockHolderKnownStuck(fd))
        boundMs = 0;
    struct timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        struct timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        if ((now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000 >= boundMs) {
            if (boundMs > 0)
                platform::RememberFlockHolderStuck(fd);
            errno = EWOULDBLOCK;
            return false;
        }
        const struct timespec step{0, 5 * 1000 * 1000};
        ::nanosleep(&step, nullptr);
    }
}

struct CivilTime {
    long long year;
    unsigned month, day, hour, minute, second;
};

// Seconds since 1970-01-01 00:00 (of the local clock) as a calendar date, by integer
// arithmetic only (the proleptic Gregorian calendar, as the C library counts).
CivilTime CivilFromSeconds(long long seconds)
{
    long long days = seconds / kSecondsPerDay;
    long long rest = seconds % kSecondsPerDay;
    if (rest < 0) {
        rest += kSecondsPerDay;
        --days;
    }
    days += 719468;  // from 1970-01-01 to 0000-03-01
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long monthIndex = (5 * dayOfYear + 2) / 153;  // March is 0
    const auto day = static_cast<unsigned>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    const auto month = static_cast<unsigned>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return CivilTime{year, month, day, static_cast<unsigned>(rest / 3600), static_cast<unsigned>(rest / 60 % 60),
                     static_cast<unsigned>(rest % 60)};
}

// A byte buffer of a fixed size that only appends; it stops taking bytes when full.
template <std::size_t N>
class FixedBytes {
public:
    void Add(const char* bytes, std::size_t count)
    {
        for (std::size_t i = 0; i < count; ++i)
            Add(bytes[i]);
    }
    void Add(char byte)
    {
        if (m_length < N)
            m_data[m_length++] = byte;
        else
            m_full = true;
    }
    // A decimal number with leading zeros up to `width` digits.
    void AddNumber(unsigned long long value, int width)
    {
        char digits[24];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0 && count < 20);
        while (count < width && count < 24)
            digits[count++] = '0';
        while (count > 0)
            Add(digits[--count]);
    }
    // Terminates the text for a system call; false when it did not fit.
    bool Terminate()
    {
        if (m_full || m_length >= N)
            return false;
        m_data[m_length] = '\0';
        return true;
    }
    char* Data() { return m_data; }
    const char* Data() const { return m_data; }
    std::size_t Length() const { return m_length; }

private:
    char m_data[N];
    std::size_t m_length = 0;
    bool m_full = false;
};

// Makes the folder and its missing parents; the path is cut at each '/' in turn.
bool MakeFolders(char* path, std::size_t length, mode_t mode)
{
    for (std::size_t i = 1; i < length; ++i) {
        if (path[i] != '/')
            continue;
        path[i] = '\0';
        const bool made = ::mkdir(path, mode) == 0 || errno == EEXIST;
        path[i] = '/';
        if (!made)
            return false;
    }
    return ::mkdir(path, mode) == 0 || errno == EEXIST;
}

}  // namespace

void SignalSafeDailyLog::Prepare(const std::wstring& logFolder, std::string_view text)
{
    const std::string folder = platform::ToUtf8(logFolder);
    m_folderLength = folder.size() <= kMaxFolderBytes ? folder.size() : 0;
    folder.copy(m_folder.data(), m_folderLength);
    m_folder[m_folderLength] = '\0';
    // Decided here, not when the log is written (a signal handler's work).
    m_folderMode = platform::FolderModeIn(folder, 0777);

    m_textLength = 0;
    for (char c : text.substr(0, kMaxTextChars))
        m_text[m_textLength++] = (static_cast<unsigned char>(c) < 0x80) ? c : '?';
    m_text[m_textLength] = '\0';

    const std::time_t now = std::chrono::system_clock::to_time_t(platform::Now());
    std::tm local{};
    m_utcOffsetSeconds = localtime_r(&now, &local) ? local.tm_gmtoff : 0;
}

bool SignalSafeDailyLog::Append() const noexcept
{
    if (m_folderLength == 0)
        return false;
    timespec real{};
    if (::clock_gettime(CLOCK_REALTIME, &real) != 0)
        return false;
    const long long offsetMs = platform::ClockOffset().count();
    const long long localMs = static_cast<long long>(real.tv_sec) * 1000 + real.tv_nsec / 1000000 + offsetMs;
    const long long localSeconds = (localMs >= 0 ? localMs : localMs - 999) / 1000 + m_utcOffsetSeconds;
    const CivilTime t = CivilFromSeconds(localSeconds);
    const unsigned long long year = t.year < 0 ? 0 : static_cast<unsigned long long>(t.year);

    FixedBytes<kMaxFolderBytes + 32> path;
    path.Add(m_folder.data(), m_folderLength);
    path.Add('/');
    path.AddNumber(year, 4);
    const std::size_t yearFolderLength = path.Length();
    if (!path.Terminate() || !MakeFolders(path.Data(), yearFolderLength, m_folderMode))
        return false;
    path.Add('/');
    path.AddNumber(t.month, 2);
    path.AddNumber(t.day, 2);
    path.Add(".log", 4);
    if (!path.Terminate())
        return false;

    FixedBytes<64 + kMaxTextChars> line;
    line.Add('[');
    line.AddNumber(year, 4);
    line.Add('-');
    line.AddNumber(t.month, 2);
    line.Add('-');
    line.AddNumber(t.day, 2);
    line.Add(' ');
    line.AddNumber(t.hour, 2);
    line.Add(':');
    line.AddNumber(t.minute, 2);
    line.Add(':');
    line.AddNumber(t.second, 2);
    line.Add("] ", 2);
    line.Add(m_text.data(), m_textLength);
    line.Add("\r\n", 2);

    // The line as UTF-16LE behind its own byte-order mark; the text is ASCII.
    FixedBytes<2 * (64 + kMaxTextChars) + 2> units;
    units.Add("\xFF\xFE", 2);
    for (std::size_t i = 0; i < line.Length(); ++i) {
        units.Add(line.Data()[i]);
        units.Add('\0');
    }

    // This account's alone, as the other writers of the layout make it.
    const int fd = ::open(path.Data(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    struct stat st{};
    if (::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0)
        ::fchmod(fd, st.st_mode & 0700);
    // Writers take turns on the file, as the other writers of the layout do; a writer that
    // keeps the lock past the bound stopped while it held it, and the line (one append,
    // which stays whole) is written without the lock rather than waited for for ever.
    const bool ok = (LockWithin(fd, kLogLockBoundMs) || errno == EWOULDBLOCK) &&
                    platform::WriteAll(fd, units.Data(), units.Length());
    ::close(fd);
    return ok;
}
