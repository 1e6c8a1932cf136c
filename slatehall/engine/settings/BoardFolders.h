#pragma once
// The board work folder: every downloaded, converted or temporary board file of a
// room lives in "<storage base>Slatehall/<room id>", with "NoteTemp" and
// "WritingTemp" below it. The storage base is the host's (used as given, no separator
// added) or, when empty, the user's local data folder followed by a separator; the
// folders are created at every call. The room folder is this account's alone (0700):
// where the host's is another account's or a link, the one in the user's local data
// folder serves. The first call of a run removes the room folders a killed run of this
// account left (those no live run holds). The board folder is deleted with everything
// in it when the board container goes; symbolic links inside are removed, never followed.
#include <string>

// The board folder (created); empty when no base can be found or it cannot be made.
// Fills an empty storage base in the board settings with the local data folder.
std::wstring GetBoardFolder();
std::wstring GetNoteFolder();
std::wstring GetWritingFolder();
// The file a capture starting now writes: "Cap_<tick count>.jpg" in the board folder;
// empty without a board folder.
std::wstring NewCaptureFilePath();
// Deletes the board folder with everything in it; true when it is gone (or never was).
bool DeleteBoardFolder();
