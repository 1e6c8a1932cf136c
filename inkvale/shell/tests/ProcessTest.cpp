// The main program as processes: a second start is refused while the first runs on,
// and a process that dies of an unhandled exception or a fatal signal leaves its line
// in the shell's daily log.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QProcess>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "freshet/Freshet.h"
#include "inkvale/shell/tests/PrivateFolders.h"
#include "platform/NamedMutex.h"
#include "testing/OtherAccount.h"
#include "testing/PollUntil.h"
#include "testing/ProgramChild.h"
#include "testing/TestFolder.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A loopback port that nobody listens on: the server clock then falls back to the PC's time.
constexpr const char* kNoServerPort = "/MSP:9";

class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("VARSK_RUNTIME_DIR", (m_folder / "run").c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("LANG", "C", 1);
        ::unsetenv("LC_ALL");
    }
    void TearDown() override { ::unsetenv("VARSK_RUNTIME_DIR"); }

    // Every line of the shell's log files, in file order.
    std::vector<std::string> ShellLogLines() const
    {
        std::vector<std::string> lines;
        const fs::path root = m_folders.Documents() / "VELQUOR ZEPHA" / "Log";
        if (!fs::exists(root))
            return lines;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (!entry.is_regular_file())
                continue;
            const std::string bytes = TestFolder::Read(entry.path());
            std::string line;
            for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
                const char c = bytes[i];
                if (bytes[i + 1] != 0 || c == '\r')
                    continue;  // the byte-order mark, or the end of a line
                if (c == '\n') {
                    lines.push_back(line);
                    line.clear();
                } else {
                    line += c;
                }
            }
        }
        return lines;
    }

    PrivateFolders m_folders;
    TestFolder m_folder;
};

TEST_F(ProcessTest, ASecondStartIsRefusedWhileTheFirstRunsOn)
{
    ASSERT_FALSE(platform::NamedMutexExists(kMainProgramMutexName));
    const std::vector<std::string> switches{"/UID:HANBIT-T01", "/SIP:127.0.0.1", kNoServerPort, "/CAP:Inkvale"};
    ProgramChild first("Inkvale", switches, m_folder / "first.err", true);
    ASSERT_TRUE(first.Spawned());
    ASSERT_TRUE(PollUntil([&] { return platform::NamedMutexExists(kMainProgramMutexName) || !first.Alive(); }, 60s));
    ASSERT_TRUE(first.Alive()) << TestFolder::Read(m_folder / "first.err");

    ProgramChild second("Inkvale", switches, m_folder / "second.err", true);
    const int status = second.Wait(60s);
    ASSERT_NE(status, -1) << "the second start did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string said = TestFolder::Read(m_folder / "second.err");
    EXPECT_NE(said.find("modal message box answered 1 without an answerer: The program is already running."),
              std::string::npos)
        << said;

    // The first runs on, holding the lock the updater looks at.
    EXPECT_TRUE(first.Alive());
    EXPECT_TRUE(platform::NamedMutexExists(kMainProgramMutexName));
    first.Terminate();
    EXPECT_TRUE(PollUntil([] { return !platform::NamedMutexExists(kMainProgramMutexName); }, 10s));
}

// Where no folder of its own can hold the lock (here a file has the folder's name), the
// program does not start without it: it says why and ends with exit code 1.
TEST_F(ProcessTest, WithoutAFolderForItsLockTheProgramSaysWhyAndDoesNotStart)
{
    TestFolder::Write(m_folder / "run", "not a folder");
    ProgramChild child("Inkvale", {"/UID:HANBIT-T01", "/SIP:127.0.0.1", kNoServerPort, "/CAP:Inkvale"},
                       m_folder / "child.err", true);
    ASSERT_TRUE(child.Spawned());
    const int status = child.Wait(60s);
    ASSERT_NE(status, -1) << "the program did not end";
    const std::string said = TestFolder::Read(m_folder / "child.err");
    EXPECT_NE(said.find("The program cannot start: it has no single-instance lock. The folder " +
                        (m_folder / "run").string()),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("modal dialog"), std::string::npos) << "a window opened: " << said;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "a refused start ends with an error: " << status;
}

// Without HOME the account's own folders are not known: they would fall back under /tmp,
// where another account may have made /tmp/.local first (and could swap the folder of the
// lock, so that a second start runs beside the first). The program does not start, says
// why, ends with exit code 1, and makes nothing under /tmp/.local.
TEST_F(ProcessTest, WithoutHomeTheProgramSaysWhyAndEndsWithAnError)
{
    const TmpLocalOfAnotherAccount planted;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"HOME", "VARSK_LOCAL_APPDATA", "VARSK_DOCUMENTS", "XDG_DATA_HOME", "VARSK_RUNTIME_DIR",
                             "XDG_RUNTIME_DIR"})
        environment.remove(QString::fromLatin1(name));
    QProcess process;
    process.setProgram(QString::fromStdString(platform::MovableProgramFolder() + "/Inkvale"));
    process.setArguments({"/UID:HANBIT-T01", "/SIP:127.0.0.1", kNoServerPort, "/CAP:Inkvale"});
    process.setProcessEnvironment(environment);
    process.start();
    ASSERT_TRUE(process.waitForFinished(60000)) << "the program did not end";
    const std::string said = process.readAllStandardError().toStdString();
    EXPECT_NE(said.find("The program cannot start: it has no folder of this account's own. HOME is not set"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("modal dialog"), std::string::npos) << "a window opened: " << said;
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1) << said;
    EXPECT_TRUE(planted.Empty()) << "something was made in /tmp/.local";
}

// Another account made /tmp/varsk-<uid> first (run as root: the program runs as a second
// account): the program keeps its lock in the account's own data folder, and a second
// start still finds it there and says the program is already running.
TEST_F(ProcessTest, AnotherAccountsRuntimeFolderSendsTheLockHomeAndASecondStartIsStillRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can act as two accounts";
    const RuntimeFolderTakenByAnotherAccount shared;
    ASSERT_TRUE(shared.Take());
    const uid_t person = shared.person;
    if (!AccountMayRun(person, platform::MovableProgramFolder() + "/Inkvale"))
        GTEST_SKIP() << "the program lies in a folder closed to other accounts";
    fs::permissions(m_folders.Root(), fs::perms(0755));
    for (const fs::path& folder : {m_folders.Documents(), m_folders.Common(), m_folders.Local()})
        ASSERT_EQ(::chown(folder.c_str(), person, person), 0);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("VARSK_RUNTIME_DIR"));
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    environment.insert(QStringLiteral("HOME"), QString::fromStdString(m_folders.Local().string()));
    const auto start = [&](QProcess& process) {
        process.setProgram(QString::fromStdString(platform::MovableProgramFolder() + "/Inkvale"));
        process.setArguments({"/UID:HANBIT-T01", "/SIP:127.0.0.1", kNoServerPort, "/CAP:Inkvale"});
        process.setProcessEnvironment(environment);
        process.setChildProcessModifier([person] {
            if (!BecomeAccount(person))
                ::_exit(100);
        });
        process.start();
    };
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const fs::path lock = m_folders.Local() / ("varsk-run-" + std::string(host)) / (std::string(kMainProgramMutexName) + ".lock");
    const auto held = [&] {
        const int fd = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        const bool busy = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        ::close(fd);
        return busy;
    };

    QProcess first;
    start(first);
    ASSERT_TRUE(first.waitForStarted(10000));
    ASSERT_TRUE(PollUntil([&] { return held() || first.state() != QProcess::Running; }, 60s))
        << first.readAllStandardError().toStdString();
    ASSERT_EQ(first.state(), QProcess::Running) << first.readAllStandardError().toStdString();

    QProcess second;
    start(second);
    ASSERT_TRUE(second.waitForFinished(60000)) << "the second start did not end";
    const std::string said = second.readAllStandardError().toStdString();
    EXPECT_NE(said.find("The program is already running."), std::string::npos) << said;
    EXPECT_EQ(first.state(), QProcess::Running);
    first.terminate();
    first.waitForFinished(10000);
}

// Each way of dying leaves one line, and the process still ends by its signal.
TEST_F(ProcessTest, ACrashingProcessLeavesItsLineInTheShellLog)
{
    const std::pair<const char*, int> cases[] = {
        {"throw", SIGABRT}, {"thread", SIGABRT}, {"segv", SIGSEGV}, {"abort", SIGABRT}, {"fpe", SIGFPE},
    };
    std::size_t lines = 0;
    for (const auto& [mode, signal] : cases) {
        ProgramChild child("inkvale_crash_child", {mode}, m_folder / "crash.err", true);
        ASSERT_TRUE(child.Spawned());
        const int status = child.Wait(30s);
        ASSERT_NE(status, -1) << mode;
        EXPECT_TRUE(WIFSIGNALED(status)) << mode << " status " << status;
        EXPECT_EQ(WIFSIGNALED(status) ? WTERMSIG(status) : 0, signal) << mode;
        const std::vector<std::string> log = ShellLogLines();
        ASSERT_EQ(log.size(), ++lines) << mode;
        const std::string& line = log.back();
        EXPECT_EQ(line.size(), std::string("[2026-01-01 00:00:00] ").size() + 31) << line;
        EXPECT_EQ(line.substr(line.size() - 31), "Application Unhandled Exception") << mode;
    }
}

}  // namespace
