#pragma once
// The files of the install itself: what the running program's own folder holds and only
// the install could have written. A setting that decides who a person is (the address of
// the web login page) is read only from such a file.
//
// The install folder is the folder of the running program (/proc/self/exe, links
// resolved): no environment variable, copy or link moves it. ProgramFolder() is not:
// VARSK_PROGRAM_DIR moves it, as a seam for tests and demo runs of the files that decide
// nothing for anyone (pictures, skins, helper programs run as the person).
//
// A file counts as the install's only when
//   - it is a plain file (not a link, a pipe or a folder) in the install folder;
//   - root or the install's owner owns it, and neither group nor others may write it;
//   - the install folder and every folder above it belong to root or the install's owner
//     and no other account may write them (a folder above with the sticky bit, such as
//     /tmp, may be shared: no one but the owner of what lies in it may rename that);
//   - the install's owner is root or an account other than the one running the program:
//     a program folder of the running person's own is their copy or build, and its
//     settings are theirs, never the install's.
#include <sys/types.h>

#include <string>

#include "platform/WinTypes.h"

namespace platform {

// The folder of the running program, without a trailing slash; empty when it cannot be
// found.
SUITE_EXPORT std::string InstallFolder();

// The path of the install's file `name` (a plain name) when it counts as the install's
// (the rules above); empty when it does not or is not there. `why` says why an existing
// file was not taken, or is left empty when there is no such file.
SUITE_EXPORT std::string InstallFile(const std::string& name, std::string& why);

// The rules above for the file `name` of the folder `folder`, as the account `account`
// runs a program from it: whether the file counts as the install's; `why` says why not
// (empty when the file is not there).
SUITE_EXPORT bool IsInstallFile(const std::string& folder, const std::string& name, uid_t account, std::string& why);

// Tests only: the install folder becomes `folder` for this process (an empty one takes the
// running program's again). A call in the process, never anything a person's environment,
// copy or link sets; the rules above apply to that folder as to any.
SUITE_EXPORT void SetInstallFolderForTests(const std::string& folder);

}  // namespace platform
