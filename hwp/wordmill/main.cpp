// Wordmill: turns every page of a document into BMP and JPEG files and reports them
// to the window named on its argument line. It shows nothing and ends by itself.
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QCoreApplication>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include "hwp/wordmill/CWordmillDlg.h"
#include "hwp/wordmill/Wordmill.h"
#include "platform/ModuleLog.h"
#include "platform/TextCodec.h"

namespace {

// The trace goes where every program's goes: the logging console, which is the file
// "Wordmill.log" in the folder VARSK_LOG_DIR names, else standard error.
void UseLoggerConsole()
{
    using UseConsoleFn = void (*)(BOOL, short, short);
    if (const auto useConsole = reinterpret_cast<UseConsoleFn>(platform::LoggerExport("Logger_UseConsole")))
        useConsole(1, 150, 4000);
}

// Wordmill converts for the program that started it (the board): it ends as soon as that
// program ends, however it ends, and its LibreOffice goes with it (LibreOffice's group
// ends with its caller's process). A starter that ends before it is watched ends it at
// once.
void EndWithStarter()
{
    const pid_t starter = ::getppid();
    const int watched = static_cast<int>(::syscall(SYS_pidfd_open, starter, 0));
    if (watched < 0) {
        platform::LogWriteln(TRUE, L"Wordmill => the program that started it cannot be watched: %hs",
                             std::strerror(errno));
        return;
    }
    if (::getppid() != starter)
        ::_exit(3);
    std::thread([watched] {
        pollfd ended{watched, POLLIN, 0};
        while (::poll(&ended, 1, -1) < 0 && errno == EINTR) {
        }
        platform::LogWriteln(TRUE, L"Wordmill => the program that started it ended: the conversion ends too");
        ::_exit(3);
    }).detach();
}

}  // namespace

int main(int argc, char** argv)
{
    // The parameters as one text, as the starter built it. The program's own path is
    // left out: a comma in the folder it was installed in would count as a separator.
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
    }
    QCoreApplication app(argc, argv);
    UseLoggerConsole();
    EndWithStarter();
    platform::LogWriteln(TRUE, L"Wordmill => %hs", commandLine.c_str());
    CWordmillDlg job;
    if (!job.ParseCommandLine(commandLine)) {
        platform::LogWriteln(TRUE, L"Wordmill => the argument line names no window, document and folder");
        return 2;
    }
    job.CreateOutputFolder();
    const int result = job.ConvertDocument();
    const std::string text = job.ResultText(result);
    platform::LogWriteln(TRUE, L"Wordmill => result %hs", text.c_str());
    job.Report(stHWP_PACKETtag::kResult, text);
    return result == 1 ? 0 : 1;
}
