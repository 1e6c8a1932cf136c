#pragma once
// Folder routines of the kit.
#include <string>

#include "platform/WinTypes.h"

// Makes sure the folder path exists, creating missing parents first: at most 10
// folder creations are tried, stepping back to the parent when one is missing and
// forward again once it was made. TRUE when the whole path exists as a folder; FALSE
// on any other error, past 10 attempts (the folders made so far stay), for a path of
// MAX_PATH characters or more, and when something other than a folder holds the name.
BOOL CreateDirectoryChain(const wchar_t* path);

// Removes a folder with everything in it; read-only files are made writable first and
// symbolic links are removed, never followed. TRUE when the folder is gone; FALSE at
// the first entry that cannot be removed, or when the folder cannot be removed for
// another reason than not being empty (a missing folder included).
BOOL DeleteFolderTree(const wchar_t* folder);

// The user's documents folder without a trailing slash; empty when unknown.
std::wstring GetMyDocumentsPath();
