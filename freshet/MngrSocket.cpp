#include "freshet/MngrSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "freshet/AnsiText.h"
#include "freshet/Base64.h"
#include "freshet/Timing.h"
#include "platform/Format.h"
#include "platform/ModuleLog.h"
#include "platform/Sync.h"

namespace {

constexpr int kProxySendAttempts = 10;
constexpr std::size_t kProxyReadChunk = 256;
// An HTTP proxy answer longer than this without its blank line is not an answer.
constexpr std::size_t kMaxProxyAnswer = 16384;

// The first IPv4 address of a dotted address or a host name.
bool ResolveIPv4(const std::string& host, in_addr& address)
{
    if (inet_pton(AF_INET, host.c_str(), &address) == 1)
        return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        return false;
    address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return true;
}

bool SetBlocking(int fd, bool blocking)
{
    const int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0)
        return false;
    return fcntl(fd, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK)) == 0;
}

bool SendAll(int fd, const char* data, std::size_t count)
{
    while (count > 0) {
        const ssize_t n = send(fd, data, count, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

std::wstring W(const std::string& text) { return AnsiToWide(text); }

}  // namespace

// Sockets need no start-up or clean-up on this system, and every send passes
// MSG_NOSIGNAL, so a closed peer never raises SIGPIPE.
void InitNetwork() {}
void ReleaseNetwork() {}

CMngrSocket::CMngrSocket() = default;

CMngrSocket::~CMngrSocket() { CloseSocket(); }

void CMngrSocket::SetTarget(const std::string& host, WORD port)
{
    m_strHost = host;
    m_wPort = port;
}

void CMngrSocket::SetProxy(WORD type, const std::string& host, WORD port, const std::string& user,
                           const std::string& password)
{
    m_wProxyType = type;
    m_strProxyHost = host;
    m_wProxyPort = port;
    m_strProxyUser = user;
    m_strProxyPass = password;
}

void CMngrSocket::CloseSocket()
{
    if (m_hSocket >= 0) {
        close(m_hSocket);
        m_hSocket = -1;
    }
}

int CMngrSocket::ConnectAddress(const std::string& host, WORD port)
{
    in_addr address{};
    if (!ResolveIPv4(host, address))
        return -1;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr = address;
    SetBlocking(fd, false);
    int rc = connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    if (rc != 0 && errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        const int timeout = static_cast<int>(GetFreshetTiming().connectWaitMs);
        do {
            rc = poll(&p, 1, timeout);
        } while (rc < 0 && errno == EINTR);
        int error = 0;
        socklen_t length = sizeof error;
        if (rc == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
            rc = 0;
        else
            rc = -1;
    }
    if (rc != 0) {
        shutdown(fd, SHUT_WR);
        close(fd);
        return -1;
    }
    SetBlocking(fd, true);
    return fd;
}

bool CMngrSocket::Connect()
{
    CloseSocket();
    const bool proxied = m_wProxyType != PROXY_NONE;
    const std::string& host = proxied ? m_strProxyHost : m_strHost;
    const WORD port = proxied ? m_wProxyPort : m_wPort;
    platform::LogWriteln(FALSE, L"CMngrSocket::Connect : ip=%s port=%d", W(host).c_str(), static_cast<int>(port));
    // Texts that do not fit their fields are refused rather than cut.
    if (host.empty() || m_strHost.size() >= kHostLen || m_strProxyHost.size() >= kProxyTextLen ||
        m_strProxyUser.size() >= kProxyTextLen || m_strProxyPass.size() >= kProxyTextLen)
        return false;
    m_hSocket = ConnectAddress(host, port);
    if (m_hSocket < 0)
        return false;
    if (!proxied)
        return true;
    if (WaitConnectProxy())
        return true;
    CloseSocket();
    return false;
}

bool CMngrSocket::WaitConnectProxy()
{
    platform::Event done(true);
    int exitCode = -1;
    std::thread worker([&] {
        exitCode = ThreadProxyConnection();
        done.Set();
    });
    const bool inTime = done.Wait(GetFreshetTiming().proxyWaitMs);
    if (!inTime)
        shutdown(m_hSocket, SHUT_RDWR);  // ends the handshake's blocking read
    worker.join();
    const int result = inTime ? 0 : 258;  // WAIT_OBJECT_0 or WAIT_TIMEOUT
    const int dwExit = inTime ? exitCode : 259;  // STILL_ACTIVE
    platform::LogWriteln(FALSE, L"CMngrSocket::WaitConnectProxy : result=%d  dwExit=%d", result, dwExit);
    return inTime && exitCode == 0;
}

int CMngrSocket::ThreadProxyConnection()
{
    const int fd = m_hSocket;
    const bool http = m_wProxyType == PROXY_HTTP;
    const bool withUser = !m_strProxyUser.empty();
    const auto type = static_cast<char>(m_wProxyType);

    const auto sendStage = [&](const std::string& request) {
        for (int attempt = 0; attempt < kProxySendAttempts; ++attempt) {
            if (attempt > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(GetFreshetTiming().proxyRetryMs));
            if (SendAll(fd, request.data(), request.size()))
                return true;
        }
        return false;
    };
    // Reads until `judge` says complete (1) or wrong (-1); 0 asks for more bytes.
    // `need` limits one read so that no byte after the answer is taken.
    const auto readAnswer = [&](auto judge, std::size_t need) {
        std::string answer;
        while (true) {
            char chunk[kProxyReadChunk];
            const std::size_t want = need ? std::min(kProxyReadChunk, need - answer.size()) : kProxyReadChunk;
            const ssize_t n = recv(fd, chunk, want, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;  // closed or reset
            answer.append(chunk, static_cast<std::size_t>(n));
            if (answer.size() < need)
                continue;
            const int verdict = judge(answer);
            if (verdict != 0)
                return verdict > 0;
        }
    };

    if (http) {
        std::string request;
        if (withUser) {
            const std::string credentials = platform::FormatA("%s:%s", m_strProxyUser.c_str(), m_strProxyPass.c_str());
            request = platform::FormatA("CONNECT %s:%d HTTP/1.1\r\nProxy-Authorization: Basic %s\r\n\r\n",
                                        m_strHost.c_str(), static_cast<int>(m_wPort),
                                        Base64Coder::EncodeText(credentials).c_str());
        } else {
            request = platform::FormatA("CONNECT %s:%d HTTP/1.1\r\nHost: %s:%d\r\n\r\n", m_strHost.c_str(),
                                        static_cast<int>(m_wPort), m_strHost.c_str(), static_cast<int>(m_wPort));
        }
        if (!sendStage(request))
            return -1;
        const bool ok = readAnswer(
            [](const std::string& a) {
                if (a.size() >= 4 && a.compare(a.size() - 4, 4, "\r\n\r\n") == 0)
                    return a.find("200") != std::string::npos ? 1 : -1;
                return a.size() > kMaxProxyAnswer ? -1 : 0;
            },
            0);
        return ok ? 0 : -1;
    }

    // SOCKS: stage 1, the method offer.
    const std::string greeting = withUser ? std::string{type, 2, 2, 0} : std::string{type, 1, 0};
    if (!sendStage(greeting))
        return -1;
    const char method = withUser ? 2 : 0;
    if (!readAnswer([&](const std::string& a) { return a[0] == type && a[1] == method ? 1 : -1; }, 2))
        return -1;

    // Stage 2: user and password (RFC 1929); each length is one byte.
    if (withUser) {
        if (m_strProxyUser.size() > 255 || m_strProxyPass.size() > 255)
            return -1;
        std::string request{1};
        request += static_cast<char>(m_strProxyUser.size());
        request += m_strProxyUser;
        request += static_cast<char>(m_strProxyPass.size());
        request += m_strProxyPass;
        if (!sendStage(request))
            return -1;
        if (!readAnswer([](const std::string& a) { return a[0] == 1 && a[1] == 0 ? 1 : -1; }, 2))
            return -1;
    }

    // Stage 3: connect to the target's IPv4 address.
    in_addr target{};
    if (!ResolveIPv4(m_strHost, target))
        return -1;
    std::string request{type, 1, 0, 1};
    request.append(reinterpret_cast<const char*>(&target.s_addr), 4);  // network order already
    request += static_cast<char>(m_wPort >> 8);
    request += static_cast<char>(m_wPort & 0xFF);
    if (!sendStage(request))
        return -1;
    if (!readAnswer([&](const std::string& a) { return a[0] == type && a[1] == 0 && a[3] == 1 ? 1 : -1; }, 10))
        return -1;
    return 0;
}

bool CMngrSocket::SendPacket(const void* data, std::size_t count)
{
    if (m_hSocket < 0)
        return false;
    return SendAll(m_hSocket, static_cast<const char*>(data), count);
}
