#pragma once
// A real HTTP server for tests: tools/testpeers/http_server.py (run with Debian's
// /usr/bin/python3) on a free port of 127.0.0.1, serving a private root folder and
// logging every request. The constructor starts it and waits until it listens; the
// destructor ends it. The script is found through SUITE_SOURCE_DIR (set by suite_test).
//
//     HttpServer server;
//     ASSERT_TRUE(server.Running()) << server.Error();
//     TestFolder::Write(server.Root() / "pkg" / "a.zip", bytes);
//     ... fetch "http://127.0.0.1:<server.Port()>/pkg/a.zip" ...
//     server.RequestPaths();   // the raw paths as they arrived, e.g. "/pkg/a%2Ezip"
//
// See the script for the behaviours a path prefix asks for (401, 407, no length, slow).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/TestFolder.h"

class HttpServer {
public:
    struct Options {
        std::string user = "webuser";        // for /auth401/
        std::string password = "w3b pass";
        int firstBytes = 3000;               // /nolength/: bytes before the pause
        double pauseSeconds = 0.3;           // /nolength/ and /slow/
    };

    HttpServer() : HttpServer(Options()) {}
    explicit HttpServer(Options options) : m_options(std::move(options)) { Start(); }
    ~HttpServer() { Stop(); }
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    bool Running() const { return m_pid > 0; }
    const std::string& Error() const { return m_error; }
    int Port() const { return m_port; }
    const Options& Settings() const { return m_options; }
    // The folder served as "/".
    std::filesystem::path Root() const { return m_folder.Path() / "root"; }

    // Every request's log line (JSON: method, path, headers), oldest first.
    std::vector<std::string> RequestLog() const
    {
        std::vector<std::string> lines;
        std::ifstream in(m_folder.Path() / "requests.log");
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // The raw request paths, oldest first.
    std::vector<std::string> RequestPaths() const
    {
        std::vector<std::string> paths;
        for (const std::string& line : RequestLog()) {
            const std::string key = "\"path\": \"";
            const std::size_t at = line.find(key);
            if (at == std::string::npos)
                continue;
            const std::size_t start = at + key.size();
            paths.push_back(line.substr(start, line.find('"', start) - start));
        }
        return paths;
    }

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
        std::filesystem::create_directories(Root());
        const std::string script = std::string(source) + "/tools/testpeers/http_server.py";
        const std::string python = "/usr/bin/python3";
        std::vector<std::string> args = {python, script, "--root", Root().string(), "--log",
                                         (m_folder.Path() / "requests.log").string(), "--user", m_options.user,
                                         "--password", m_options.password, "--first-bytes",
                                         std::to_string(m_options.firstBytes), "--pause",
                                         std::to_string(m_options.pauseSeconds)};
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
            m_error = "the HTTP test server did not start (" + python + " " + script + ")";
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
    TestFolder m_folder;
    pid_t m_pid = -1;
    int m_port = -1;
    std::string m_error;
};
