// Wordmill: turns every page of a document into BMP and JPEG files and reports them
// to the window named on its argument line. It shows nothing and ends by itself.
#include <QCoreApplication>

#include <string>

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
