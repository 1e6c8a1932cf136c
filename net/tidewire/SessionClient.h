#pragma once
// The plain TCP session. Its dispatch thread reads the socket; its I/O thread connects
// and writes what callers queue.
#include <boost/asio/ip/tcp.hpp>

#include "net/tidewire/SessionEx.h"

namespace tidewire {

class CSessionClient final : public ISessionEx {
public:
    CSessionClient(boost::asio::io_context& io, CTidewire_transport* sink);
    ~CSessionClient() override;

    int Connect(const std::string& host, const std::string& requestedHost, int port) override;
    void AsyncWrite(const char* data, int length) override;
    void AsyncRead() override;
    void Close() override;
    void OnConnected() override;
    void OnHandshake() override {}
    void SetRemote(const std::string&, int) override {}
    int DirectWriteHandle() override { return m_socket.is_open() ? m_socket.native_handle() : -1; }
    int DirectReadHandle() override { return DirectWriteHandle(); }

private:
    boost::asio::ip::tcp::socket m_socket;
};

}  // namespace tidewire
