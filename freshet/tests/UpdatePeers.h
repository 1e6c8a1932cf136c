#pragma once
// Peers of the updater's protocol tests, each a real process on 127.0.0.1 started with
// private files in a test folder and stopped (with its process group) when the object
// goes: the update test server (tools/update-server, copied beside the test program),
// the scripted proxy, tinyproxy (HTTP CONNECT with Basic) and dante (SOCKS5, with or
// without user and password).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "freshet/Param.h"
#include "testing/ChildProcess.h"
#include "testing/ControlHex.h"

namespace peers {

inline std::filesystem::path MovableProgramFolder() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

using controlhex::Hex;
using controlhex::Unhex;

// A loopback port that was free a moment ago (for peers that need a fixed port).
inline int FreePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t length = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
    close(fd);
    return ntohs(addr.sin_port);
}

// A loopback port bound for as long as this lives and never listening: a server that
// does not answer. Port() is 0 when the port could not be had.
class SilentPort {
public:
    SilentPort()
    {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_fd < 0)
            return;
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~SilentPort()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;

    int Port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

inline int ConnectLoopback(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

inline bool WaitForPort(int port, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        const int fd = ConnectLoopback(port);
        if (fd >= 0) {
            close(fd);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

inline std::string ReadFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteFile(const std::filesystem::path& file, const std::string& text)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
}

// The update test server with its control port.
class UpdateServer {
public:
    explicit UpdateServer(const std::filesystem::path& folder)
        : m_log(folder / "requests.log"),
          m_process({"/usr/bin/python3", (MovableProgramFolder() / "update-server" / "update_server.py").string(), "--log",
                     m_log.string()},
                    folder / "update-server.err")
    {
        const std::string ready = m_process.ReadLine(std::chrono::seconds(20));
        if (std::sscanf(ready.c_str(), "READY lookup=%d upgrade=%d control=%d", &m_lookup, &m_upgrade, &m_controlPort) !=
            3)
            throw std::runtime_error("update server did not start: " + ReadFile(folder / "update-server.err"));
        m_control = ConnectLoopback(m_controlPort);
        if (m_control < 0)
            throw std::runtime_error("update server control port unreachable");
    }
    ~UpdateServer()
    {
        if (m_control >= 0)
            close(m_control);
    }

    int LookupPort() const { return m_lookup; }
    int UpgradePort() const { return m_upgrade; }
    // Points a launch's lookup and upgrade addresses at this server.
    void Serve(CParam& param) const
    {
        param.SetDNSHost(L"127.0.0.1");
        param.SetMSPort(static_cast<WORD>(m_lookup));
        param.SetUpgradeHost(L"127.0.0.1");
        param.SetUpPort(static_cast<WORD>(m_upgrade));
    }
    const std::filesystem::path& RequestLog() const { return m_log; }

    std::string Control(const std::string& line)
    {
        std::lock_guard lock(m_mutex);
        const std::string request = line + "\n";
        if (send(m_control, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
            throw std::runtime_error("update server control port closed");
        std::string reply;
        char ch = 0;
        while (recv(m_control, &ch, 1, 0) == 1 && ch != '\n')
            reply += ch;
        if (reply.rfind("OK", 0) != 0)
            throw std::runtime_error("update server: " + line + " -> " + reply);
        return reply.size() > 3 ? reply.substr(3) : std::string();
    }
    void Clear() { Control("clear"); }
    void Reply(int command, int status, std::string_view body)
    {
        Control("rule " + std::to_string(command) + " reply " + std::to_string(status) + " " + Hex(body));
    }
    void Rule(int command, const std::string& rule) { Control("rule " + std::to_string(command) + " " + rule); }
    int Count(int command) { return std::stoi(Control("count " + std::to_string(command))); }
    std::string LastBody(int command) { return Unhex(Control("last " + std::to_string(command))); }
    std::string LastPacket(int command) { return Unhex(Control("lastraw " + std::to_string(command))); }

private:
    std::filesystem::path m_log;
    ChildProcess m_process;
    int m_lookup = 0;
    int m_upgrade = 0;
    int m_controlPort = 0;
    int m_control = -1;
    std::mutex m_mutex;
};

// The scripted proxy: reads one handshake request, then answers, stays silent or closes.
class ScriptedProxy {
public:
    ScriptedProxy(const std::filesystem::path& folder, const std::string& protocol, const std::string& action,
                  std::string_view answer = {})
        : m_log(folder / ("proxy-" + std::to_string(++Serial()) + ".log")),
          m_process({"/usr/bin/python3", (MovableProgramFolder() / "update-server" / "scripted_proxy.py").string(),
                     "--protocol", protocol, "--action", action, "--answer", answer.empty() ? "" : Hex(answer),
                     "--log", m_log.string()},
                    folder / "scripted-proxy.err")
    {
        if (std::sscanf(m_process.ReadLine(std::chrono::seconds(20)).c_str(), "READY port=%d", &m_port) != 1)
            throw std::runtime_error("scripted proxy did not start");
    }
    int Port() const { return m_port; }
    // The handshake requests read so far, oldest first.
    std::vector<std::string> Requests() const
    {
        std::vector<std::string> out;
        std::istringstream lines(ReadFile(m_log));
        for (std::string line; std::getline(lines, line);)
            out.push_back(Unhex(line));
        return out;
    }

private:
    static int& Serial()
    {
        static int serial = 0;
        return serial;
    }
    std::filesystem::path m_log;
    ChildProcess m_process;
    int m_port = 0;
};

// tinyproxy in the foreground with a private configuration and Basic authentication.
class TinyProxy {
public:
    TinyProxy(const std::filesystem::path& folder, const std::string& user, const std::string& password)
        : m_port(FreePort()), m_process(Start(folder, m_port, user, password), folder / "tinyproxy.err")
    {
        if (!WaitForPort(m_port, std::chrono::seconds(10)))
            throw std::runtime_error("tinyproxy did not start: " + ReadFile(folder / "tinyproxy.err"));
    }
    int Port() const { return m_port; }

private:
    static std::vector<std::string> Start(const std::filesystem::path& folder, int port, const std::string& user,
                                          const std::string& password)
    {
        const auto conf = folder / "tinyproxy.conf";
        WriteFile(conf, "Port " + std::to_string(port) +
                            "\nListen 127.0.0.1\nTimeout 30\nMaxClients 16\nAllow 127.0.0.1\nLogLevel Info\nBasicAuth " +
                            user + " " + password + "\n");
        return {"/usr/bin/tinyproxy", "-d", "-c", conf.string()};
    }
    int m_port;
    ChildProcess m_process;
};

// dante's SOCKS server in the foreground with a private configuration. With a user,
// it checks user and password against a private password file, bound over the
// system's files inside a mount namespace of its own (the system's files stay as
// they are); Available() says whether this machine allows that.
class DanteProxy {
public:
    DanteProxy(const std::filesystem::path& folder, const std::string& user, const std::string& password)
        : m_port(FreePort()), m_process(Start(folder, m_port, user, password), folder / "danted.err")
    {
        if (!WaitUntilServing(m_port, user, password, std::chrono::seconds(20)))
            throw std::runtime_error("danted did not start: " + ReadFile(folder / "danted.err") +
                                     ReadFile(folder / "danted.log"));
    }
    int Port() const { return m_port; }

    // Whether a private mount namespace can be made here (root with CAP_SYS_ADMIN).
    static bool UserFilesAvailable()
    {
        return std::system("unshare -m true >/dev/null 2>&1") == 0;
    }

private:
    // danted listens before the processes that negotiate, check requests and relay
    // data are up, and starts them as the first client needs them: on a busy machine
    // that first client waits for seconds. The proxy serves once one whole SOCKS5
    // exchange (method, user, a connect to a loopback listener) has gone through.
    static bool WaitUntilServing(int port, const std::string& user, const std::string& password,
                                 std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            if (Socks5ConnectWorks(port, user, password, deadline))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    static bool Socks5ConnectWorks(int port, const std::string& user, const std::string& password,
                                   std::chrono::steady_clock::time_point deadline)
    {
        const int target = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(target, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(target, 1) != 0 ||
            getsockname(target, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            close(target);
            return false;
        }
        const int fd = ConnectLoopback(port);
        const auto exchange = [&](const std::string& request, std::size_t answerSize) {
            if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
                return std::string();
            std::string answer;
            while (answer.size() < answerSize) {
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
                pollfd p{fd, POLLIN, 0};
                char chunk[16];
                if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) != 1)
                    break;
                const ssize_t n = recv(fd, chunk, std::min(sizeof chunk, answerSize - answer.size()), 0);
                if (n <= 0)
                    break;
                answer.append(chunk, static_cast<std::size_t>(n));
            }
            return answer;
        };
        bool ok = fd >= 0;
        if (ok)
            ok = exchange(user.empty() ? std::string("\x05\x01\x00", 3) : std::string("\x05\x01\x02", 3), 2) ==
                 (user.empty() ? std::string("\x05\x00", 2) : std::string("\x05\x02", 2));
        if (ok && !user.empty())
            ok = exchange(std::string(1, '\x01') + static_cast<char>(user.size()) + user +
                              static_cast<char>(password.size()) + password,
                          2) == std::string("\x01\x00", 2);
        if (ok) {
            std::string request("\x05\x01\x00\x01", 4);
            request.append(reinterpret_cast<const char*>(&address.sin_addr.s_addr), 4);
            request.append(reinterpret_cast<const char*>(&address.sin_port), 2);
            const std::string answer = exchange(request, 10);
            ok = answer.size() == 10 && answer[0] == 5 && answer[1] == 0;
        }
        if (fd >= 0)
            close(fd);
        close(target);
        return ok;
    }

    static std::vector<std::string> Start(const std::filesystem::path& folder, int port, const std::string& user,
                                          const std::string& password)
    {
        const auto conf = folder / "danted.conf";
        WriteFile(conf, "logoutput: " + (folder / "danted.log").string() + "\ninternal: 127.0.0.1 port = " +
                            std::to_string(port) + "\nexternal: 127.0.0.1\nsocksmethod: " +
                            (user.empty() ? "none" : "username") +
                            "\nuser.privileged: root\nuser.unprivileged: nobody\n"
                            "client pass { from: 127.0.0.1/32 to: 0.0.0.0/0 }\n"
                            "socks pass { from: 127.0.0.1/32 to: 127.0.0.0/8 }\n");
        if (user.empty())
            return {"/usr/sbin/danted", "-f", conf.string()};
        const auto passwd = folder / "passwd";
        const auto shadow = folder / "shadow";
        WriteFile(passwd, ReadFile("/etc/passwd") + user + ":x:4242:4242::/nonexistent:/usr/sbin/nologin\n");
        const std::string hashCommand = "openssl passwd -6 -stdin > '" + (folder / "hash").string() + "'";
        if (FILE* pipe = popen(hashCommand.c_str(), "w")) {
            std::fputs(password.c_str(), pipe);
            pclose(pipe);
        }
        std::string hash = ReadFile(folder / "hash");
        while (!hash.empty() && (hash.back() == '\n' || hash.back() == '\r'))
            hash.pop_back();
        WriteFile(shadow, ReadFile("/etc/shadow") + user + ":" + hash + ":19000:0:99999:7:::\n");
        std::filesystem::permissions(shadow, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        const std::string script = "mount --bind '" + passwd.string() + "' /etc/passwd && mount --bind '" +
                                   shadow.string() + "' /etc/shadow && exec /usr/sbin/danted -f '" + conf.string() + "'";
        return {"/usr/bin/unshare", "-m", "/bin/sh", "-c", script};
    }
    int m_port;
    ChildProcess m_process;
};

}  // namespace peers
