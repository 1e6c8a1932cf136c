#pragma once
// The special folders of the suite. Each one can be overridden by an environment
// variable, so tests and demo runs work in a private folder:
//   VARSK_LOCAL_APPDATA   local application data   (default $XDG_DATA_HOME or ~/.local/share)
//   VARSK_DOCUMENTS       the user's documents      (default ~/Documents)
//   VARSK_COMMON_APPDATA  data shared by all users  (default /var/lib/varsk, else local data)
//   VARSK_PROGRAM_DIR     the program folder        (default the running executable's folder)
//   VARSK_TEMP            temporary files           (default $TMPDIR or /tmp)
//   VARSK_PROGRAM_FILES   installed programs        (default /opt)
#include <string>

#include "platform/WinTypes.h"

namespace platform {

enum class Folder { LocalAppData, Documents, CommonAppData, Program, Temp, ProgramFiles };

// The folder's path without a trailing slash; an empty string if it cannot be found.
SUITE_EXPORT std::string SpecialFolder(Folder which);
SUITE_EXPORT std::wstring SpecialFolderW(Folder which);
SUITE_EXPORT std::string ProgramFolder();

}  // namespace platform
