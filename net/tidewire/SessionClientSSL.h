#pragma once
// The TLS session: TCP connect, then a client handshake that verifies the server's
// certificate against the CA file and the host name that was asked for.
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/stream.hpp>

#include "net/tidewire/SessionEx.h"

namespace tidewire {

class CSessionClientSSL final : public ISessionEx {
public:
    CSessionClientSSL(boost::asio::io_context& io, boost::asio::ssl::context& tls, CTidewire_transport* sink);
    ~CSessionClientSSL() override;

    int Connect(const std::string& host, const std::string& requestedHost, int port) override;
    void AsyncWrite(const char* data, int length) override;
    void AsyncRead() override;
    void Close() override;
    void OnConnected() override;
    void OnHandshake() override;
    void SetRemote(const std::string&, int) override {}

private:
    bool ExpectPeerName(const std::string& requestedHost);

    boost::asio::ssl::stream<boost::asio::ip::tcp::socket> m_stream;
};

}  // namespace tidewire
