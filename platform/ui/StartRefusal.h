#pragma once
// The start of every program and host that keeps a person's files or makes folders of
// theirs (the main program, the uploaders, the demo hosts): where this account has no
// folders of its own that no other account can change (no HOME, a HOME or data folder
// another account may change: platform::OwnFoldersProblem), the program makes nothing,
// says why in words (on standard error, in the log and in a box) and ends with exit
// code 1.
#include <string>

#include "platform/WinTypes.h"

namespace platform {

// True when the program `who` ("The board host") may not start: it has said why, and the
// caller ends with exit code 1 before it makes anything. Needs the application object
// (for the box).
SUITE_EXPORT bool RefuseStartWithoutOwnFolders(const std::wstring& who);

// Says `why` a program does not start: on standard error, in the log and in a box
// titled `title`.
SUITE_EXPORT void SayStartRefusal(const std::wstring& why, const std::wstring& title = {});

}  // namespace platform
