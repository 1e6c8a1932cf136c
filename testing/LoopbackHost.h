#pragma once
// A loopback address (127.0.0.x) on which given ports are free, for a test whose peer
// must listen at a port the code under test fixes (such as the file server port 10445):
// each test takes an address of its own, so tests that run at the same time, and
// anything else on 127.0.0.1, never collide.
//
//     const std::string host = FreeLoopbackHost({10445, 10443});
//     FtpServer::Options ftp;  ftp.host = host;  ftp.port = 10445;
//
// Another process may still take the port between this check and the peer's start;
// the peer then fails to start and the test says so.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>

namespace testing_detail {

inline bool PortFreeOn(const std::string& host, int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, host.c_str(), &address.sin_addr);
    const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return free;
}

}  // namespace testing_detail

// An address 127.0.0.x (x from 2 to 254, tried in a random order) on which every one of
// `ports` can be bound; empty when none is found.
inline std::string FreeLoopbackHost(std::initializer_list<int> ports)
{
    std::random_device seed;
    std::mt19937 random(seed());
    const int start = static_cast<int>(random() % 253);
    for (int i = 0; i < 253; ++i) {
        const std::string host = "127.0.0." + std::to_string(2 + (start + i) % 253);
        bool free = true;
        for (int port : ports)
            free = free && testing_detail::PortFreeOn(host, port);
        if (free)
            return host;
    }
    return {};
}
