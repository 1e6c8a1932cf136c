#pragma once
// A test peer run as a real child process: started with its arguments in a process
// group of its own, its standard output kept for the line it prints once it listens,
// its standard error in a log file (or the test's own when no log is named). The child
// gets SIGTERM when the test process dies; Stop ends the whole group, helpers included.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class ChildProcess {
public:
    ChildProcess(std::vector<std::string> args, const std::filesystem::path& log = {})
    {
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        const std::string logPath = log.string();
        const pid_t parent = ::getpid();
        m_pid = ::fork();
        if (m_pid < 0) {
            ::close(out[0]);
            ::close(out[1]);
            throw std::runtime_error("fork failed");
        }
        if (m_pid == 0) {
            // Only async-signal-safe calls between fork and exec.
            ::setpgid(0, 0);
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent)
                ::_exit(127);
            ::dup2(out[1], STDOUT_FILENO);
            if (!logPath.empty()) {
                const int err = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                if (err >= 0)
                    ::dup2(err, STDERR_FILENO);
            }
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::setpgid(m_pid, m_pid);
        ::close(out[1]);
        m_out = out[0];
    }
    ~ChildProcess() { Stop(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Running() const { return m_pid > 0; }
    // The child's process id (its process group's too), 0 once stopped.
    pid_t Pid() const { return m_pid; }
    // Whether the child itself has ended (its helpers may still run until Stop).
    bool Ended()
    {
        if (!m_ended && m_pid > 0 && ::waitpid(m_pid, nullptr, WNOHANG) == m_pid)
            m_ended = true;
        return m_ended || m_pid <= 0;
    }

    // ReadLine's time-out for a wait as long as the child keeps its output open (as
    // long as it runs): the test's own time-out bounds it.
    static constexpr std::chrono::milliseconds kWhileItRuns{-1};

    // One line of the child's standard output without its end, or what came before the
    // end of the output. A line that has not ended by the time-out is kept for the next
    // call, which returns it whole: a time-out gives "", never part of a line (a child
    // may write one line in pieces).
    std::string ReadLine(std::chrono::milliseconds timeout)
    {
        std::string line = std::exchange(m_partLine, {});
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        char ch = 0;
        while (m_out >= 0) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p{m_out, POLLIN, 0};
            const bool whileItRuns = timeout == kWhileItRuns;
            if ((!whileItRuns && left.count() <= 0) ||
                ::poll(&p, 1, whileItRuns ? -1 : static_cast<int>(std::min<long long>(left.count(), 1 << 30))) <= 0) {
                m_partLine = std::move(line);
                return {};
            }
            if (::read(m_out, &ch, 1) != 1 || ch == '\n')
                break;
            line += ch;
        }
        return line;
    }

    // SIGTERM to the group, up to `grace` for the child to end, then SIGKILL to whatever
    // is left of the group.
    void Stop(std::chrono::milliseconds grace = std::chrono::seconds(2))
    {
        if (m_out >= 0) {
            ::close(m_out);
            m_out = -1;
        }
        const pid_t pid = m_pid;
        if (pid <= 0)
            return;
        m_pid = 0;
        ::kill(-pid, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + grace;
        bool ended = m_ended;
        while (!ended && std::chrono::steady_clock::now() < deadline) {
            ended = ::waitpid(pid, nullptr, WNOHANG) == pid;
            if (!ended)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(-pid, SIGKILL);
        if (!ended)
            ::waitpid(pid, nullptr, 0);
    }

private:
    pid_t m_pid = 0;
    int m_out = -1;
    std::string m_partLine;  // a line ReadLine's time-out cut, continued by the next call
    bool m_ended = false;  // reaped by Ended
};

// A test peer from tools/testpeers (found through SUITE_SOURCE_DIR, which suite_test
// sets), run with python3. The script prints "PORT <n>" once it listens. Fills
// `process` and returns the port; on failure returns -1 with the reason in `error`
// and no process left running.
inline int StartPeerScript(const std::string& script, std::vector<std::string> args,
                           std::unique_ptr<ChildProcess>& process, std::string& error)
{
    const char* source = std::getenv("SUITE_SOURCE_DIR");
    if (!source) {
        error = "SUITE_SOURCE_DIR is not set";
        return -1;
    }
    const std::string python = "/usr/bin/python3";
    const std::string path = std::string(source) + "/tools/testpeers/" + script;
    args.insert(args.begin(), {python, path});
    try {
        process = std::make_unique<ChildProcess>(std::move(args));
    } catch (const std::exception& e) {
        error = e.what();
        return -1;
    }
    const std::string line = process->ReadLine(std::chrono::seconds(15));
    const int port = line.rfind("PORT ", 0) == 0 ? std::atoi(line.c_str() + 5) : -1;
    if (port <= 0) {
        process.reset();
        error = "the test peer did not start (" + python + " " + path + ")";
    }
    return port;
}
