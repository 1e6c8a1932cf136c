// Sendwell: the content uploader. A teacher uploads local videos into his folders on
// the file server, where they are converted, and manages those folders.
#include <QApplication>

#include <string>
#include <vector>

#include "platform/TextCodec.h"
#include "uploaders/sendwell/SendwellApp.h"

int main(int argc, char** argv)
{
    // The switches as they were passed, before Qt takes its own options out.
    std::vector<std::wstring> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(platform::FromUtf8(argv[i]));
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    CSendwellApp program;
    program.InitInstance(arguments);
    return 0;
}
