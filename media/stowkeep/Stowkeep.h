#pragma once
// Stowkeep: the list of media files the user has recorded, one record per file keyed
// by its path (compared without regard to case), kept in "media_fileinfo.ini" in a
// folder of the user's local application data. Runs on the caller's thread only.
#include "platform/WinTypes.h"

// A record as the caller receives it: ten fields, texts as UTF-16 with their widths
// in code units (terminator included), nothing between the fields: 2764 bytes.
struct _MEDIAINFO_ {
    char16_t userId[80];
    char16_t filePath[260];
    char16_t title[128];
    char16_t snapshotPath[260];
    char16_t timeText[260];
    char16_t timeText2[260];
    char16_t serverName[128];
    int serverPort;
    int mp4Resolution;
    int reserved;
};
static_assert(sizeof(_MEDIAINFO_) == 2764, "_MEDIAINFO_ keeps its size");

// Keeps the folder name (one folder below local application data; a name that is not
// a single plain folder name keeps "VELQUOR NOTE"), the server name and port, and loads
// the list from the folder's file.
SUITE_EXPORT void Stowkeep_Init(const wchar_t* folderName, const wchar_t* serverName, int serverPort);
SUITE_EXPORT void Stowkeep_Release();
SUITE_EXPORT int Stowkeep_GetCount();
// The first record for `filePath` into `info`: 1, or 0 when there is none.
SUITE_EXPORT int Stowkeep_GetInfo(const wchar_t* filePath, _MEDIAINFO_& info);
// 1 when a file on disk matches `filePath` ('*' and '?' in its last part match any
// text and any one character); `info` is not touched.
SUITE_EXPORT int Stowkeep_GetInfoEx(const wchar_t* filePath, _MEDIAINFO_& info);
// Drops the record for `filePath`, then, when the file exists, adds a new one at the
// end (time of now, the server of Stowkeep_Init) and writes the list file: 1. 0 when
// the file does not exist or its path does not fit a record (259 characters), or when
// the list file could not be written (the record stays in the list in memory and the
// next add or delete writes it).
SUITE_EXPORT int Stowkeep_AddInfo(const wchar_t* userId, const wchar_t* filePath, int mp4Resolution);
// Drops the record for `filePath` when there is one and writes the list file: 1, or 0
// when the list file could not be written.
SUITE_EXPORT int Stowkeep_DeleteInfo(const wchar_t* filePath);
// Change the record in memory (the file takes it at the next add or delete): 1, or 0
// when there is no record for `filePath`.
SUITE_EXPORT int Stowkeep_UpdateTitle(const wchar_t* filePath, const wchar_t* title);
SUITE_EXPORT int Stowkeep_UpdateSnapshort(const wchar_t* filePath, const wchar_t* snapshotPath);
SUITE_EXPORT int Stowkeep_UpdateMP4Resolution(const wchar_t* filePath, int mp4Resolution);
