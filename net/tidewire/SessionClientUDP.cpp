#include "net/tidewire/SessionClientUDP.h"

#include <boost/asio/buffer.hpp>
#include <boost/asio/post.hpp>

#include "platform/ModuleLog.h"

namespace tidewire {

CSessionClientUDP::CSessionClientUDP(boost::asio::io_context& io, CTidewire_transport* sink)
    : ISessionEx(io, sink), m_socket(io)
{
}

CSessionClientUDP::~CSessionClientUDP()
{
    StopDispatch();
    JoinIoThread();
}

int CSessionClientUDP::Connect(const std::string&, const std::string&, int port)
{
    using boost::asio::ip::udp;
    if (port < 0 || port > 0xFFFF)
        return 0;
    boost::system::error_code error;
    m_socket.open(udp::v4(), error);
    if (!error)
        m_socket.set_option(boost::asio::socket_base::reuse_address(true), error);
    if (!error)
        m_socket.bind(udp::endpoint(udp::v4(), static_cast<unsigned short>(port)), error);
    if (error)
        return 0;
    OnConnected();  // the first receive is started before the I/O thread runs
    StartIoThread();
    platform::LogWriteln(FALSE, L"ISession::Connected => host : %s, port : %d", L"aaa", port);
    return 1;
}

void CSessionClientUDP::OnConnected()
{
    MarkConnected(m_socket.is_open());
}

void CSessionClientUDP::SetRemote(const std::string& host, int port)
{
    boost::system::error_code error;
    const auto address = boost::asio::ip::make_address_v4(host, error);
    if (error || port < 0 || port > 0xFFFF)
        return;
    std::lock_guard lock(m_remoteLock);
    m_remote = boost::asio::ip::udp::endpoint(address, static_cast<unsigned short>(port));
}

void CSessionClientUDP::AsyncWrite(const char* data, int length)
{
    std::optional<boost::asio::ip::udp::endpoint> remote;
    {
        std::lock_guard lock(m_remoteLock);
        remote = m_remote;
    }
    if (!remote) {
        // Nowhere to send to yet: the block is dropped, the session stays usable.
        boost::asio::post(m_io, [this] { HandleWrite({}); });
        return;
    }
    m_socket.async_send_to(boost::asio::buffer(data, static_cast<std::size_t>(length)), *remote,
                           [this](const boost::system::error_code& error, std::size_t) { HandleWrite(error); });
}

void CSessionClientUDP::AsyncRead()
{
    m_socket.async_receive_from(boost::asio::buffer(m_readBuffer), m_sender,
                                [this](const boost::system::error_code& error, std::size_t bytes) {
                                    HandleReceive(error, bytes);
                                });
}

void CSessionClientUDP::Close()
{
    boost::system::error_code ignored;
    if (m_socket.is_open())
        m_socket.close(ignored);
}

}  // namespace tidewire
