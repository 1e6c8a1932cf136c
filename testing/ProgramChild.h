#pragma once
// A program of the suite's program folder run as a child process, as a person starts
// it: its standard error in a file, its standard output the test's own. The test reads
// how it ended; a child still running when the object goes is killed.
//
//     ProgramChild program("Inkvale", {"/LID:1033"}, folder / "inkvale.err");
//     ASSERT_TRUE(program.Spawned());
//     EXPECT_EQ(program.Ending(), "exit 0");
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/SpecialFolders.h"

extern char** environ;

class ProgramChild {
public:
    // With `noCoreDumps`, a child that ends by a crash signal writes no core file.
    ProgramChild(const std::string& program, std::vector<std::string> args, const std::filesystem::path& errorFile,
                 bool noCoreDumps = false)
    {
        const std::string path = platform::MovableProgramFolder() + "/" + program;
        args.insert(args.begin(), path);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        rlimit saved{};
        ::getrlimit(RLIMIT_CORE, &saved);
        if (noCoreDumps) {
            const rlimit none{0, 0};
            ::setrlimit(RLIMIT_CORE, &none);
        }
        m_spawned = posix_spawn(&m_pid, path.c_str(), &actions, nullptr, argv.data(), environ) == 0;
        if (noCoreDumps)
            ::setrlimit(RLIMIT_CORE, &saved);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ProgramChild()
    {
        if (Alive()) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    ProgramChild(const ProgramChild&) = delete;
    ProgramChild& operator=(const ProgramChild&) = delete;

    bool Spawned() const { return m_spawned; }
    pid_t Pid() const { return m_pid; }
    bool Alive()
    {
        if (!m_spawned || m_ended)
            return false;
        if (::waitpid(m_pid, &m_status, WNOHANG) == m_pid)
            m_ended = true;
        return !m_ended;
    }
    // Waits up to `timeout` for the end; the wait status, or -1 when it did not end.
    int Wait(std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (Alive()) {
            if (std::chrono::steady_clock::now() > deadline)
                return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return m_ended ? m_status : -1;
    }
    // Sends `signal` to the child while it runs (SIGSTOP, SIGKILL: a hung or killed
    // program).
    void Signal(int signal)
    {
        if (Alive())
            ::kill(m_pid, signal);
    }
    // Waits up to `timeout` for the child to stop (SIGSTOP); whether it did.
    bool WaitStopped(std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (m_spawned && !m_ended) {
            int status = 0;
            const pid_t seen = ::waitpid(m_pid, &status, WNOHANG | WUNTRACED);
            if (seen == m_pid && WIFSTOPPED(status))
                return true;
            if (seen == m_pid) {
                m_ended = true;
                m_status = status;
            } else if (std::chrono::steady_clock::now() > deadline) {
                return false;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        return false;
    }
    // SIGTERM, then up to 10 s for the end.
    void Terminate()
    {
        if (Alive())
            ::kill(m_pid, SIGTERM);
        Wait(std::chrono::seconds(10));
    }
    // How it ended: "exit N" or "killed by signal N"; empty while it runs.
    std::string Ending()
    {
        if (Alive() || !m_spawned)
            return {};
        if (WIFSIGNALED(m_status))
            return "killed by signal " + std::to_string(WTERMSIG(m_status));
        return "exit " + std::to_string(WEXITSTATUS(m_status));
    }

private:
    pid_t m_pid = 0;
    bool m_spawned = false;
    bool m_ended = false;
    int m_status = 0;
};
