#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "platform/FileLockWait.h"
#include "platform/TextCodec.h"
#include "testing/ChildProcess.h"
#include "testing/TestFolder.h"

namespace {

using namespace std::chrono_literals;

// A holder of the file's lock in a process of its own that stops itself once it holds
// it (a program stopped by a debugger, or by Ctrl+Z, in the middle of its write).
class StoppedHolder {
public:
    explicit StoppedHolder(const std::string& path)
    {
        m_pid = ::fork();
        if (m_pid == 0) {
            const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
                ::_exit(1);
            ::raise(SIGSTOP);
            ::pause();
            ::_exit(0);
        }
        int status = 0;
        // Stopped: it holds the lock.
        m_stopped = m_pid > 0 && ::waitpid(m_pid, &status, WUNTRACED) == m_pid && WIFSTOPPED(status);
    }
    ~StoppedHolder() { End(); }
    void End()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = 0;
        }
    }
    pid_t Pid() const { return m_pid; }
    bool Stopped() const { return m_stopped; }

private:
    pid_t m_pid = 0;
    bool m_stopped = false;
};

int OpenFile(const std::string& path) { return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600); }

}  // namespace

// A holder found stuck once is not waited on again in the same run: the next wait on
// the same lock returns at once with the holder it named, marked as known; a signal
// handler sees it too. Once the lock is had again the memory ends, and a new stuck
// holder is waited on again, once.
TEST(FileLockWaitTest, AHolderFoundStuckIsNotWaitedOnAgain)
{
    TestFolder dir;
    const std::string path = (dir.Path() / "list").string();
    const int fd = OpenFile(path);
    ASSERT_GE(fd, 0);
    {
        StoppedHolder holder(path);
        ASSERT_TRUE(holder.Stopped());
        std::wstring holders;
        bool knownStuck = true;
        EXPECT_FALSE(platform::FlockWithin(fd, LOCK_EX, 50ms, &holders, &knownStuck));
        EXPECT_EQ(errno, EWOULDBLOCK);
        EXPECT_FALSE(knownStuck);
        EXPECT_NE(holders.find(L"프로세스 " + std::to_wstring(holder.Pid())), std::wstring::npos)
            << platform::ToUtf8(holders);
        EXPECT_TRUE(platform::FlockHolderKnownStuck(fd));
        // A wait it would sit through for a long time ends at once: the holder is known.
        for (int call = 0; call < 2; ++call) {
            std::wstring again;
            EXPECT_FALSE(platform::FlockWithin(fd, LOCK_SH, 20s, &again, &knownStuck));
            EXPECT_EQ(errno, EWOULDBLOCK);
            EXPECT_TRUE(knownStuck);
            EXPECT_EQ(again, holders);
        }
    }
    // The holder ended: the lock is had, and the memory of it is gone.
    bool knownStuck = true;
    ASSERT_TRUE(platform::FlockWithin(fd, LOCK_EX, 10min, nullptr, &knownStuck));
    EXPECT_FALSE(knownStuck);
    EXPECT_FALSE(platform::FlockHolderKnownStuck(fd));
    ASSERT_EQ(::flock(fd, LOCK_UN), 0);
    // A new holder is a new wait, up to the bound.
    StoppedHolder next(path);
    ASSERT_TRUE(next.Stopped());
    EXPECT_FALSE(platform::FlockWithin(fd, LOCK_EX, 50ms, nullptr, &knownStuck));
    EXPECT_FALSE(knownStuck);
    next.End();
    ASSERT_TRUE(platform::FlockWithin(fd, LOCK_EX, 10min));
    ASSERT_EQ(::flock(fd, LOCK_UN), 0);
    // A try (no bound) that finds a holder remembers nothing: the wait after it waits,
    // and has the lock once its holder lets go.
    StoppedHolder busy(path);
    ASSERT_TRUE(busy.Stopped());
    EXPECT_FALSE(platform::FlockWithin(fd, LOCK_EX, 0ms, nullptr, &knownStuck));
    EXPECT_FALSE(platform::FlockHolderKnownStuck(fd));
    std::thread letGo([&] {
        std::this_thread::sleep_for(200ms);
        busy.End();
    });
    EXPECT_TRUE(platform::FlockWithin(fd, LOCK_EX, 20s, nullptr, &knownStuck));
    EXPECT_FALSE(knownStuck);
    letGo.join();
    ::close(fd);
}

// The process that took a lock may be gone while the lock lives on in an open file it
// handed on: after `flock(1)` locked the shell's descriptor and ended, and after a
// process that forked and ended. The holder named is the live one that carries the
// lock, never the pid /proc/locks still records.
TEST(FileLockWaitTest, TheHolderNamedIsTheLiveProcessThatCarriesTheLock)
{
    TestFolder dir;
    const std::string path = (dir.Path() / "record").string();
    const int fd = OpenFile(path);
    ASSERT_GE(fd, 0);
    {
        // The shell opens the file as 9, flock(1) locks it and ends, the shell becomes sleep.
        ChildProcess shell({"/bin/sh", "-c", "exec 9>>'" + path + "'; flock 9 && echo $$ && exec sleep 600"});
        const std::string pid = shell.ReadLine(ChildProcess::kWhileItRuns);
        ASSERT_FALSE(pid.empty());
        const std::wstring holders = platform::FlockHolders(fd);
        EXPECT_EQ(holders, L"프로세스 " + platform::FromUtf8(pid) + L" (sleep)");
        shell.Stop();
    }
    {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t parent = ::fork();
        if (parent == 0) {
            const int held = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
            if (held < 0 || ::flock(held, LOCK_EX) != 0)
                ::_exit(1);
            const pid_t child = ::fork();
            if (child == 0) {
                const pid_t self = ::getpid();
                (void)!::write(ready[1], &self, sizeof self);
                ::pause();
                ::_exit(0);
            }
            ::_exit(child > 0 ? 0 : 1);
        }
        int status = -1;
        ASSERT_EQ(::waitpid(parent, &status, 0), parent);
        ASSERT_EQ(status, 0);
        pid_t child = 0;
        ASSERT_EQ(::read(ready[0], &child, sizeof child), static_cast<ssize_t>(sizeof child));
        ::close(ready[0]);
        ::close(ready[1]);
        EXPECT_EQ(platform::FlockHolders(fd), L"프로세스 " + std::to_wstring(child) + L" (platform_tests)");
        ::kill(child, SIGKILL);
    }
    ::close(fd);
}
