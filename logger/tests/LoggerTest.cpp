#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/Module.h"
#include "platform/TextCodec.h"
#include "testing/TestFolder.h"

namespace {

// "[hh:mm:ss]: " followed by `rest`.
bool IsLine(const std::string& line, const std::string& rest)
{
    if (line.size() != 12 + rest.size() || line[0] != '[' || line[3] != ':' || line[6] != ':' || line.compare(9, 3, "]: ") != 0)
        return false;
    for (int i : {1, 2, 4, 5, 7, 8})
        if (!std::isdigit(static_cast<unsigned char>(line[i])))
            return false;
    return line.compare(12, std::string::npos, rest) == 0;
}

using UseConsoleFn = void (*)(int, short, short);
using UseFileFn = void (*)(int, const wchar_t*);
using WriteFn = void (*)(int, const wchar_t*, ...);

// The logger as another module sees it: loaded by name, exports resolved by name.
class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_module = platform::Module::Load("Logger");
        ASSERT_NE(m_module, nullptr);
        useConsole = m_module->ResolveAs<UseConsoleFn>("Logger_UseConsole");
        useFile = m_module->ResolveAs<UseFileFn>("Logger_UseFile");
        write = m_module->ResolveAs<WriteFn>("Logger_Write");
        writeln = m_module->ResolveAs<WriteFn>("Logger_Writeln");
        ASSERT_TRUE(useConsole && useFile && write && writeln);
        useConsole(0, 0, 0);
        useFile(0, nullptr);
    }
    void TearDown() override
    {
        useFile(0, nullptr);
        useConsole(0, 0, 0);
        platform::SetClockOffset(std::chrono::milliseconds(0));
    }

    void OpenFileIn(const TestFolder& dir) { useFile(1, platform::FromUtf8(dir.Path().string()).c_str()); }
    static std::string LogText(const TestFolder& dir, const char* name = "logger.log")
    {
        return TestFolder::Read(dir.Path() / "log" / name);
    }
    static void At(int y, int mo, int d, int h, int mi, int s)
    {
        platform::SetLocalClock({static_cast<WORD>(y), static_cast<WORD>(mo), 0, static_cast<WORD>(d),
                                 static_cast<WORD>(h), static_cast<WORD>(mi), static_cast<WORD>(s), 0});
    }

    std::unique_ptr<platform::Module> m_module;
    UseConsoleFn useConsole = nullptr;
    UseFileFn useFile = nullptr;
    WriteFn write = nullptr;
    WriteFn writeln = nullptr;
};

TEST_F(LoggerTest, WritesItsLinesInUtf8WithCrLf)
{
    TestFolder dir;
    OpenFileIn(dir);
    At(2026, 12, 11, 9, 5, 7);
    writeln(1, L"CInkvaleDlg::OnDestroy => %d", 1);
    write(1, L"a");
    writeln(1, L"%s %S", L"b 한글", "narrow");
    writeln(0, L"console only");
    writeln(1, L"next");
    EXPECT_EQ(LogText(dir), "[09:05:07]: CInkvaleDlg::OnDestroy => 1\r\n"
                            "[09:05:07]: ab 한글 narrow\r\n"
                            "[09:05:07]: next\r\n");
}

// A log names the person's files: the account's alone, and one an earlier version left
// readable to all is narrowed when it is opened again; the console's file too.
TEST_F(LoggerTest, LogFilesAreTheAccountsAlone)
{
    namespace fs = std::filesystem;
    const fs::perms own = fs::perms::owner_read | fs::perms::owner_write;
    TestFolder dir;
    OpenFileIn(dir);
    writeln(1, L"first");
    EXPECT_EQ(fs::status(dir.Path() / "log" / "logger.log").permissions() & fs::perms::all, own);
    useFile(0, nullptr);
    fs::permissions(dir.Path() / "log" / "logger.log", own | fs::perms::group_read | fs::perms::others_read);
    OpenFileIn(dir);
    writeln(1, L"again");
    EXPECT_EQ(fs::status(dir.Path() / "log" / "logger.log").permissions() & fs::perms::all, own);

    ::setenv("VARSK_LOG_DIR", (dir.Path() / "console").c_str(), 1);
    useConsole(1, 150, 4000);
    writeln(0, L"to console");
    useConsole(0, 0, 0);
    ::unsetenv("VARSK_LOG_DIR");
    EXPECT_EQ(fs::status(dir.Path() / "console" / "logger_tests.log").permissions() & fs::perms::all, own);
}

TEST_F(LoggerTest, NothingHappensWithoutOutputs)
{
    TestFolder dir;
    writeln(1, L"nowhere");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "log"));
}

// The console is the standard error, or the program's own file in the folder that
// VARSK_LOG_DIR names (made when missing); where that file cannot be made the lines stay
// on the standard error rather than being lost.
TEST_F(LoggerTest, ConsoleIsStandardErrorOrTheProgramsFileInTheNamedFolder)
{
    struct Case {
        const char* name;
        const char* folder;  // VARSK_LOG_DIR under the test's folder; null: unset
        bool toStderr;
    };
    const Case cases[] = {
        {"unset", nullptr, true},
        {"a missing folder", "run/log", false},
        {"a file holds the name", "taken", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder dir;
        TestFolder::Write(dir / "taken", "not a folder");
        const std::filesystem::path folder = c.folder ? dir.Path() / c.folder : std::filesystem::path();
        if (c.folder)
            ::setenv("VARSK_LOG_DIR", folder.c_str(), 1);
        else
            ::unsetenv("VARSK_LOG_DIR");
        useConsole(1, 150, 4000);
        ::testing::internal::CaptureStderr();
        writeln(0, L"to console %d", 42);
        write(0, L"a");
        writeln(1, L"b");
        const std::string err = ::testing::internal::GetCapturedStderr();
        useConsole(0, 0, 0);
        ::unsetenv("VARSK_LOG_DIR");
        const std::string lines = c.toStderr ? err : TestFolder::Read(folder / "logger_tests.log");
        EXPECT_EQ(c.toStderr ? "" : err, "");
        ASSERT_EQ(lines.size(), 2 * 12 + 14u + 3u) << lines;
        EXPECT_TRUE(IsLine(lines.substr(0, 12 + 14), "to console 42\n")) << lines;
        EXPECT_TRUE(IsLine(lines.substr(12 + 14), "ab\n")) << lines;
    }
}

TEST_F(LoggerTest, BaseFolderChangesOnlyWhileNoFileIsOpen)
{
    TestFolder first, second;
    OpenFileIn(first);
    useFile(1, platform::FromUtf8(second.Path().string()).c_str());  // open: folder kept
    writeln(1, L"one");
    useFile(0, platform::FromUtf8(second.Path().string()).c_str());  // closed now, folder still the first
    useFile(1, nullptr);
    writeln(1, L"two");
    EXPECT_NE(LogText(first).find("one"), std::string::npos);
    EXPECT_NE(LogText(first).find("two"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(second.Path() / "log"));
}

TEST_F(LoggerTest, RollsOverToTheDateOfTheFirstLineOfTheNewDay)
{
    TestFolder dir;
    At(2026, 12, 11, 23, 59, 59);
    OpenFileIn(dir);
    writeln(1, L"late");
    At(2026, 12, 12, 0, 0, 1);
    writeln(0, L"console only never rolls");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "log" / "20261212.log"));
    writeln(1, L"early");
    EXPECT_EQ(LogText(dir, "20261212.log"), "[23:59:59]: late\r\n");
    EXPECT_EQ(LogText(dir), "[00:00:01]: early\r\n");

    // Two days on, a file of that day already exists: it is left alone.
    TestFolder::Write(dir.Path() / "log" / "20261214.log", "keep me");
    At(2026, 12, 14, 8, 0, 0);
    writeln(1, L"after");
    EXPECT_EQ(LogText(dir, "20261214.log"), "keep me");
    EXPECT_EQ(LogText(dir), "[00:00:01]: early\r\n[08:00:00]: after\r\n");
}

TEST_F(LoggerTest, ConcurrentWritersLeaveWholeLines)
{
    TestFolder dir;
    OpenFileIn(dir);
    constexpr int kThreads = 8, kLines = 10000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([this, t] {
            for (int i = 0; i < kLines; ++i)
                writeln(1, L"thread %d line %05d %s", t, i, L"payload");
        });
    for (auto& th : threads)
        th.join();
    useFile(0, nullptr);

    const std::string text = LogText(dir);
    std::vector<int> perThread(kThreads, 0);
    std::size_t start = 0, count = 0;
    while (start < text.size()) {
        const auto end = text.find("\r\n", start);
        ASSERT_NE(end, std::string::npos);
        const std::string l = text.substr(start, end - start);
        ASSERT_GE(l.size(), 20u) << l;
        const int thread = l[19] - '0';
        ASSERT_TRUE(thread >= 0 && thread < kThreads) << l;
        ASSERT_TRUE(IsLine(l, "thread " + std::to_string(thread) + " line " + l.substr(26, 5) + " payload")) << l;
        ++perThread[thread];
        ++count;
        start = end + 2;
    }
    EXPECT_EQ(count, static_cast<std::size_t>(kThreads * kLines));
    for (int n : perThread)
        EXPECT_EQ(n, kLines);
}

}  // namespace
