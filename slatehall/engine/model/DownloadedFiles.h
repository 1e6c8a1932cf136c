#pragma once
#include <cstdint>
// g_DownloadedFiles: the library-wide record of files fetched from the server
// folders, so that note and writing pages saved later can go back to their place.
// Records are only appended; the list lives as long as the process.
#include "platform/WinTypes.h"

struct stDOWNLOADED_FILE {
    int kind = 0;  // server folder kind: 0 contents, 1 notes, 2 writings
    wchar_t owner[80] = {};
    wchar_t userName[80] = {};
    wchar_t serverPath[MAX_PATH] = {};
    wchar_t localPath[MAX_PATH] = {};  // the record's key
    wchar_t fileName[MAX_PATH] = {};
    wchar_t contentName[MAX_PATH] = {};  // "_Unknown_" until opened as a content
    // What the server named for the file when it was fetched (or last written back
    // from here): a page written back replaces it only while the server still names
    // this size and time. A size of -1: not named; the page then takes no taken name.
    std::int64_t serverSize = -1;
    std::int64_t serverTime = 0;
};

// Appends a record unless one with the same local path (ignoring case) exists.
// A text too long for its field (79 or 259 characters) refuses the record, since a
// cut path would name another file: the result is false then, else true.
bool AddDownloadedFile(const wchar_t* serverPath, const wchar_t* fileName, const wchar_t* owner,
                       const wchar_t* localPath, int kind, const wchar_t* userName);
// The first record whose content name equals contentName and whose file name, without
// its extension or whole, equals pageName, both ignoring case; null when none.
stDOWNLOADED_FILE* FindDownloadedFile(const wchar_t* contentName, const wchar_t* pageName);
// The record of a server file (ignoring case; '\\' and '/' alike); null when none.
stDOWNLOADED_FILE* FindDownloadedFileByServerPath(const wchar_t* serverPath);
// The record of a local file (ignoring case); null when none.
stDOWNLOADED_FILE* FindDownloadedFileByLocalPath(const wchar_t* localPath);
// Records the content name a downloaded file was opened under; false when it does not fit.
bool SetDownloadedFileContentName(stDOWNLOADED_FILE& record, const wchar_t* contentName);
