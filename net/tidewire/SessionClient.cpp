#include "net/tidewire/SessionClient.h"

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
    WriteAll(m_socket, data, length);
}

void CSessionClient::AsyncRead()
{
    ReadSome(m_socket);
}

void CSessionClient::Close()
{
    ReleaseReader();
    boost::system::error_code ignored;
    if (m_socket.is_open())
        m_socket.close(ignored);
}

}  // namespace tidewire
