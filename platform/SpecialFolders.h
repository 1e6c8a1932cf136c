#pragma once
// The special folders of the suite. Each one can be overridden by an environment
// variable, so tests and demo runs work in a private folder:
//   VARSK_LOCAL_APPDATA   local application data   (default $XDG_DATA_HOME or ~/.local/share)
//   VARSK_DOCUMENTS       the user's documents      (default ~/Documents)
//   VARSK_COMMON_APPDATA  data shared by all users  (default /var/lib/varsk, else local data)
//                         CommonAppData: where this run writes what it shares with every
//                         account: /var/lib/varsk where this account may write it, else the
//                         person's own local data folder (their changes stay apart);
//                         CommonSettings: where the install's shared settings are read
//                         (the ports, the FTP and file-server accounts, the upload gate's
//                         address, the key): /var/lib/varsk where root holds it and no other
//                         account can move it, writable or not (root's 0755, as the install
//                         step leaves it), else the person's own local data folder
//   VARSK_PROGRAM_DIR     the program folder        (default the running executable's folder)
//   VARSK_TEMP            temporary files           (default $TMPDIR or /tmp)
//   VARSK_PROGRAM_FILES   installed programs        (default /opt)
#include <string>

#include "platform/WinTypes.h"

namespace platform {

enum class Folder { LocalAppData, Documents, CommonAppData, CommonSettings, Program, Temp, ProgramFiles };

// The folder's path without a trailing slash; an empty string if it cannot be found.
SUITE_EXPORT std::string SpecialFolder(Folder which);
SUITE_EXPORT std::wstring SpecialFolderW(Folder which);
// The folder the programs take their pictures, skins and helper programs from: the running
// program's own, or VARSK_PROGRAM_DIR where it is set (tests and demo runs). Nothing read
// from it decides anything for anyone: settings that do come from TrustedInstallFolder.
SUITE_EXPORT std::string MovableProgramFolder();

// Tests only: the machine's shared data folder (/var/lib/varsk) becomes `folder` for this
// process (an empty one takes /var/lib/varsk again). A call in the process, never anything
// the environment sets; the rules above apply to it as to /var/lib/varsk.
SUITE_EXPORT void SetMachineSharedFolderForTests(const std::string& folder);

}  // namespace platform
