#pragma once
// A real HTTP server for tests: tools/testpeers/http_server.py (run with Debian's
// /usr/bin/python3) on a free port of 127.0.0.1 (or on the host and port the options
// name, see testing/LoopbackHost.h), serving a private root folder, taking POST
// requests (answered 200, or 500 under /refuse/) and logging every request. The
// constructor starts it and waits until it listens; the destructor ends it. The script
// is found through SUITE_SOURCE_DIR (set by suite_test).
//
//     HttpServer server;
//     ASSERT_TRUE(server.Running()) << server.Error();
//     TestFolder::Write(server.Root() / "pkg" / "a.zip", bytes);
//     ... fetch "http://127.0.0.1:<server.Port()>/pkg/a.zip" ...
//     server.RequestPaths();   // the raw paths as they arrived, e.g. "/pkg/a%2Ezip"
//     server.PostBodies();     // the bodies of the POST requests, oldest first
//
// See the script for the behaviours a path prefix asks for (401, 407, no length, slow).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <memory>
#include <vector>

#include "testing/ChildProcess.h"
#include "testing/TestFolder.h"

class HttpServer {
public:
    struct Options {
        std::string user = "webuser";        // for /auth401/
        std::string password = "w3b pass";
        int firstBytes = 3000;               // /nolength/: bytes before the pause
        double pauseSeconds = 0.3;           // /nolength/ and /slow/
        std::string host = "127.0.0.1";      // the address it listens on
        int port = 0;                        // 0: a free port
    };

    HttpServer() : HttpServer(Options()) {}
    explicit HttpServer(Options options) : m_options(std::move(options)) { Start(); }
    ~HttpServer() { Stop(); }
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    bool Running() const { return m_process && m_process->Running(); }
    const std::string& Error() const { return m_error; }
    int Port() const { return m_port; }
    const std::string& Host() const { return m_options.host; }
    // "http://<host>:<port>/"
    std::string BaseUrl() const { return "http://" + m_options.host + ":" + std::to_string(m_port) + "/"; }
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

    // The body of every POST request that has been answered, oldest first, byte for byte.
    std::vector<std::string> PostBodies() const
    {
        std::vector<std::string> bodies;
        for (int i = 1;; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "%04d.body", i);
            const std::filesystem::path file = m_folder.Path() / "bodies" / name;
            if (!std::filesystem::exists(file))
                break;
            bodies.push_back(TestFolder::Read(file));
        }
        return bodies;
    }

    void Stop()
    {
        if (m_process)
            m_process->Stop(std::chrono::seconds(5));
    }

private:
    void Start()
    {
        std::filesystem::create_directories(Root());
        std::filesystem::create_directories(m_folder.Path() / "bodies");
        m_port = StartPeerScript("http_server.py",
                                 {"--host", m_options.host, "--port", std::to_string(m_options.port), "--bodies",
                                  (m_folder.Path() / "bodies").string(), "--root", Root().string(), "--log",
                                  (m_folder.Path() / "requests.log").string(),
                                  "--user", m_options.user, "--password", m_options.password, "--first-bytes",
                                  std::to_string(m_options.firstBytes), "--pause",
                                  std::to_string(m_options.pauseSeconds)},
                                 m_process, m_error);
    }

    Options m_options;
    TestFolder m_folder;
    std::unique_ptr<ChildProcess> m_process;
    int m_port = -1;
    std::string m_error;
};
