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
        if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos && Answers(number))
            m_display = ":" + number;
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

private:
    // Whether the X server of display `number` accepts a client on its local socket: a
    // connection set-up without authorisation (the server runs with none) that it
    // answers with success. Waits for the answer as long as the server keeps the
    // connection open.
    static bool Answers(const std::string& number)
    {
        const std::string path = "/tmp/.X11-unix/X" + number;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (path.size() >= sizeof(address.sun_path))
            return false;
        std::copy(path.begin(), path.end(), address.sun_path);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        // Byte order 'l', protocol 11.0, no authorisation name or data.
        const std::uint8_t setup[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        std::uint8_t answer = 0;
        const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
                        ::send(fd, setup, sizeof(setup), MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof(setup)) &&
                        ::recv(fd, &answer, 1, 0) == 1 && answer == 1;
        ::close(fd);
        return ok;
    }

    std::unique_ptr<ChildProcess> m_process;
    std::string m_display;
};
