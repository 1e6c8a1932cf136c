#pragma once
// A plain TCP peer on 127.0.0.1 for tests of client code, written with synchronous
// Boost.Asio: it listens on a free port, accepts one connection and reads and writes
// raw bytes, every wait bounded by a time-out.
#include <poll.h>

#include <chrono>
#include <algorithm>
#include <string>
#include <string_view>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>

class LoopbackPeer {
public:
    using Ms = std::chrono::milliseconds;

    // `receiveBuffer` > 0 sets SO_RCVBUF of the accepted connection (small values make
    // a client's writes stall early when the peer does not read).
    explicit LoopbackPeer(int receiveBuffer = 0) : m_acceptor(m_io), m_socket(m_io)
    {
        using boost::asio::ip::tcp;
        m_acceptor.open(tcp::v4());
        m_acceptor.set_option(tcp::acceptor::reuse_address(true));
        if (receiveBuffer > 0)
            m_acceptor.set_option(boost::asio::socket_base::receive_buffer_size(receiveBuffer));
        m_acceptor.bind({boost::asio::ip::make_address_v4("127.0.0.1"), 0});
        m_acceptor.listen();
    }

    int Port() const { return m_acceptor.local_endpoint().port(); }

    // Stops listening; later connects to Port() are refused.
    void StopListening() { m_acceptor.close(); }

    bool Accept(Ms timeout = Ms(5000))
    {
        if (!WaitReadable(m_acceptor.native_handle(), timeout))
            return false;
        m_acceptor.accept(m_socket);
        return true;
    }

    bool Connected() const { return m_socket.is_open(); }
    boost::asio::ip::tcp::socket& Socket() { return m_socket; }

    void Write(std::string_view bytes) { boost::asio::write(m_socket, boost::asio::buffer(bytes.data(), bytes.size())); }

    // Exactly `count` bytes, or what arrived before the time-out or the end of the stream.
    std::string Read(std::size_t count, Ms timeout = Ms(5000))
    {
        std::string data;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        char buffer[65536];
        while (data.size() < count) {
            const auto left = std::chrono::duration_cast<Ms>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !WaitReadable(m_socket.native_handle(), left))
                break;
            boost::system::error_code error;
            const std::size_t n = m_socket.read_some(
                boost::asio::buffer(buffer, std::min(sizeof buffer, count - data.size())), error);
            if (error)
                break;
            data.append(buffer, n);
        }
        return data;
    }

    // Everything that arrives until nothing more came for `idle` (or the stream ended).
    std::string ReadUntilIdle(Ms idle = Ms(300), Ms limit = Ms(10000))
    {
        std::string data;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        char buffer[65536];
        while (std::chrono::steady_clock::now() < deadline && WaitReadable(m_socket.native_handle(), idle)) {
            boost::system::error_code error;
            const std::size_t n = m_socket.read_some(boost::asio::buffer(buffer), error);
            if (error)
                break;
            data.append(buffer, n);
        }
        return data;
    }

    // True when the client closed the connection within the time-out.
    bool SeesEndOfStream(Ms timeout = Ms(5000))
    {
        char byte;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            const auto left = std::chrono::duration_cast<Ms>(deadline - std::chrono::steady_clock::now());
            if (!WaitReadable(m_socket.native_handle(), left))
                return false;
            boost::system::error_code error;
            m_socket.read_some(boost::asio::buffer(&byte, 1), error);
            if (error)
                return true;
        }
        return false;
    }

    void Close()
    {
        boost::system::error_code ignored;
        m_socket.close(ignored);
    }

    static bool WaitReadable(int fd, Ms timeout)
    {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, static_cast<int>(timeout.count())) > 0;
    }

private:
    boost::asio::io_context m_io;
    boost::asio::ip::tcp::acceptor m_acceptor;
    boost::asio::ip::tcp::socket m_socket;
};
