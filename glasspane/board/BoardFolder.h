#pragma once
// The desktop board's work folder: "Glasspane/0" under the user's local data folder,
// the capture popup's folder. It is its own, so removing it when the board goes never
// touches the whiteboard's "Slatehall/<room>" or another program's files.
#include <string>

namespace glasspane {

// The work folder, created; empty when the local data folder is unknown, the folder
// cannot be made, or a folder of it below the local data folder ("Glasspane", "0") is
// a symbolic link.
std::wstring GetBoardTempFolder();
// Removes the work folder with everything in it; links inside it, or a link in the place
// of "Glasspane" or of the work folder, are removed, never followed. True when it is gone.
bool DeleteBoardTempFolder();
// The file a capture starting now writes, made empty here so that no other capture
// takes its name: "Cap_<tick count>.jpg" in the work folder, or "Cap_<tick>_<n>.jpg"
// when that name is taken. Empty when no file could be made.
std::wstring NewDeskCaptureFile();

}  // namespace glasspane
