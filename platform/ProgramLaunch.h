#pragma once
// Starting programs. A file is started directly (never through /bin/sh): its
// parameters are split as a switch line (platform/CommandLine.h) into the program's
// arguments, so no text of a parameter can become a second command.
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace platform {

// The arguments of `file` started with `parameters`: the file, then the pieces of the
// switch line.
SUITE_EXPORT std::vector<std::wstring> ProgramArguments(const wchar_t* file, const wchar_t* parameters);

// Starts `argv[0]` with `argv` (argv[0] is also the program's first argument) and
// returns its process id, or -1 when it could not be started. A path is started as it
// stands; a bare program name is looked up in PATH. With `standardOutput` (an open
// descriptor) the program writes its standard output there.
SUITE_EXPORT int SpawnProgram(const std::vector<std::wstring>& argv, int standardOutput = -1);

// Starts `file` with `parameters` without waiting; a thread of this process reaps it
// when it ends. True when it started.
SUITE_EXPORT bool StartDetached(const wchar_t* file, const wchar_t* parameters);

}  // namespace platform
