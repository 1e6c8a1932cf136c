#pragma once
// Starts the classroom test server (tools/classroom-server, copied into the program
// folder by the build) on free loopback ports with a private MariaDB, and talks to
// its control port. The server process, and its database with it, ends when this
// object is destroyed or when the process that started it dies.
//
//   auto& server = ClassroomServer::Shared();   // one per test program
//   server.Clear();                             // in SetUp: no rules, counters at 0
//   Hallgate_ConnectToServer(L"127.0.0.1", port = server.Port());
//
// The server's script folder is found beside the running program
// ("classroom-server/") unless CLASSROOM_SERVER_DIR names another one.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "testing/ChildProcess.h"
#include "testing/ControlHex.h"
#include "testing/PollUntil.h"

class ClassroomServer {
public:
    ClassroomServer()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "classroom-XXXXXX").string();
        if (!mkdtemp(tmpl.data()))
            throw std::runtime_error("ClassroomServer: no temporary folder");
        m_folder = tmpl;
        Start();
    }
    ~ClassroomServer()
    {
        if (m_control >= 0)
            close(m_control);
        Stop();
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    ClassroomServer(const ClassroomServer&) = delete;
    ClassroomServer& operator=(const ClassroomServer&) = delete;

    // The server of this test program, started on first use.
    static ClassroomServer& Shared()
    {
        static ClassroomServer server;
        return server;
    }

    unsigned Port() const { return m_port; }
    unsigned ControlPort() const { return m_controlPort; }
    // The web site's login page is "http://127.0.0.1:<WebPort()>/login".
    unsigned WebPort() const { return m_webPort; }
    const std::filesystem::path& Folder() const { return m_folder; }
    // The private MariaDB server's socket (its root account takes a client there, as
    // another computer's session on the same database).
    std::filesystem::path DatabaseSocket() const { return m_folder / "data" / "mariadb.sock"; }

    // One control command; returns the reply line without "OK " (throws on "ERR").
    std::string Control(const std::string& line)
    {
        std::lock_guard lock(m_controlMutex);
        const std::string request = line + "\n";
        if (send(m_control, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
            throw std::runtime_error("ClassroomServer: control port closed");
        std::string reply;
        char ch = 0;
        while (true) {
            const ssize_t n = recv(m_control, &ch, 1, 0);
            if (n <= 0)
                throw std::runtime_error("ClassroomServer: control port closed");
            if (ch == '\n')
                break;
            reply += ch;
        }
        if (reply.rfind("OK", 0) != 0)
            throw std::runtime_error("ClassroomServer: " + line + " -> " + reply);
        return reply.size() > 3 ? reply.substr(3) : std::string();
    }

    void Clear() { Control("clear"); }
    // Stores a table of the main or the site database ("main", "site") with another
    // storage engine (MyISAM keeps no transactions, InnoDB does).
    void SetEngine(const std::string& database, const std::string& table, const std::string& engine)
    {
        Control("engine " + database + " " + table + " " + engine);
    }
    void SetSessionId(unsigned id) { Control("sessionid " + std::to_string(id)); }
    void Delay(const std::string& key, int ms) { Control("rule " + key + " delay " + std::to_string(ms)); }
    void Refuse(const std::string& key) { Control("rule " + key + " refuse"); }
    // Answers the nth packet with `key` of each connection with status 3, without running it.
    void FailNth(const std::string& key, int n) { Control("rule " + key + " fail " + std::to_string(n)); }
    // Answers the nth packet with `key` of each connection, then closes that connection.
    void DropAfterNth(const std::string& key, int n) { Control("rule " + key + " dropafter " + std::to_string(n)); }
    // Runs the Nth packet of `key` of each connection, then closes that connection
    // without its answer (a reply lost on the way).
    void DropUnansweredNth(const std::string& key, int n)
    {
        Control("rule " + key + " dropunanswered " + std::to_string(n));
    }
    // Holds the answer to the nth packet or control frame with `key` of each connection
    // back until the next packet with `key` of that connection arrives (it goes out just
    // before that one is handled) or Release(key) is called.
    void HoldNth(const std::string& key, int n) { Control("rule " + key + " hold " + std::to_string(n)); }
    // Sends every held answer to `key` now; returns how many went out.
    int Release(const std::string& key) { return std::stoi(Control("release " + key)); }
    void Reply(const std::string& key, int sub, std::string_view text)
    {
        Control("rule " + key + " reply " + std::to_string(sub) + " " + Hex(text));
    }
    void SendBefore(const std::string& key, int command, int sub, std::string_view text)
    {
        Control("rule " + key + " before " + std::to_string(command) + " " + std::to_string(sub) + " " + Hex(text));
    }
    // Sends a packet to every connected client; returns how many got it.
    int Push(int command, int sub, std::string_view text)
    {
        return std::stoi(Control("push " + std::to_string(command) + " " + std::to_string(sub) + " " + Hex(text)));
    }
    int DropClients() { return std::stoi(Control("drop")); }
    int Clients() { return std::stoi(Control("clients")); }
    int Count(const std::string& key) { return std::stoi(Control("count " + key)); }
    // When each packet or control frame with `key` was received, oldest first, in
    // milliseconds of the server's monotonic clock (comparable between keys only).
    std::vector<double> Times(const std::string& key)
    {
        std::vector<double> times;
        std::istringstream list(Control("times " + key));
        for (std::string item; std::getline(list, item, ',');)
            times.push_back(std::stod(item));
        return times;
    }
    // The texts (UTF-8 bytes) of every packet or control frame received with `key`, oldest first.
    std::vector<std::string> Texts(const std::string& key)
    {
        std::vector<std::string> texts;
        std::istringstream list(Control("texts " + key));
        for (std::string hex; std::getline(list, hex, ',');)
            texts.push_back(hex == "-" ? std::string() : Unhex(hex));
        return texts;
    }
    // The text (UTF-8 bytes) of the last packet or control frame received with `key`.
    std::string Last(const std::string& key) { return Unhex(Control("last " + key)); }

    // Polls `condition` every 20 ms until it holds or `timeout` passes.
    template <typename Condition>
    static bool WaitFor(Condition condition, std::chrono::milliseconds timeout)
    {
        return PollUntil(condition, timeout);
    }

    static std::string Hex(std::string_view bytes) { return controlhex::Hex(bytes); }
    static std::string Unhex(const std::string& hex) { return controlhex::Unhex(hex); }

private:
    static std::filesystem::path ScriptFolder()
    {
        if (const char* dir = std::getenv("CLASSROOM_SERVER_DIR"))
            return dir;
        return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "classroom-server";
    }

    void Start()
    {
        const std::string script = (ScriptFolder() / "classroom_server.py").string();
        if (!std::filesystem::exists(script))
            throw std::runtime_error("ClassroomServer: " + script + " not found");
        const std::string logPath = (m_folder / "server.log").string();
        const std::string dataArg = (m_folder / "data").string();
        m_process = std::make_unique<ChildProcess>(std::vector<std::string>{"/usr/bin/python3", script, "--data", dataArg},
                                                   logPath);
        const std::string ready = m_process->ReadLine(std::chrono::seconds(60));
        if (std::sscanf(ready.c_str(), "READY port=%u control=%u web=%u", &m_port, &m_controlPort, &m_webPort) != 3) {
            Stop();
            throw std::runtime_error("ClassroomServer did not start:\n" + TestLog());
        }
        m_control = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(m_controlPort));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(m_control, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            Stop();
            throw std::runtime_error("ClassroomServer: control port unreachable");
        }
    }

    std::string TestLog() const
    {
        std::ifstream in(m_folder / "server.log");
        std::ostringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    // Up to 30 s for the database to shut down.
    void Stop()
    {
        if (m_process)
            m_process->Stop(std::chrono::seconds(30));
    }

    std::filesystem::path m_folder;
    std::unique_ptr<ChildProcess> m_process;
    unsigned m_port = 0;
    unsigned m_controlPort = 0;
    unsigned m_webPort = 0;
    int m_control = -1;
    std::mutex m_controlMutex;
};
