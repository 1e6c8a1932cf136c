#pragma once
// CNetConnection: what a Tidewire handle points to. It owns the connection's I/O
// context, its TLS context and the session of the chosen kind.
#include <memory>
#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ssl/context.hpp>

#include "net/tidewire/SessionEx.h"

namespace tidewire {

class CNetConnection {
public:
    static constexpr int kNetUdp = 1;

    // `caFile` empty: no TLS. A CA file that cannot be loaded leaves no trusted
    // certificate, so every TLS server is refused.
    CNetConnection(int netType, const std::string& caFile);
    ~CNetConnection();
    CNetConnection(const CNetConnection&) = delete;
    CNetConnection& operator=(const CNetConnection&) = delete;

    // Creates the session and connects it. On failure everything is torn down again.
    bool Open(const std::string& address, const std::string& requestedHost, int port, CTidewire_transport* sink);
    ISessionEx* Session() const { return m_session.get(); }

private:
    void DestroySession();

    const int m_netType;
    const bool m_useTls;
    std::unique_ptr<boost::asio::io_context> m_io;
    boost::asio::ssl::context m_tls;
    std::unique_ptr<ISessionEx> m_session;
};

}  // namespace tidewire
