#pragma once
// A private PulseAudio daemon for tests: `pulseaudio` in a folder of its own, answering
// only on its own socket (anonymous clients), with one null sink ("Null Output") and so
// its monitor source. The constructor starts it and waits until `pactl info` answers,
// however long a busy machine takes to get there: as long as the daemon runs (the
// test's own time-out bounds it); the destructor ends it. Clients reach it through
// Server() (PULSE_SERVER):
//
//     PulseAudioServer pulse;
//     ASSERT_TRUE(pulse.Running()) << pulse.Error();
//     pulse.UseInThisProcess();
//     const std::string index = pulse.Pactl({"load-module", "module-null-source"});
//
// The daemon dies with the thread that started it (PR_SET_PDEATHSIG): start it from
// the test's own thread.
#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing/ChildProcess.h"
#include "testing/RunProgram.h"
#include "testing/TestFolder.h"

class PulseAudioServer {
public:
    // `started` (when given) is called with the daemon's process id as soon as it runs,
    // before it is waited for, at each start (Restart too): a test may hold it there.
    explicit PulseAudioServer(std::function<void(pid_t)> started = {}) : m_started(std::move(started)) { Start(); }
    ~PulseAudioServer()
    {
        if (m_process)
            m_process->Stop(std::chrono::seconds(5));
    }
    PulseAudioServer(const PulseAudioServer&) = delete;
    PulseAudioServer& operator=(const PulseAudioServer&) = delete;

    bool Running() const { return m_process && m_process->Running() && m_error.empty(); }
    // Why the daemon did not start (its log follows).
    const std::string& Error() const { return m_error; }
    // The server address for PULSE_SERVER or `pactl --server`.
    std::string Server() const { return "unix:" + (m_folder / "native").string(); }
    // Points the PulseAudio clients of this process (and its children) at the daemon.
    void UseInThisProcess() const { ::setenv("PULSE_SERVER", Server().c_str(), 1); }

    // The daemon's process id (a test may stop and continue it); 0 when none runs.
    pid_t Pid() const { return m_process ? m_process->Pid() : 0; }
    // Whether the daemon's process has ended (`pactl exit`).
    bool Ended() const { return !m_process || m_process->Ended(); }
    // Starts the daemon again in its folder, on the same socket, after it ended or
    // ending it first: clients that connect again find it where it was.
    void Restart()
    {
        if (m_process)
            m_process->Stop(std::chrono::seconds(5));
        m_process.reset();
        m_error.clear();
        Start();
    }

    // Runs `pactl` against the daemon; its output without the final line break, or
    // nullopt when it failed.
    std::optional<std::string> Pactl(std::vector<std::string> args) const
    {
        args.insert(args.begin(), {"/usr/bin/pactl", "--server=" + Server()});
        return Run(args);
    }

private:
    void Start()
    {
        const std::filesystem::path folder = m_folder.Path();
        for (const char* sub : {"run", "state", "config"})
            std::filesystem::create_directories(folder / sub);
        const std::string f = folder.string();
        std::vector<std::string> args = {
            "/usr/bin/env", "HOME=" + f, "XDG_RUNTIME_DIR=" + f + "/run", "PULSE_RUNTIME_PATH=" + f + "/run",
            "PULSE_STATE_PATH=" + f + "/state", "XDG_CONFIG_HOME=" + f + "/config", "/usr/bin/pulseaudio",
            "-n", "--daemonize=no", "--use-pid-file=no", "--exit-idle-time=-1", "--disable-shm=yes",
            "--log-target=stderr", "--log-level=error",
            "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + f + "/native",
            "-L", "module-null-sink sink_name=suite_speaker"};
        try {
            m_process = std::make_unique<ChildProcess>(std::move(args), folder / "pulseaudio.log");
        } catch (const std::exception& e) {
            m_error = e.what();
            return;
        }
        if (m_started)
            m_started(m_process->Pid());
        // A daemon that runs answers in the end; one that ended never will.
        while (!Pactl({"info"})) {
            if (m_process->Ended()) {
                m_error = "pulseaudio ended before it answered: " + TestFolder::Read(folder / "pulseaudio.log");
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    static std::optional<std::string> Run(std::vector<std::string> args)
    {
        std::optional<std::string> text = RunProgram(std::move(args));
        while (text && !text->empty() && text->back() == '\n')
            text->pop_back();
        return text;
    }

    std::function<void(pid_t)> m_started;
    TestFolder m_folder;
    std::unique_ptr<ChildProcess> m_process;
    std::string m_error;
};
