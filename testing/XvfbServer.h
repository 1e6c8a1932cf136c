#pragma once
// A private X server for tests that need a real screen: Xvfb on a free display of its
// own choice, no TCP, ended with the test (or the test process). It never resets when
// its last client leaves: a reset refuses connections while it runs, and a program that
// closes its one connection and opens the next would meet it. It is Running once its
// display answers a client, however long a busy machine takes to get there.
// UseInThisProcess points DISPLAY at it for this process and its children.
//
//     XvfbServer xvfb(1280, 720);
//     ASSERT_TRUE(xvfb.Running());
//     xvfb.UseInThisProcess();
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "testing/ChildProcess.h"

class XvfbServer {
public:
    XvfbServer(int width, int height, int depth = 24)
    {
        try {
            m_process = std::make_unique<ChildProcess>(std::vector<std::string>{
                "/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0",
                std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth), "-br",
                "-nolisten", "tcp", "-noreset"});
        } catch (const std::exception&) {
            return;
        }
        // Xvfb gives its display's number once it listens there, which a busy machine
        // may take long to reach: the wait lasts as long as Xvfb runs (the test's own
        // time-out bounds it). The display is the server's once it answers a client.
        const std::string number = m_process->ReadLine(ChildProcess::kWhileItRuns);
        if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
            return;
        std::vector<std::uint8_t> setup;
        const int fd = Connect(number, setup);
        if (fd >= 0) {
            ::close(fd);
            m_display = ":" + number;
        }
    }
    ~XvfbServer()
    {
        if (m_process)
            m_process->Stop();
    }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool Running() const { return !m_display.empty(); }
    const std::string& Display() const { return m_display; }
    void UseInThisProcess() const { ::setenv("DISPLAY", m_display.c_str(), 1); }

    // Whether a top-level window shows on the screen (is mapped and viewable): a
    // program's window has come up. Asks the server afresh each time.
    bool ShowsAWindow() const
    {
        std::vector<std::uint8_t> setup;
        const int fd = Running() ? Connect(m_display.substr(1), setup) : -1;
        if (fd < 0)
            return false;
        bool shows = false;
        // The first screen's root window follows the vendor's name and the formats.
        const std::size_t vendor = Word16(setup, 16), formats = setup.size() > 21 ? setup[21] : 0;
        const std::size_t rootAt = 32 + (vendor + 3) / 4 * 4 + 8 * formats;
        std::vector<std::uint8_t> reply;
        if (setup.size() >= rootAt + 4 && Ask(fd, kQueryTree, Word32(setup, rootAt), reply)) {
            const std::size_t children = Word16(reply, 16);
            for (std::size_t i = 0; i < children && !shows && reply.size() >= 32 + 4 * (i + 1); ++i) {
                std::vector<std::uint8_t> attributes;
                shows = Ask(fd, kGetWindowAttributes, Word32(reply, 32 + 4 * i), attributes) &&
                        attributes.size() > 26 && attributes[26] == kViewable;
            }
        }
        ::close(fd);
        return shows;
    }

private:
    // The core protocol's requests used here, and a window's map state when it shows.
    static constexpr std::uint8_t kGetWindowAttributes = 3;
    static constexpr std::uint8_t kQueryTree = 15;
    static constexpr std::uint8_t kViewable = 2;

    // A client of the X server of display `number` on its local socket: a connection
    // set-up without authorisation (the server runs with none), little-endian, that the
    // server answers with success. Its socket, with the set-up's data after the
    // answer's first 8 bytes in `setup`; -1 when the server refuses it. Waits for the
    // answer as long as the server keeps the connection open.
    static int Connect(const std::string& number, std::vector<std::uint8_t>& setup)
    {
        const std::string path = "/tmp/.X11-unix/X" + number;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof(address.sun_path))
            return -1;
        std::copy(path.begin(), path.end(), address.sun_path);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return -1;
        // Byte order 'l', protocol 11.0, no authorisation name or data.
        const std::uint8_t request[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        std::vector<std::uint8_t> head;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
            Send(fd, request, sizeof(request)) && Receive(fd, 8, head) && head[0] == 1 &&
            Receive(fd, 4 * std::size_t{Word16(head, 6)}, setup))
            return fd;
        ::close(fd);
        return -1;
    }
    // Sends a request of one window argument and reads its reply; false for an error.
    static bool Ask(int fd, std::uint8_t opcode, std::uint32_t window, std::vector<std::uint8_t>& reply)
    {
        const std::uint8_t request[8] = {opcode,
                                          0,
                                          2,
                                          0,
                                          static_cast<std::uint8_t>(window),
                                          static_cast<std::uint8_t>(window >> 8),
                                          static_cast<std::uint8_t>(window >> 16),
                                          static_cast<std::uint8_t>(window >> 24)};
        std::vector<std::uint8_t> more;
        if (!Send(fd, request, sizeof(request)) || !Receive(fd, 32, reply) || reply[0] != 1 ||
            !Receive(fd, 4 * std::size_t{Word32(reply, 4)}, more))
            return false;
        reply.insert(reply.end(), more.begin(), more.end());
        return true;
    }
    static bool Send(int fd, const std::uint8_t* data, std::size_t size)
    {
        return ::send(fd, data, size, MSG_NOSIGNAL) == static_cast<ssize_t>(size);
    }
    static bool Receive(int fd, std::size_t size, std::vector<std::uint8_t>& data)
    {
        data.assign(size, 0);
        for (std::size_t got = 0; got < size;) {
            const ssize_t n = ::recv(fd, data.data() + got, size - got, 0);
            if (n <= 0)
                return false;
            got += static_cast<std::size_t>(n);
        }
        return true;
    }
    static std::uint16_t Word16(const std::vector<std::uint8_t>& data, std::size_t at)
    {
        return data.size() < at + 2 ? 0 : static_cast<std::uint16_t>(data[at] | data[at + 1] << 8);
    }
    static std::uint32_t Word32(const std::vector<std::uint8_t>& data, std::size_t at)
    {
        return data.size() < at + 4 ? 0
                                    : static_cast<std::uint32_t>(data[at] | data[at + 1] << 8 | data[at + 2] << 16 |
                                                                 static_cast<std::uint32_t>(data[at + 3]) << 24);
    }

    std::unique_ptr<ChildProcess> m_process;
    std::string m_display;
};
