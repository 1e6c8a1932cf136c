// VarskFSharing "<link window>,<file server host>,<port>,<role>,0,0"
#include <QApplication>

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/TextCodec.h"
#include "slatehall/contents/sharing/MngrProcess.h"
#include "tools/fsharing/FSharingProgram.h"

int main(int argc, char** argv)
{
    // The helper lives as long as the program that started it, however that program
    // ends: the system sends SIGTERM when it goes (its own session keeps it out of that
    // program's process group, which would not reach it). The starter may be gone
    // before this line runs; it named itself in the environment.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (const char* starter = std::getenv(kStarterVariable.data()); starter && ::getppid() != std::atoi(starter))
        return 0;
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: VarskFSharing <link window>,<host>,<port>,<role>,0,0\n");
        return 2;
    }
    HWND link;
    std::wstring host;
    int port = 0;
    int role = 0;
    if (!CFSharingProgram::ParseArguments(platform::FromUtf8(argv[1]), link, host, port, role)) {
        std::fprintf(stderr, "VarskFSharing: bad arguments\n");
        return 2;
    }
    std::signal(SIGTERM, [](int) { std::_Exit(0); });
    CFSharingProgram program(link, host, port, role);
    if (!program.Start())
        return 1;
    return app.exec();
}
