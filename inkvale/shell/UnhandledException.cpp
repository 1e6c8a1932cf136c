#include "inkvale/shell/UnhandledException.h"

#include <signal.h>

#include <atomic>
#include <cstdlib>
#include <exception>
#include <memory>

#include "common/SignalSafeDailyLog.h"
#include "inkvale/shell/ShellLog.h"

namespace {

constexpr const char* kUnhandledLine = "Application Unhandled Exception";
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
// Room for the handler on its own stack, beyond what the system asks for.
constexpr std::size_t kAlternateStackBytes = 64 * 1024;

SignalSafeDailyLog g_crashLog;
std::atomic_flag g_lineWritten = ATOMIC_FLAG_INIT;

void OnFatalSignal(int signal)
{
    AppUnhandledExceptionFilter();
    // The handler was reset to the default on entry: the signal, raised again or
    // re-raised by the faulting instruction when the handler returns, ends the process.
    ::raise(signal);
}

[[noreturn]] void OnTerminate()
{
    AppUnhandledExceptionFilter();
    std::abort();
}

void UseAlternateStack()
{
    static std::unique_ptr<char[]> memory;
    if (memory)
        return;
    const std::size_t size = static_cast<std::size_t>(SIGSTKSZ) + kAlternateStackBytes;
    memory = std::make_unique<char[]>(size);
    stack_t stack{};
    stack.ss_sp = memory.get();
    stack.ss_size = size;
    ::sigaltstack(&stack, nullptr);
}

}  // namespace

void AppUnhandledExceptionFilter() noexcept
{
    if (g_lineWritten.test_and_set())
        return;
    g_crashLog.Append();
}

void InstallUnhandledExceptionFilter()
{
    g_crashLog.Prepare(ShellLogFolder(), kUnhandledLine);
    UseAlternateStack();
    std::set_terminate(OnTerminate);
    struct sigaction action{};
    action.sa_handler = OnFatalSignal;
    action.sa_flags = SA_RESETHAND | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : kFatalSignals)
        ::sigaction(signal, &action, nullptr);
}
