#pragma once
// The main program's last resort: when the process is about to die of an exception
// that nothing caught (std::terminate) or of a fatal signal (a bad memory access, an
// illegal instruction, an arithmetic fault, an abort), one line "Application Unhandled
// Exception" goes to the shell's daily log (ShellLog.h), and the default action then
// ends the process as it would have without the handler: no dialog, and a core dump
// where the system keeps one.
//
// The line is written once per process, also when several threads fail at once or a
// terminate ends in an abort. Writing it uses only calls that are safe in a signal
// handler; the log folder is taken when the handlers are installed.

// Writes the line (once per process). Safe to call from a signal handler.
void AppUnhandledExceptionFilter() noexcept;

// Installs the filter as the terminate handler and as the handler of SIGSEGV, SIGBUS,
// SIGILL, SIGFPE and SIGABRT, and takes the shell log folder as it is now. The calling
// thread (the UI thread) gets an alternate signal stack, so a stack overflow there
// still gets its line. May be called again to take the folder afresh.
void InstallUnhandledExceptionFilter();
