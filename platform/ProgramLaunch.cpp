#include "platform/ProgramLaunch.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "platform/CommandLine.h"
#include "platform/TextCodec.h"

extern char** environ;

namespace platform {

std::vector<std::wstring> ProgramArguments(const wchar_t* file, const wchar_t* parameters)
{
    std::vector<std::wstring> argv = {file ? file : L""};
    for (std::wstring& word : SplitCommandLine(parameters ? parameters : L""))
        argv.push_back(std::move(word));
    return argv;
}

int SpawnProgram(const std::vector<std::wstring>& argv, int standardOutput)
{
    if (argv.empty() || argv.front().empty())
        return -1;
    std::vector<std::string> args;
    for (const std::wstring& a : argv)
        args.push_back(ToUtf8(a));
    std::vector<char*> raw;
    for (std::string& a : args)
        raw.push_back(a.data());
    raw.push_back(nullptr);
    pid_t pid = -1;
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    if (standardOutput >= 0)
        ::posix_spawn_file_actions_adddup2(&actions, standardOutput, STDOUT_FILENO);
    const bool bareName = args.front().find('/') == std::string::npos;
    const int rc = bareName ? ::posix_spawnp(&pid, raw[0], &actions, nullptr, raw.data(), environ)
                            : ::posix_spawn(&pid, raw[0], &actions, nullptr, raw.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

bool StartDetached(const wchar_t* file, const wchar_t* parameters)
{
    const int pid = SpawnProgram(ProgramArguments(file, parameters));
    if (pid < 0)
        return false;
    // Nobody waits for the program; a thread reaps it so that it leaves no zombie.
    std::thread([pid] {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }).detach();
    return true;
}

}  // namespace platform
