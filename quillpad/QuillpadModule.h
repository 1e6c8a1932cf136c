#pragma once
// The writing board's module state: what the host set through the exports, the
// library's folders, its notices to the host and its message boxes. One set per
// process, on the host's UI thread.
#include <string>

#include "platform/WinTypes.h"
#include "platform/ui/WindowHandle.h"

class QWidget;

// UM_WRITING_EVENT: posted to the host's message window with the code in wParam.
constexpr UINT UM_WRITING_EVENT = 0x0400 + 3010;
enum eWritingEvent : int {
    WRITING_EVENT_SWITCH_VIEW = 1001,  // accepted by the host, never posted here
    WRITING_EVENT_LOCAL_SUBMITTED = 1002,
    WRITING_EVENT_OPENED = 1003,
};

// Board types.
constexpr int kBoardTypeHwp = 0;
constexpr int kBoardTypePaper = 1;

// Document types of the open documents.
constexpr int kDocBoardEssay = 0;
constexpr int kDocLocal = 1;

// The caption of every message box of the library.
inline constexpr wchar_t kProductTitle[] = L"Zepha 논술";

struct QuillpadSettings {
    int boardType = kBoardTypeHwp;
    HWND messageWindow;
    std::wstring fileServerAddress;
    int fileServerPort = 0;
    std::wstring userId;
    std::wstring userName;
    std::wstring ownerId;
    std::wstring storagePath;  // prefix of the work folder, ending with a separator
};

QuillpadSettings& Quillpad();

// The work folder "<storage>Quillpad/100", made with its parents; the local
// application data folder stands in for an empty storage path. Empty when it cannot
// be had.
std::wstring GetBoardTempFolder();
// "<work>/WritingTemp/<user id>", made with its parents: the user's new essays. Empty
// when the work folder cannot be had or the user id is no safe folder name.
std::wstring GetWritingTempFolder();
// The kinds of folder a board keeps of its own in the work folder, "<kind>-<pid>":
// what it sends, fetches, exports and converts lies there, where the last board to end
// leaves it while that process runs (a board that waited out its bound on the folder
// works beside the one that clears it).
enum class ProcessFolderKind { kDraft, kSend, kDownload, kPages, kConvert, kCheck };
// "<work>/<kind>-<pid>" of this process; empty without a work folder. Not made here.
std::wstring ProcessFolder(ProcessFolderKind kind);
// The process a folder name of that form names; 0 when it is of no such form.
int ProcessOfFolderName(const std::string& name);
// The program folder, with a trailing separator.
std::wstring GetModuleFolder();

// Posts UM_WRITING_EVENT with `code` to the message window, when one is set.
void PostWritingEvent(int code);

// The kit's message box with the product title, information icon; the button pressed.
int ShowQuillpadBox(QWidget* parent, const std::wstring& text, UINT style = 0x40 /* MB_ICONINFORMATION */);
