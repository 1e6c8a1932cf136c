#pragma once
// A private X server for tests that need a real screen: Xvfb on a free display of its
// own choice, no TCP, ended with the test (or the test process). It never resets when
// its last client leaves: a reset refuses connections while it runs, and a program that
// closes its one connection and opens the next would meet it. UseInThisProcess points
// DISPLAY at it for this process and its children.
//
//     XvfbServer xvfb(1280, 720);
//     ASSERT_TRUE(xvfb.Running());
//     xvfb.UseInThisProcess();
#include <chrono>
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
        const std::string number = m_process->ReadLine(std::chrono::seconds(15));
        if (!number.empty())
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
    std::unique_ptr<ChildProcess> m_process;
    std::string m_display;
};
