#pragma once
// main() of an uploader: the switches as they were passed (before Qt takes its own
// options out), one application object, and the program's InitInstance, which runs
// the whole program. The process sets no exit code of its own.
#include <QApplication>

#include <string>
#include <vector>

#include "platform/TextCodec.h"

template <typename Program>
int RunUploaderProgram(int argc, char** argv)
{
    std::vector<std::wstring> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(platform::FromUtf8(argv[i]));
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    Program program;
    program.InitInstance(arguments);
    return 0;
}
