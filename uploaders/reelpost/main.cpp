// Reelpost: uploads one recorded lecture or content file to the file server, as its
// switch line says, and reports the outcome in the result files.
#include <QApplication>

#include <string>
#include <vector>

#include "platform/TextCodec.h"
#include "uploaders/reelpost/ReelpostApp.h"

int main(int argc, char** argv)
{
    // The switches as they were passed, before Qt takes its own options out.
    std::vector<std::wstring> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(platform::FromUtf8(argv[i]));
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    CReelpostApp program;
    program.InitInstance(arguments);
    return 0;
}
