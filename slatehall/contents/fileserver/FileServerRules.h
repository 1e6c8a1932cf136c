#pragma once
// The checks a file passes before it reaches the board's open-file funnel, as pure
// functions: file dialog filters by project, the per-file checks of a local open, the
// closing message of a multi-file open, and the names a fetched file may take.
#include <string>
#include <string_view>

#include "platform/WinTypes.h"
#include "slatehall/contents/convert/DlgDocConv.h"
#include "slatehall/contents/transfer/ServerNames.h"

#include "slatehall/engine/settings/BoardSettings.h"

// The open-file dialog's filter text ("label|patterns|...") for the project, user type
// and sub id.
const wchar_t* OpenFileDialogFilter(const ProjectFilter& filter);

// What a local open does with one chosen path.
enum class LocalFileCheck {
    Geometry,     // a ".ggb" file: to the geometry board
    NameTooLong,  // file name of 128 characters or more: text 1074, the open stops
    Empty,        // length 0 or missing: text 1107, the open stops
    Duplicate,    // already in the contents list
    Open,         // to OpenContent
};
// `fileSize` is -1 for a file that cannot be found.
LocalFileCheck CheckLocalFile(std::wstring_view path, long long fileSize, bool alreadyListed);

// The closing message of a local open: 0 for none, else 1012 or 1050.
int LocalOpenSummaryText(int chosen, int opened, int duplicates);

// A file name of this many characters or more is refused (128).
constexpr std::size_t kMaxContentNameChars = 128;
bool IsNameTooLong(std::wstring_view fileName);

bool IsGeometryFile(std::wstring_view path);
// "mp4", "avi" or "wmv".
bool IsVideoFile(std::wstring_view path);
bool IsFlashFile(std::wstring_view path);

// "%s\%s" of the download folder and a name that came from a server or a URL, in the
// local form; empty when the name could lead out of the folder (separators, "..",
// control characters, nothing at all) or holds a comma (the file-sharing program's
// field separator).
std::wstring DownloadTargetPath(const std::wstring& folder, std::wstring_view name);

// A page name without its ".jpg" and ".gif" parts (exact, case-sensitive).
std::wstring StripPageSuffixes(std::wstring pageName);

// "Page %03d" of the 1-based page number.
std::wstring PageNameOf(int index);

// The file-time text of the server folder lists (one routine for the board).
using transfer::FormatFileTime;
