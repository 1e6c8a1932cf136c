// Wordmill: turns every page of a document into BMP and JPEG files and reports them
// to the window named on its argument line. It shows nothing and ends by itself.
#include <QCoreApplication>

#include <string>

#include "hwp/wordmill/CWordmillDlg.h"
#include "hwp/wordmill/Wordmill.h"

int main(int argc, char** argv)
{
    // The command line as one text, program path first, as the starter built it.
    std::string commandLine;
    for (int i = 0; i < argc; ++i) {
        if (i)
            commandLine += ' ';
        commandLine += argv[i];
    }
    QCoreApplication app(argc, argv);
    CWordmillDlg job;
    if (!job.ParseCommandLine(commandLine))
        return 2;
    job.CreateOutputFolder();
    const int result = job.ConvertDocument();
    job.Report(stHWP_PACKETtag::kResult, job.ResultText(result));
    return result == 1 ? 0 : 1;
}
