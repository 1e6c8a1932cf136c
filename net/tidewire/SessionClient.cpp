#include "net/tidewire/SessionClient.h"

#include <boost/asio/buffer.hpp>
#include <boost/asio/write.hpp>

namespace tidewire {

CSessionClient::CSessionClient(boost::asio::io_context& io, CTidewire_transport* sink)
    : ISessionEx(io, sink), m_socket(io)
{
}

CSessionClient::~CSessionClient()
{
    StopDispatch();
    JoinIoThread();
}

int CSessionClient::Connect(const std::string& host, const std::string&, int port)
{
    return ConnectStream(m_socket, host, port);
}

void CSessionClient::OnConnected()
{
    MarkConnected(m_socket.is_open());
}

void CSessionClient::AsyncWrite(const char* data, int length)
{
    boost::asio::async_write(m_socket, boost::asio::buffer(data, static_cast<std::size_t>(length)),
                             [this](const boost::system::error_code& error, std::size_t) { HandleWrite(error); });
}

void CSessionClient::AsyncRead()
{
    m_socket.async_read_some(boost::asio::buffer(m_readBuffer),
                             [this](const boost::system::error_code& error, std::size_t bytes) {
                                 HandleReceive(error, bytes);
                             });
}

void CSessionClient::Close()
{
    boost::system::error_code ignored;
    if (m_socket.is_open())
        m_socket.close(ignored);
}

}  // namespace tidewire
