#pragma once
// A plain TCP peer on 127.0.0.1 for tests of client code, written with synchronous
// Boost.Asio: it listens on a free port, accepts one connection and reads and writes
// raw bytes, every wait bounded by a time-out.
#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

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

    // Everything the client writes until it closes the connection (or the time-out).
    std::string ReadToEnd(Ms timeout = Ms(5000))
    {
        std::string data;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        char buffer[65536];
        for (;;) {
            const auto left = std::chrono::duration_cast<Ms>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !WaitReadable(m_socket.native_handle(), left))
                return data + "<no end>";
            boost::system::error_code error;
            const std::size_t n = m_socket.read_some(boost::asio::buffer(buffer), error);
            if (error)
                return data;
            data.append(buffer, n);
        }
    }

    // The client's end of the accepted connection when the client lives in this
    // process (found among the process's descriptors by its address), or -1.
    int ClientSocketInThisProcess() const
    {
        const int clientPort = m_socket.remote_endpoint().port();
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
            const int fd = std::atoi(entry.path().filename().c_str());
            sockaddr_in local{};
            sockaddr_in remote{};
            socklen_t length = sizeof local;
            if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 || local.sin_family != AF_INET ||
                ntohs(local.sin_port) != clientPort)
                continue;
            length = sizeof remote;
            if (getpeername(fd, reinterpret_cast<sockaddr*>(&remote), &length) == 0 && ntohs(remote.sin_port) == Port())
                return fd;
        }
        return -1;
    }

    // Waits until the client (in this process) has taken every byte written so far
    // out of its socket, so that what is written next reaches it in a read of its own.
    bool WaitUntilClientHasRead(Ms timeout = Ms(5000))
    {
        const int client = ClientSocketInThisProcess();
        if (client < 0)
            return false;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            int unsent = 0;
            int unread = 0;
            ::ioctl(m_socket.native_handle(), SIOCOUTQ, &unsent);
            ::ioctl(client, FIONREAD, &unread);
            if (unsent == 0 && unread == 0)
                return true;
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(Ms(1));
        }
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
