#pragma once
// CMngrProcess: starts the file-sharing program and remembers its process id.
#include <sys/types.h>

#include <string>
#include <string_view>

// The environment variable that tells a started program the process id of its starter.
inline constexpr std::string_view kStarterVariable = "VARSK_STARTER_PID";

class CMngrProcess {
public:
    // Starts `program` with the argument text as its one argument, in a session of its
    // own (no controlling terminal), with kStarterVariable naming this process, and
    // keeps its process id. 1 on success, 0 when the
    // program cannot be started.
    int Run(const std::wstring& program, const std::wstring& arguments);
    // Asks the program to end (SIGTERM), kills it after 2 s when it does not, and
    // collects it; forgets the id.
    void Terminate();
    pid_t Id() const { return m_pid; }
    void Attach(pid_t pid) { m_pid = pid; m_started = false; }
    void Forget() { m_pid = 0; m_started = false; }

private:
    pid_t m_pid = 0;
    bool m_started = false;  // started here, so this process collects it
};
