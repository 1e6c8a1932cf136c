#pragma once
// The UDP session: a socket bound to a local port on every local address; blocks go
// to the destination set by SetRemote, datagrams are taken from anyone.
#include <mutex>
#include <optional>

#include <boost/asio/ip/udp.hpp>

#include "net/tidewire/SessionEx.h"

namespace tidewire {

class CSessionClientUDP final : public ISessionEx {
public:
    CSessionClientUDP(boost::asio::io_context& io, CTidewire_transport* sink);
    ~CSessionClientUDP() override;

    int Connect(const std::string& host, const std::string& requestedHost, int port) override;
    void AsyncWrite(const char* data, int length) override;
    void AsyncRead() override;
    void Close() override;
    void OnConnected() override;
    void OnHandshake() override {}
    void SetRemote(const std::string& host, int port) override;
    bool GathersWrites() const override { return false; }

private:
    boost::asio::ip::udp::socket m_socket;
    boost::asio::ip::udp::endpoint m_sender;
    std::mutex m_remoteLock;
    std::optional<boost::asio::ip::udp::endpoint> m_remote;
};

}  // namespace tidewire
