#pragma once
// Module-wide state of the image editor: its temporary picture folder and its one edit
// history.
#include <string>

#include "pagetint/ImageHistory.h"
#include "platform/SpecialFolders.h"

// The special folder's path; empty when it cannot be found: no path, a relative path,
// or something other than a folder under that name.
std::wstring GetSpecialFolder(platform::Folder which);

// "<local data>/Inkvale/ImageTemp", created with its missing parents at every call.
// Empty when the local data folder cannot be found: nothing is then ever written
// relative to the file-system root.
std::wstring GetImageTempFolder();
// The same path without creating anything; empty as above.
std::wstring ImageTempFolderPath();

// The module's edit history (one editor runs at a time per process).
CImageEditHistory& ImageHistory();
