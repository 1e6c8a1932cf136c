#pragma once
// A converter program run as a child that cannot outlive its bounds: in a process group
// of its own, without terminal input, the whole group killed when the time-out passes
// or the caller gives up, and, when asked, held to an address-space and a processor-time
// limit set in the child before the program starts (a program reading outside input
// then fails on its own instead of taking the machine's memory). The program never
// outlives the thread that runs it: it is killed when that thread ends. The run is
// always reaped before RunBounded returns.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace docrender {

struct RunBounds {
    std::chrono::milliseconds timeout{0};  // the whole run's wall-clock time
    // Asked every few milliseconds; true kills the group at once.
    std::function<bool()> cancelled;
    // The child's address space; its resident size is also watched and the group killed
    // before it reaches this (in an AddressSanitizer build, whose shadow memory rules out
    // an address-space limit, only that): the size is read often enough near the bound
    // that the kill comes while the run still holds less. 0: no limit.
    std::uint64_t addressSpaceBytes = 0;
    // The largest file the child may write (it gets an error, not a signal, past it);
    // 0: no limit.
    std::uint64_t fileBytes = 0;
    unsigned cpuSeconds = 0;              // 0: no limit
    // Where the program's standard input comes from (a descriptor of the caller's); -1:
    // nothing.
    int inputFd = -1;
    // Where the program's standard output goes (created or truncated); empty: nowhere.
    std::string outputFile;
    // Its standard error goes there too (else nowhere).
    bool errorsToOutput = false;
    // Open descriptors of the caller the program gets under the same numbers (all the
    // others it does not: they are closed on exec).
    std::vector<int> descriptors;
    // Variables set in the program's environment ("NAME=value"), over the caller's own.
    std::vector<std::string> environment;
    // For a program that starts programs of its own (LibreOffice's starter starts the
    // office): a small keeper process leads the group, starts the program and ends the
    // whole group as soon as the caller's process ends, however it ends (a signal, a
    // kill), as the program's children would not get a parent-death signal. The keeper
    // ends with the program's status. The resident-size watch then sees the keeper, so
    // it is not for use with addressSpaceBytes.
    bool keepGroupWithCaller = false;
};

struct RunEnd {
    bool started = false;    // the program could be started
    int startError = 0;      // the system's error number when it could not
    bool ended = false;      // it ended by itself (not killed at the time-out or on cancel)
    bool cancelled = false;  // killed because `cancelled` said so
    int status = 0;          // its wait status when it ended by itself
    bool Succeeded() const;  // ended by itself with exit code 0
};

// `args[0]` is a path, or a name looked up in PATH.
RunEnd RunBounded(const std::vector<std::string>& args, const RunBounds& bounds);

// A program that a caller talks to through its standard input and output for as long
// as it wants (an office driven by commands), kept as keepGroupWithCaller keeps one: in
// a group of its own led by a keeper that ends the whole group when the caller's process
// ends, however it ends. Its standard error goes nowhere.
struct KeptProgram {
    int group = -1;     // the keeper's number, which is the group's; -1: not started
    int input = -1;     // the caller's end of the program's standard input (a socket)
    int output = -1;    // the read end of its standard output
    int lifeline = -1;  // held while it may run
};
// `args[0]` is a path, or a name looked up in PATH.
KeptProgram StartKeptProgram(const std::vector<std::string>& args);
// Closes its input and waits up to `grace` for the keeper to end by itself (the program
// ended on its own); then the whole group is killed. The keeper is reaped, and the
// program's descriptors and lifeline closed. True when it ended by itself.
bool EndKeptProgram(KeptProgram& program, std::chrono::milliseconds grace);

// The program `program` as exec would find it: a name without a slash looked up in PATH
// (itself when it is found nowhere).
std::string ProgramOnPath(const std::string& program);

// The bytes of the files in a folder and its subfolders (what a run left there).
std::uint64_t FolderBytes(const std::filesystem::path& folder);

// A time limit from the environment variable `variable` (milliseconds), else `fallback`:
// the seam through which tests shorten a converter's limit.
std::chrono::milliseconds TimeLimitFromEnvironment(const char* variable, std::chrono::milliseconds fallback);

}  // namespace docrender
