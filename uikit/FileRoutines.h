#pragma once
// Folder routines of the kit.
#include <string>

#include "platform/FileOps.h"
#include "platform/WinTypes.h"

// The folder chain maker is platform::CreateDirectoryChain (platform/FileOps.h); this
// header still names it for the callers that include it.
using platform::CreateDirectoryChain;

// Removes a folder with everything in it; read-only files are made writable first and
// symbolic links are removed, never followed. TRUE when the folder is gone; FALSE at
// the first entry that cannot be removed, or when the folder cannot be removed for
// another reason than not being empty (a missing folder included).
BOOL DeleteFolderTree(const wchar_t* folder);

// The user's documents folder without a trailing slash; empty when unknown.
std::wstring GetMyDocumentsPath();
