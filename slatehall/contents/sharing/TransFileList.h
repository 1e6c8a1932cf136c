#pragma once
// stTRANSFILE_LIST: one transfer of a file-sharing link, filled by the file server
// manager and owned by the link's queue from the moment the queue accepts it.
#include "platform/WinTypes.h"

struct stTRANSFILE_LIST {
    wchar_t content[260] = {};   // the content's source name ("Image", "Webpage" or a document)
    wchar_t name[260] = {};      // the page or content name
    wchar_t file[260] = {};      // local file: the upload's source or the download's target
    wchar_t transfer[260] = {};  // downloads: "<server file>,<local folder>," once requested
    int show = 0;                // counts in the progress display; uploads: shown to the room
    int state = 0;               // 0 queued, 1 requested, 2 upload started, 3 finished
};

// Copies a text into one of the entry's fields; false (field untouched) when it does
// not fit, since a cut path names another file.
bool SetTransFileField(wchar_t (&field)[260], const wchar_t* text);
