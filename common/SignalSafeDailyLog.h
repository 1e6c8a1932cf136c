#pragma once
// A writer of the daily log layout (DailyLog.h) that a fatal-signal or terminate
// handler may call: everything that allocates, locks or reads the time zone is done
// when the writer is made, so Append uses only system calls that are safe in a signal
// handler (clock_gettime, mkdir, open, flock, write, close) on fixed buffers.
//
// The local time of a line is the process clock (platform/Clock.h) shifted by the
// time-zone offset in force when the writer was made or last prepared; a change of
// daylight saving time after that shifts the stamp by the change until Prepare runs
// again.
#include <sys/types.h>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

class SignalSafeDailyLog {
public:
    // Longest folder path (UTF-8 bytes) and line text (ASCII) that are kept.
    static constexpr std::size_t kMaxFolderBytes = 1024;
    static constexpr std::size_t kMaxTextChars = 256;

    SignalSafeDailyLog() = default;

    // Takes the log folder (the folder that holds the year folders) and `text`, the
    // line Append writes; non-ASCII characters of the text become '?'. An empty or
    // too long folder leaves the writer without a folder: Append then writes nothing.
    void Prepare(const std::wstring& logFolder, std::string_view text);

    // Appends the prepared line to today's file, creating the missing folders. False
    // when it could not be written.
    bool Append() const noexcept;

private:
    std::array<char, kMaxFolderBytes + 1> m_folder{};
    std::size_t m_folderLength = 0;
    mode_t m_folderMode = 0777;  // 0700 in the person's own folder
    std::array<char, kMaxTextChars + 1> m_text{};
    std::size_t m_textLength = 0;
    long m_utcOffsetSeconds = 0;
};
