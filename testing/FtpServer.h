#pragma once
// A real FTP server for tests: tools/testpeers/ftp_server.py (pyftpdlib, run with
// Debian's /usr/bin/python3) listening on a free port of 127.0.0.1, with one user,
// a password and a private root folder that is removed afterwards. The constructor
// starts it and waits until it listens; Stop() or the destructor ends it. The
// script is found through SUITE_SOURCE_DIR, which suite_test sets.
//
//     FtpServer server;
//     ASSERT_TRUE(server.Running()) << server.Error();
//     client.Connect(server.HostW(), server.Port(), server.UserW(), server.PasswordW());
//
// The server dies with the thread that started it (PR_SET_PDEATHSIG), so a test
// that crashes leaves none behind; start it from the test's own thread.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/TextCodec.h"
#include "testing/TestFolder.h"

class FtpServer {
public:
    struct Options {
        std::string user = "teacher";
        std::string password = "p@ss word%?";
        std::string perm = "elradfmwMT";  // pyftpdlib's permission letters: everything
        int idleTimeoutSeconds = 300;     // an idle control connection is closed after this
        std::string dataMode = "any";     // "passive" or "active": the other kind is refused
    };

    FtpServer() : FtpServer(Options()) {}
    explicit FtpServer(Options options) : m_options(std::move(options)) { Start(); }
    ~FtpServer() { Stop(); }
    FtpServer(const FtpServer&) = delete;
    FtpServer& operator=(const FtpServer&) = delete;

    bool Running() const { return m_pid > 0; }
    // Why the server did not start.
    const std::string& Error() const { return m_error; }

    int Port() const { return m_port; }
    std::string Host() const { return "127.0.0.1"; }
    const std::string& User() const { return m_options.user; }
    const std::string& Password() const { return m_options.password; }
    std::wstring HostW() const { return platform::FromUtf8(Host()); }
    std::wstring UserW() const { return platform::FromUtf8(User()); }
    std::wstring PasswordW() const { return platform::FromUtf8(Password()); }
    // The folder the user sees as "/".
    const std::filesystem::path& Root() const { return m_root.Path(); }

    // Ends the server; its connections close. The root folder stays until destruction.
    void Stop()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (::waitpid(m_pid, nullptr, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        m_pid = -1;
    }

private:
    void Start()
    {
        const char* source = std::getenv("SUITE_SOURCE_DIR");
        if (!source) {
            m_error = "SUITE_SOURCE_DIR is not set";
            return;
        }
        const std::string script = std::string(source) + "/tools/testpeers/ftp_server.py";
        const std::string python = "/usr/bin/python3";
        std::vector<std::string> args = {python, script, "--user", m_options.user, "--password", m_options.password,
                                         "--root", m_root.Path().string(), "--perm", m_options.perm,
                                         "--idle-timeout", std::to_string(m_options.idleTimeoutSeconds),
                                         "--data-mode", m_options.dataMode};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) {
            m_error = "pipe failed";
            return;
        }
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent)
                ::_exit(127);
            ::dup2(out[1], STDOUT_FILENO);
            ::execv(python.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        if (pid < 0) {
            ::close(out[0]);
            m_error = "fork failed";
            return;
        }
        m_pid = pid;
        m_port = ReadPort(out[0]);
        ::close(out[0]);
        if (m_port <= 0) {
            Stop();
            m_error = "the FTP test server did not start (" + python + " " + script + ")";
        }
    }

    // The script prints "PORT <n>" once it listens.
    static int ReadPort(int fd)
    {
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (line.find('\n') == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{fd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
                return -1;
            char buffer[64];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                return -1;
            line.append(buffer, static_cast<std::size_t>(n));
        }
        if (line.rfind("PORT ", 0) != 0)
            return -1;
        return std::atoi(line.c_str() + 5);
    }

    Options m_options;
    TestFolder m_root;
    pid_t m_pid = -1;
    int m_port = -1;
    std::string m_error;
};
