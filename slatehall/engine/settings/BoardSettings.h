#pragma once
// The board library's module-wide settings: one set per process, stored by the host's
// setting exports and read by the canvases and their contents lists. User-interface
// thread only.
#include <string>

#include "platform/WinTypes.h"

// The host's project ids that change the board's behaviour.
enum BoardProject : int {
    kProjectClassroom = 1000,
    kProjectSubViews = 2000,  // sub-views 4 and 5, notice 1001, no content packets
    kProject3000 = 3000,
};

// The host's document-open callback: opened 1 or closed 0, the full path, listed 1
// when the file is in the downloaded-file list.
using DocOpenFileCallback = void (*)(int opened, const wchar_t* fullPath, int listed);

struct BoardSettings {
    int project = kProjectClassroom;
    int subProject = 0;
    int authorityMode = 1;
    int subView = 0;  // 0, 4 (whiteboard and note contents) or 5 (other contents)
    BOOL estimateMode = FALSE;
    std::wstring pageTitle;
    DocOpenFileCallback docOpenFile = nullptr;
    // The base of the board work folder (the host's, or the local data folder with a
    // separator, filled on first use) and the room id that names the folder.
    std::wstring storageBase;
    unsigned roomId = 0;
    // Whom the board works for (the user the host names) and the file server it stores
    // to ("host:port"): a page kept on this computer for the server belongs to them.
    std::wstring userId;
    std::wstring fileServer;
    // Where pages are saved as JPEG by default (the documents folder when empty).
    std::wstring imageSavePath;
    // Printing goes to this PDF file instead of the system printer when set (tests and
    // machines without a printer).
    std::wstring printToFile;
    // While set, finished objects stay objects (undo, redo, erase, move) and every page
    // keeps a baked buffer; set at load and never cleared.
    BOOL keepObjects = TRUE;
};

BoardSettings& GetBoardSettings();
// Whether a print has somewhere to go: the PDF file of the settings, or a printer of the
// system. Without one the person is told that no printer is available (text 1820), not
// that the page could not be prepared.
bool PrintTargetAvailable();
// Back to the values at load (tests, and the library's finalisation for the fields
// that it resets).
void ResetBoardSettings();

// The common board of every room.
inline constexpr const wchar_t* kCommonBoardId = L"LUMORAPLUS4_COMMON_WB";
