#include "net/tidewire/SessionClient.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>

namespace tidewire {

CSessionClient::CSessionClient(boost::asio::io_context& io, CTidewire_transport* sink)
    : ISessionEx(io, sink), m_socket(io)
{
}

CSessionClient::~CSessionClient()
{
    StopDispatch();
    JoinIoThread();
    Close();  // a lost link keeps its descriptor until here
}

int CSessionClient::Connect(const std::string& host, const std::string&, int port)
{
    return ConnectStream(m_socket, host, port);
}

void CSessionClient::OnConnected()
{
    boost::system::error_code error;
    if (m_socket.is_open())
        m_fd = m_socket.release(error);
    if (error)
        m_fd = -1;
    MarkConnected(m_fd >= 0);
}

void CSessionClient::AsyncWrite(const char* data, int length)
{
    m_unwritten = {data, static_cast<std::size_t>(length)};
    WriteOn();
}

void CSessionClient::WriteOn()
{
    while (!m_unwritten.empty()) {
        const ssize_t n = ::send(m_fd, m_unwritten.data(), m_unwritten.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            m_unwritten = m_unwritten.subspan(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            WaitUntilWritable();
            return;
        }
        const boost::system::error_code error(n < 0 ? errno : EPIPE, boost::system::system_category());
        boost::asio::post(m_io, [this, error] { HandleWrite(error); });
        return;
    }
    // The copy is no longer watched once the batch is written.
    m_writeWatch.reset();
    // Completion is handled as a handler of its own, so that one write after another
    // does not nest calls.
    boost::asio::post(m_io, [this] { HandleWrite({}); });
}

void CSessionClient::WaitUntilWritable()
{
    if (!m_writeWatch) {
        const int copy = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
        if (copy < 0) {
            const boost::system::error_code error(errno, boost::system::system_category());
            boost::asio::post(m_io, [this, error] { HandleWrite(error); });
            return;
        }
        m_writeWatch.emplace(m_io, copy);
    }
    m_writeWatch->async_wait(boost::asio::posix::stream_descriptor::wait_write,
                             [this](const boost::system::error_code& error) {
                                 if (error)
                                     HandleWrite(error);
                                 else
                                     WriteOn();
                             });
}

void CSessionClient::AsyncRead()
{
    ReadSome(m_socket);
}

void CSessionClient::Close()
{
    // Runs on the I/O thread, or once it has ended: the write watch is the I/O thread's.
    ReleaseReader();
    boost::system::error_code ignored;
    if (m_writeWatch)
        m_writeWatch->close(ignored);
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_socket.is_open())
        m_socket.close(ignored);
}

}  // namespace tidewire
