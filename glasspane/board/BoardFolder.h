#pragma once
// The desktop board's work folder: "Glasspane/0" under the user's local data folder,
// the capture popup's folder. It is its own, so removing it when the board goes never
// touches the whiteboard's "Slatehall/<room>" or another program's files.
#include <string>

namespace glasspane {

// The work folder, created; empty when the local data folder is unknown or the folder
// cannot be made.
std::wstring GetBoardTempFolder();
// Removes the work folder with everything in it; links inside it (or a link in its place)
// are removed, never followed. True when it is gone.
bool DeleteBoardTempFolder();
// The file a capture starting now writes: "Cap_<tick count>.jpg" in the work folder.
std::wstring NewDeskCaptureFile();

}  // namespace glasspane
