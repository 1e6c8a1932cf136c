#pragma once
// The files of the install itself: what the running program's own folder holds and only
// the install could have written. A setting that decides who a person is (the address of
// the web login page) is read only from such a file.
//
// The trusted install folder is the folder of the running program (/proc/self/exe, links
// resolved): no environment variable, copy or link moves it, and a setting that decides
// something may be read from it (by the rules below). MovableMovableProgramFolder() is not:
// VARSK_PROGRAM_DIR moves it, as a seam for tests and demo runs of the files that decide
// nothing for anyone (pictures, skins, helper programs run as the person).
//
// A file counts as the install's only when root wrote it and only root can change it:
//   - it is a plain file (not a link, a pipe or a folder) in the install folder, root's,
//     and neither group nor others may write it;
//   - the install folder is named as it is (no link on the way), root's, and no other
//     account may write in it;
//   - the install folder and every folder above it belong to root and no other account
//     can move them (platform/AccountFolders.h: a folder above with the sticky bit, such
//     as /tmp, may be shared, as no one but the owner of what lies in it may rename that).
// Root is the machine's root: uid 0 in the machine's own user namespace. Inside a user
// namespace a person made (unshare -Urm) they are uid 0 themselves, and a file they bind
// over the install's shows as uid 0: nothing is the install's there. A program folder of
// any other account (a copy in /tmp, a build in a home) is that account's: its settings
// are believed by no one, not even by that account, whose own settings they are.
#include <sys/types.h>

#include <string>

#include "platform/WinTypes.h"

namespace platform {

// The folder of the running program, without a trailing slash; empty when it cannot be
// found. The only folder a setting that decides something may be read from.
SUITE_EXPORT std::string TrustedInstallFolder();

// The path of the install's file `name` (a plain name) when it counts as the install's
// (the rules above); empty when it does not or is not there. `why` says why an existing
// file was not taken, or is left empty when there is no such file.
SUITE_EXPORT std::string InstallFile(const std::string& name, std::string& why);

// The rules above for the file `name` of the folder `folder`: whether the file counts as
// the install's; `why` says why not (empty when the file is not there).
SUITE_EXPORT bool IsInstallFile(const std::string& folder, const std::string& name, std::string& why);

// Tests only: the install folder becomes `folder` for this process (an empty one takes the
// running program's again). A call in the process, never anything a person's environment,
// copy or link sets; the rules above apply to that folder as to any.
SUITE_EXPORT void SetInstallFolderForTests(const std::string& folder);

}  // namespace platform
