// A program that fails the way the main program could, after installing the main
// program's last-resort handlers: `inkvale_crash_child throw|segv|abort|fpe|thread`.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "inkvale/shell/UnhandledException.h"

namespace {

volatile int* g_nowhere = nullptr;

[[noreturn]] void Throw() { throw std::runtime_error("nobody catches this"); }

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: inkvale_crash_child throw|segv|abort|fpe|thread\n");
        return 2;
    }
    InstallUnhandledExceptionFilter();
    const char* mode = argv[1];
    if (std::strcmp(mode, "throw") == 0)
        Throw();
    if (std::strcmp(mode, "segv") == 0)
        *g_nowhere = 1;
    if (std::strcmp(mode, "abort") == 0)
        std::abort();
    if (std::strcmp(mode, "fpe") == 0)
        ::raise(SIGFPE);
    if (std::strcmp(mode, "thread") == 0)
        std::thread(Throw).join();
    return 3;
}
