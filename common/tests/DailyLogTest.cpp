#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cwchar>
#include <filesystem>
#include <set>
#include <thread>
#include <vector>

#include "common/DailyLog.h"
#include "common/SignalSafeDailyLog.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/TextCodec.h"
#include "testing/TestFolder.h"

namespace {

void At(int y, int mo, int d, int h, int mi, int s)
{
    platform::SetLocalClock({static_cast<WORD>(y), static_cast<WORD>(mo), 0, static_cast<WORD>(d),
                             static_cast<WORD>(h), static_cast<WORD>(mi), static_cast<WORD>(s), 0});
}

// The file's lines as text, each still carrying its byte-order mark.
std::wstring Decode(const std::string& bytes)
{
    std::u16string units;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                              (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return platform::FromUtf16(units);
}

std::wstring Format(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    std::wstring text = FormatDailyLogText(format, args);
    va_end(args);
    return text;
}

class DailyLogTest : public ::testing::Test {
protected:
    void TearDown() override { platform::SetClockOffset(std::chrono::milliseconds(0)); }
    std::wstring Folder() const { return platform::FromUtf8((dir.Path() / "Log").string()); }
    TestFolder dir;
};

TEST_F(DailyLogTest, EachLineIsUtf16LeBehindItsOwnByteOrderMark)
{
    At(2026, 3, 9, 8, 5, 7);
    ASSERT_TRUE(AppendDailyLogLine(Folder(), L"파일 업로드 => 서버파일 : a/b.jpg"));
    At(2026, 3, 9, 23, 59, 59);
    ASSERT_TRUE(AppendDailyLogLine(Folder(), L"second"));
    const std::string bytes = TestFolder::Read(dir.Path() / "Log" / "2026" / "0309.log");
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\xFF\xFE[\0", 4));
    EXPECT_EQ(Decode(bytes), L"\xFEFF[2026-03-09 08:05:07] 파일 업로드 => 서버파일 : a/b.jpg\r\n"
                             L"\xFEFF[2026-03-09 23:59:59] second\r\n");
}

TEST_F(DailyLogTest, ANewDayStartsAFileAndANewYearAFolder)
{
    At(2025, 12, 31, 23, 59, 59);
    AppendDailyLogLine(Folder(), L"old year");
    At(2026, 1, 1, 0, 0, 0);
    AppendDailyLogLine(Folder(), L"new year");
    At(2026, 1, 2, 0, 0, 1);
    AppendDailyLogLine(Folder(), L"next day");
    EXPECT_EQ(Decode(TestFolder::Read(dir.Path() / "Log" / "2025" / "1231.log")),
              L"\xFEFF[2025-12-31 23:59:59] old year\r\n");
    EXPECT_EQ(Decode(TestFolder::Read(dir.Path() / "Log" / "2026" / "0101.log")),
              L"\xFEFF[2026-01-01 00:00:00] new year\r\n");
    EXPECT_EQ(Decode(TestFolder::Read(dir.Path() / "Log" / "2026" / "0102.log")),
              L"\xFEFF[2026-01-02 00:00:01] next day\r\n");
}

TEST_F(DailyLogTest, AFolderThatCannotBeMadeLosesTheLine)
{
    TestFolder::Write(dir / "file", "x");
    EXPECT_FALSE(AppendDailyLogLine(platform::FromUtf8((dir / "file").string()), L"lost"));
    EXPECT_FALSE(AppendDailyLogLine(L"", L"lost"));
    EXPECT_EQ(TestFolder::Read(dir / "file"), "x");
}

TEST_F(DailyLogTest, TextsAreFormattedAndCutToTheBuffer)
{
    EXPECT_EQ(Format(L"%s => %d : %S", L"폴더", 1, "narrow"), L"폴더 => 1 : narrow");
    const std::wstring longText(50000, L'x');
    EXPECT_EQ(Format(L"%s", longText.c_str()).size(), DAILY_LOG_TEXT_LEN - 1);
}

TEST_F(DailyLogTest, WritersOnManyThreadsLoseNoLine)
{
    At(2026, 6, 1, 12, 0, 0);
    constexpr int kThreads = 8, kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kLines; ++i)
                AppendDailyLogLine(Folder(), platform::FormatW(L"thread %d line %d %s", t, i, std::wstring(100, L'.').c_str()));
        });
    for (auto& th : threads)
        th.join();
    const std::wstring text = Decode(TestFolder::Read(dir.Path() / "Log" / "2026" / "0601.log"));
    std::set<std::pair<int, int>> seen;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find(L"\r\n", start);
        ASSERT_NE(end, std::wstring::npos);
        const std::wstring line = text.substr(start, end - start);
        int t = -1, i = -1, second = -1;
        ASSERT_EQ(std::swscanf(line.c_str(), L"\xFEFF[2026-06-01 12:00:%d] thread %d line %d ", &second, &t, &i), 3)
            << platform::ToUtf8(line);
        EXPECT_EQ(line.substr(line.size() - 101), L" " + std::wstring(100, L'.'));
        EXPECT_TRUE(seen.emplace(t, i).second) << t << " " << i;
        start = end + 2;
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kLines));
}

// The stamp "[YYYY-MM-DD hh:mm:ss]" of a local time.
std::wstring Stamp(const platform::LocalTime& t)
{
    return platform::FormatW(L"[%04d-%02d-%02d %02d:%02d:%02d]", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

std::filesystem::path DayFile(const std::filesystem::path& folder, const platform::LocalTime& t)
{
    return folder / platform::ToUtf8(platform::FormatW(L"%04d/%02d%02d.log", t.year, t.month, t.day));
}

// The handler's writer keeps the layout of the other writers: a line of either lands
// in the same file, behind its own mark, with a stamp of the process clock.
TEST_F(DailyLogTest, TheSignalSafeWriterKeepsTheLayoutOfTheDailyLog)
{
    struct Case {
        platform::LocalTime at;
        const char* text;
        const wchar_t* written;
    };
    const Case cases[] = {
        {{2026, 3, 0, 9, 8, 5, 7, 0}, "Application Unhandled Exception", L"Application Unhandled Exception"},
        {{2027, 1, 0, 1, 0, 0, 0, 0}, "new year", L"new year"},
        {{2028, 2, 0, 29, 12, 30, 0, 0}, "leap day \xED\x95\x9C", L"leap day ???"},
    };
    for (const Case& c : cases) {
        platform::SetLocalClock(c.at);
        SignalSafeDailyLog writer;
        writer.Prepare(Folder(), c.text);
        const platform::LocalTime before = platform::GetLocalTime();
        ASSERT_TRUE(writer.Append()) << c.text;
        ASSERT_TRUE(AppendDailyLogLine(Folder(), L"beside"));
        const platform::LocalTime after = platform::GetLocalTime();
        const std::filesystem::path file = DayFile(dir.Path() / "Log", before);
        ASSERT_TRUE(std::filesystem::exists(file)) << file;
        const std::wstring text = Decode(TestFolder::Read(file));
        const std::wstring first = text.substr(0, text.find(L"\r\n") + 2);
        EXPECT_TRUE(first == L"\xFEFF" + Stamp(before) + L" " + c.written + L"\r\n" ||
                    first == L"\xFEFF" + Stamp(after) + L" " + c.written + L"\r\n")
            << platform::ToUtf8(first);
        EXPECT_EQ(text.substr(first.size(), 1), L"\xFEFF");
        EXPECT_NE(text.find(L"] beside\r\n"), std::wstring::npos);
    }
}

TEST_F(DailyLogTest, TheSignalSafeWriterWithoutAUsableFolderWritesNothing)
{
    SignalSafeDailyLog unprepared;
    EXPECT_FALSE(unprepared.Append());
    SignalSafeDailyLog tooLong;
    tooLong.Prepare(Folder() + L"/" + std::wstring(SignalSafeDailyLog::kMaxFolderBytes, L'x'), "lost");
    EXPECT_FALSE(tooLong.Append());
    TestFolder::Write(dir / "file", "x");
    SignalSafeDailyLog blocked;
    blocked.Prepare(platform::FromUtf8((dir / "file").string()), "lost");
    EXPECT_FALSE(blocked.Append());
    EXPECT_EQ(TestFolder::Read(dir / "file"), "x");
}

}  // namespace

// A log says what a person did and with which files: it is that account's alone, from its
// first line, by either writer; a file an earlier version left readable to all is narrowed.
TEST_F(DailyLogTest, LogFilesAreThisAccountsAlone)
{
    namespace fs = std::filesystem;
    const fs::perms own = fs::perms::owner_read | fs::perms::owner_write;
    At(2026, 3, 9, 8, 5, 7);
    ASSERT_TRUE(AppendDailyLogLine(Folder(), L"first", L"AA"));
    const fs::path file = dir.Path() / "Log" / "2026" / "0309AA.log";
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, own);

    const fs::path older = dir.Path() / "Log" / "2026" / "0310.log";
    TestFolder::Write(older, "");
    fs::permissions(older, own | fs::perms::group_read | fs::perms::others_read);
    At(2026, 3, 10, 8, 0, 0);
    ASSERT_TRUE(AppendDailyLogLine(Folder(), L"next"));
    EXPECT_EQ(fs::status(older).permissions() & fs::perms::all, own);

    At(2026, 3, 11, 8, 0, 0);
    SignalSafeDailyLog writer;
    writer.Prepare(Folder(), "Application Unhandled Exception");
    ASSERT_TRUE(writer.Append());
    EXPECT_EQ(fs::status(dir.Path() / "Log" / "2026" / "0311.log").permissions() & fs::perms::all, own);
}

// Another writer keeps the day's file locked (a program stopped in the middle of its
// line): both writers wait for it only up to their bound, then write their line whole
// without the lock, and the common writer names the holder in it. Nothing is lost and
// nothing hangs.
TEST_F(DailyLogTest, ALogFileLockedByAStoppedWriterHoldsNoLineForEver)
{
    At(2026, 3, 9, 8, 5, 7);
    ASSERT_TRUE(AppendDailyLogLine(Folder(), L"first"));
    const std::filesystem::path file = dir.Path() / "Log" / "2026" / "0309.log";
    const int held = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    EXPECT_TRUE(AppendDailyLogLine(Folder(), L"beside a held lock"));
    SignalSafeDailyLog writer;
    writer.Prepare(Folder(), "signal safe beside a held lock");
    EXPECT_TRUE(writer.Append());
    ::close(held);
    const std::wstring text = Decode(TestFolder::Read(file));
    EXPECT_NE(text.find(L"] beside a held lock (log lock held by 프로세스 " + std::to_wstring(::getpid())),
              std::wstring::npos)
        << platform::ToUtf8(text);
    EXPECT_NE(text.find(L"signal safe beside a held lock\r\n"), std::wstring::npos) << platform::ToUtf8(text);
}

// The writer that keeps the day's file locked is another program, stopped: the first
// line of the run waits for it up to the bound and names it; every later line of the
// run is written at once without the lock and says nothing more of it, by either writer.
TEST_F(DailyLogTest, AStoppedHolderOfTheDayLogIsWaitedOnOncePerRunAndSaidOnce)
{
    At(2026, 3, 10, 9, 0, 0);
    ASSERT_TRUE(AppendDailyLogLine(Folder(), L"before"));
    const std::filesystem::path file = dir.Path() / "Log" / "2026" / "0310.log";
    const pid_t holder = ::fork();
    if (holder == 0) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
            ::_exit(1);
        ::raise(SIGSTOP);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(holder, &status, WUNTRACED), holder);
    ASSERT_TRUE(WIFSTOPPED(status));
    EXPECT_TRUE(AppendDailyLogLine(Folder(), L"first beside the stopped holder"));
    const auto later = std::chrono::steady_clock::now();
    EXPECT_TRUE(AppendDailyLogLine(Folder(), L"second"));
    EXPECT_TRUE(AppendDailyLogLine(Folder(), L"third"));
    SignalSafeDailyLog writer;
    writer.Prepare(Folder(), "signal safe");
    EXPECT_TRUE(writer.Append());
    // Three lines that would each wait the whole bound (2 s) for a holder not known.
    EXPECT_LT(std::chrono::steady_clock::now() - later, std::chrono::milliseconds(2000));
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    const std::wstring text = Decode(TestFolder::Read(file));
    const std::wstring said = L"(log lock held by 프로세스 " + std::to_wstring(holder);
    EXPECT_NE(text.find(L"] first beside the stopped holder " + said), std::wstring::npos) << platform::ToUtf8(text);
    EXPECT_EQ(text.find(L"log lock held"), text.rfind(L"log lock held")) << platform::ToUtf8(text);
    EXPECT_NE(text.find(L"] second\r\n"), std::wstring::npos) << platform::ToUtf8(text);
    EXPECT_NE(text.find(L"] third\r\n"), std::wstring::npos) << platform::ToUtf8(text);
    EXPECT_NE(text.find(L"] signal safe\r\n"), std::wstring::npos) << platform::ToUtf8(text);
}
