#include "logger/Logger.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/Clock.h"
#include "platform/FileOps.h"
#include "platform/Format.h"
#include "platform/TextCodec.h"

namespace {

constexpr std::size_t kPathChars = 260;  // including the terminator

// Names the folder of the programs' console files. Set (as `./scripts/run` sets it), the
// console of a program is the file "<program>.log" there instead of the standard error,
// so the terminal that started the program keeps only what a person must read.
constexpr char kConsoleFolderVariable[] = "VARSK_LOG_DIR";

// A log names the person's files and what they did with them: it is the account's alone.
// A file an earlier version made readable to all is narrowed when it is opened.
void NarrowToOwner(int fd)
{
    struct stat st{};
    if (::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0)
        ::fchmod(fd, st.st_mode & 0700);
}

// The console's descriptor: the program's file in the folder that kConsoleFolderVariable
// names, made when missing; the standard error when none is named or the file cannot be
// opened, so no line is lost.
int OpenConsole()
{
    const char* folder = std::getenv(kConsoleFolderVariable);
    if (!folder || !*folder)
        return STDERR_FILENO;
    std::string name = program_invocation_short_name ? program_invocation_short_name : "";
    if (name.empty() || name.find('/') != std::string::npos)
        name = "program";
    if (!platform::CreateFolderChain(folder))
        return STDERR_FILENO;
    const std::string path = std::string(folder) + "/" + name + ".log";
    int fd = -1;
    do
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return STDERR_FILENO;
    NarrowToOwner(fd);
    return fd;
}

struct Day {
    int year = 0, month = 0, day = 0;
    bool operator==(const Day&) const = default;
};

Day DayOf(const platform::LocalTime& t) { return Day{t.year, t.month, t.day}; }

// All state of the library, under one lock. The early test of a write reads the
// two flags without the lock and repeats it under the lock.
class LoggerState {
public:
    ~LoggerState()
    {
        std::lock_guard lock(m_mutex);
        CloseFile();
        CloseConsole();
    }

    void UseConsole(bool on)
    {
        std::lock_guard lock(m_mutex);
        if (on && m_consoleFd < 0)
            m_consoleFd = OpenConsole();
        else if (!on)
            CloseConsole();
        m_console = m_consoleFd >= 0;
    }

    void UseFile(bool on, const wchar_t* baseDir)
    {
        std::lock_guard lock(m_mutex);
        if (m_fd < 0 && baseDir) {
            m_baseDir = baseDir;
            if (m_baseDir.size() > kPathChars - 1)
                m_baseDir.resize(kPathChars - 1);
        }
        if (on && m_fd < 0)
            OpenFile();
        else if (!on)
            CloseFile();
    }

    void Write(bool toFile, bool newline, const wchar_t* format, va_list args)
    {
        if (!m_console.load() && !m_fileOpen.load())
            return;
        std::lock_guard lock(m_mutex);
        if (!m_console.load() && !m_fileOpen.load())
            return;

        const std::wstring text = platform::VFormatW(format, args);
        if (m_line.capacity() < text.size() + 32)
            m_line.reserve(text.size() + 32);
        m_line.clear();

        const platform::LocalTime now = platform::GetLocalTime();
        if (m_atLineStart)
            m_line = platform::FormatW(L"[%02d:%02d:%02d]: ", now.hour, now.minute, now.second);
        m_line += text;
        if (newline)
            m_line += L'\n';
        m_atLineStart = newline;

        const std::string utf8 = platform::ToUtf8(m_line);
        if (m_consoleFd >= 0)
            WriteAll(m_consoleFd, utf8);
        if (toFile && m_fd >= 0) {
            RollOver(now);
            if (m_fd >= 0)
                WriteAll(m_fd, WithCrLf(utf8));
        }
    }

private:
    std::wstring LogFolder() const { return platform::FormatW(L"%s/%s", m_baseDir.c_str(), L"log"); }

    void OpenFile()
    {
        m_openedOn = DayOf(platform::GetLocalTime());
        const std::string folder = platform::ToUtf8(LogFolder());
        ::mkdir(folder.c_str(), platform::FolderModeIn(folder, 0755));  // an existing folder or a failure is ignored
        const std::string path = folder + "/logger.log";
        m_fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
        m_fileOpen = m_fd >= 0;
        if (m_fileOpen)
            NarrowToOwner(m_fd);
    }

    void CloseConsole()
    {
        if (m_consoleFd >= 0 && m_consoleFd != STDERR_FILENO)
            ::close(m_consoleFd);
        m_consoleFd = -1;
        m_console = false;
    }

    void CloseFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        m_fileOpen = false;
    }

    // The rolled file takes the date of the first line of the new day. A rolled file
    // that already exists is left alone and writing goes on in logger.log.
    void RollOver(const platform::LocalTime& now)
    {
        if (DayOf(now) == m_openedOn)
            return;
        CloseFile();
        const std::wstring live = LogFolder() + L"/logger.log";
        const std::wstring rolled = platform::FormatW(L"%s/%s/%04d%02d%02d.log", m_baseDir.c_str(), L"log",
                                                      now.year, now.month, now.day);
        ::renameat2(AT_FDCWD, platform::ToUtf8(live).c_str(), AT_FDCWD, platform::ToUtf8(rolled).c_str(), RENAME_NOREPLACE);
        OpenFile();
    }

    static std::string WithCrLf(const std::string& text)
    {
        std::string out;
        out.reserve(text.size() + 2);
        for (char c : text) {
            if (c == '\n')
                out.push_back('\r');
            out.push_back(c);
        }
        return out;
    }

    static void WriteAll(int fd, const std::string& bytes) { platform::WriteAll(fd, bytes.data(), bytes.size()); }

    std::mutex m_mutex;
    std::atomic<bool> m_console{false};
    std::atomic<bool> m_fileOpen{false};
    int m_consoleFd = -1;
    int m_fd = -1;
    std::wstring m_baseDir;
    Day m_openedOn;
    std::wstring m_line;
    bool m_atLineStart = true;
};

LoggerState g_logger;

}  // namespace

extern "C" {

void Logger_UseConsole(BOOL on, short width, short height)
{
    (void)width;
    (void)height;
    g_logger.UseConsole(on != FALSE);
}

void Logger_UseFile(BOOL on, const wchar_t* baseDir) { g_logger.UseFile(on != FALSE, baseDir); }

void Logger_Write(BOOL toFile, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    g_logger.Write(toFile != FALSE, false, format, args);
    va_end(args);
}

void Logger_Writeln(BOOL toFile, const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    g_logger.Write(toFile != FALSE, true, format, args);
    va_end(args);
}

}
