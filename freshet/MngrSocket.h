#pragma once
// CMngrSocket: one IPv4 TCP connection of the updater, direct or through a proxy
// (type 1 HTTP CONNECT, 4 or 5 SOCKS with the optional user/password stage).
#include <string>

#include "platform/WinTypes.h"

// Socket start-up and clean-up at program entry and exit. Nothing needs starting on
// this system (every send passes MSG_NOSIGNAL); the calls keep the entry's order.
void InitNetwork();
void ReleaseNetwork();

class CMngrSocket {
public:
    static constexpr WORD PROXY_NONE = 0;
    static constexpr WORD PROXY_HTTP = 1;
    static constexpr WORD PROXY_SOCKS4 = 4;
    static constexpr WORD PROXY_SOCKS5 = 5;
    static constexpr std::size_t kHostLen = 100;       // host text incl. terminator
    static constexpr std::size_t kProxyTextLen = 256;  // proxy texts incl. terminator

    CMngrSocket();
    virtual ~CMngrSocket();
    CMngrSocket(const CMngrSocket&) = delete;
    CMngrSocket& operator=(const CMngrSocket&) = delete;

    // Target and proxy settings (ANSI texts; too long a text is refused by Connect).
    void SetTarget(const std::string& host, WORD port);
    void SetProxy(WORD type, const std::string& host, WORD port, const std::string& user,
                  const std::string& password);
    WORD GetProxyType() const { return m_wProxyType; }
    const std::string& GetHost() const { return m_strHost; }
    WORD GetPort() const { return m_wPort; }

    // Connects to the target, through the proxy when a proxy type is set.
    bool Connect();
    // Raw send of all `count` bytes; false on an error or without a connection.
    bool SendPacket(const void* data, std::size_t count);
    bool IsConnected() const { return m_hSocket >= 0; }
    int GetSocket() const { return m_hSocket; }
    void CloseSocket();

protected:
    int m_hSocket = -1;

private:
    int ConnectAddress(const std::string& host, WORD port);
    bool WaitConnectProxy();
    int ThreadProxyConnection();  // 0 on success, -1 on failure

    std::string m_strHost;
    WORD m_wPort = 0;
    WORD m_wProxyType = PROXY_NONE;
    std::string m_strProxyHost;
    WORD m_wProxyPort = 0;
    std::string m_strProxyUser;
    std::string m_strProxyPass;
};
