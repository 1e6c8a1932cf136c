#pragma once
// The stage of the screen-recorder benchmarks: a private Xvfb of the given size with a
// moving test picture filling it (gst-launch-1.0 videotestsrc into ximagesink), a
// private PulseAudio daemon with a microphone that hears a tone, and a way to run a
// reference program to its end and read its CPU time.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "testing/ChildProcess.h"
#include "testing/PulseAudioServer.h"
#include "testing/ToneMicrophone.h"
#include "testing/XvfbServer.h"

extern char** environ;

class ScreenRecordBench {
public:
    ScreenRecordBench(int width, int height, int fps) : m_xvfb(width, height)
    {
        if (!m_xvfb.Running() || !m_pulse.Running())
            return;
        m_xvfb.UseInThisProcess();
        m_pulse.UseInThisProcess();
        m_mic = std::make_unique<ToneMicrophone>(m_pulse, "bench_mic");
        const std::string caps = "video/x-raw,width=" + std::to_string(width) + ",height=" + std::to_string(height) +
                                 ",framerate=" + std::to_string(fps) + "/1";
        m_picture = std::make_unique<ChildProcess>(std::vector<std::string>{
            "/usr/bin/gst-launch-1.0", "-q", "videotestsrc", "is-live=true", "pattern=smpte", "horizontal-speed=2", "!",
            caps, "!", "videoconvert", "!", "ximagesink", "sync=false"});
        // Let the picture's window come up before anything is recorded.
        std::this_thread::sleep_for(std::chrono::seconds(2));
    }
    bool Ready() const { return m_xvfb.Running() && m_pulse.Running() && m_mic && m_mic->Running() && m_picture; }
    const std::string& Display() const { return m_xvfb.Display(); }

    // CPU seconds (user and system) of a program run to its end; -1 when it failed.
    static double ProgramCpuSeconds(std::vector<std::string> args)
    {
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
            return -1;
        int status = 0;
        rusage usage{};
        if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return -1;
        const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
        return seconds(usage.ru_utime) + seconds(usage.ru_stime);
    }

    // CPU seconds of this process so far (all its threads).
    static double ProcessCpuSeconds()
    {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
    }

private:
    XvfbServer m_xvfb;
    PulseAudioServer m_pulse;
    std::unique_ptr<ToneMicrophone> m_mic;
    std::unique_ptr<ChildProcess> m_picture;
};
