#pragma once
// main() of an uploader: the switches as they were passed (before Qt takes its own
// options out), one application object, and the program's InitInstance, which runs
// the whole program. An uploader keeps a person's files and logs in their own folders:
// where it has none that no other account can change (no HOME, a data folder another
// account may write to), it does not start, says why in the UI language, and ends with
// exit code 1; as it does when the program itself refuses to start for want of its lock
// (its ExitCode(), where it has one). Otherwise the exit code is 0.
#include <QApplication>

#include <string>
#include <vector>

#include "platform/NamedMutex.h"
#include "platform/TextCodec.h"
#include "platform/ui/ModalService.h"
#include "platform/ui/StartRefusal.h"
#include "uikit/Language.h"

template <typename Program>
int RunUploaderProgram(int argc, char** argv)
{
    std::vector<std::wstring> arguments;
    for (int i = 0; i < argc; ++i)
        arguments.push_back(platform::FromUtf8(argv[i]));
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    if (const std::wstring problem = platform::OwnFoldersProblem(); !problem.empty()) {
        platform::SayStartRefusal(NoOwnFoldersWords(problem));
        return 1;
    }
    Program program;
    program.InitInstance(arguments);
    if constexpr (requires { program.ExitCode(); })
        return program.ExitCode();
    return 0;
}
