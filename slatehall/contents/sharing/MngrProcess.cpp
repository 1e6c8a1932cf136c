#include "slatehall/contents/sharing/MngrProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/TextCodec.h"

extern char** environ;

int CMngrProcess::Run(const std::wstring& program, const std::wstring& arguments)
{
    const std::string path = platform::ToUtf8(program);
    std::string argument = platform::ToUtf8(arguments);
    if (path.empty() || ::access(path.c_str(), X_OK) != 0)
        return 0;
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    std::string name = path;
    char* argv[] = {name.data(), argument.data(), nullptr};
    // The program is told who started it: a helper that outlives its starter ends
    // itself, also when the starter went before the helper could ask the system to
    // be told of that.
    std::vector<std::string> variables;
    const std::string starter = std::string(kStarterVariable) + "=";
    for (char** v = environ; *v; ++v)
        if (std::string_view(*v).substr(0, starter.size()) != starter)
            variables.emplace_back(*v);
    variables.push_back(starter + std::to_string(::getpid()));
    std::vector<char*> environment;
    for (std::string& v : variables)
        environment.push_back(v.data());
    environment.push_back(nullptr);
    pid_t pid = 0;
    const int failed = ::posix_spawn(&pid, path.c_str(), nullptr, &attributes, argv, environment.data());
    posix_spawnattr_destroy(&attributes);
    if (failed)
        return 0;
    m_pid = pid;
    m_started = true;
    return 1;
}

void CMngrProcess::Terminate()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGTERM);
    if (m_started) {
        // Collected here so no zombie stays; a program that ignores the request is
        // killed after 2 s.
        for (int i = 0; i < 200; ++i) {
            if (::waitpid(m_pid, nullptr, WNOHANG) != 0)
                break;
            if (i == 199) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, nullptr, 0);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    Forget();
}
